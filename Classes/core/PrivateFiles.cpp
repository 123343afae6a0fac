/*
 * Creates and opens files and directories with owner-only modes through direct system calls,
 * reporting failure by the return value.
 */
#include "core/PrivateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr mode_t kFileMode = S_IRUSR | S_IWUSR;
constexpr mode_t kDirectoryMode = S_IRWXU;

}  // namespace

bool MakePrivateFile(const std::string& strPath) {
    if (strPath.empty()) return false;
    // Without O_TRUNC: an existing file keeps its contents.
    const int nFd = open(strPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kFileMode);
    if (nFd < 0) return false;
    // The mode given to open applies only to a new file and is reduced by the umask; fchmod sets
    // exactly 0600 in both cases.
    const bool bPrivate = fchmod(nFd, kFileMode) == 0;
    close(nFd);
    return bPrivate;
}

bool MakePrivateDirectory(const std::string& strPath) {
    if (strPath.empty()) return false;
    // EEXIST may also mean a file or a link, so the type is checked next.
    if (mkdir(strPath.c_str(), kDirectoryMode) != 0 && errno != EEXIST) return false;
    struct stat info {};
    // lstat: a link to a directory elsewhere is not ours to narrow.
    if (lstat(strPath.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    return (info.st_mode & 0777) == kDirectoryMode || chmod(strPath.c_str(), kDirectoryMode) == 0;
}

int OpenPrivateForAppend(const std::string& strPath) {
    return open(strPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, kFileMode);
}
