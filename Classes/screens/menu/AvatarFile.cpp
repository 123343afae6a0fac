#include "screens/menu/AvatarFile.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "core/PrivateFiles.h"
#include "engine/fs/FileUtils.h"

namespace {

namespace fs = std::filesystem;

bool WriteAll(int nFd, const char* pBytes, size_t nLength) {
    while (nLength > 0) {
        ssize_t nWritten = write(nFd, pBytes, nLength);
        if (nWritten < 0 && errno == EINTR) continue;
        if (nWritten <= 0) return false;
        pBytes += nWritten;
        nLength -= static_cast<size_t>(nWritten);
    }
    return true;
}

// A link or anything but a plain file there would be followed or clobbered.
bool IsFreeForAFile(const std::string& strPath) {
    std::error_code error;
    const fs::file_type eType = fs::symlink_status(strPath, error).type();
    return eType == fs::file_type::not_found || eType == fs::file_type::regular;
}

}  // namespace

std::string AvatarFile::Folder() { return engine::FileUtils::instance().writablePath() + "res/"; }

bool AvatarFile::IsPlainFileName(const std::string& strName) {
    if (strName.empty() || strName == "." || strName == "..") return false;
    if (strName.size() > NAME_MAX) return false;
    // A "\\" would be a folder on other systems, and a zero would cut the name
    // short where the file system reads it.
    return strName.find('\\') == std::string::npos && strName.find('\0') == std::string::npos;
}

bool AvatarFile::PathFor(const std::string& strUrl, std::string& strPath) {
    // The name comes from the address's path alone: a server's query or
    // fragment must not pick the file the picture is kept as.
    const std::string strAddressPath = strUrl.substr(0, strUrl.find_first_of("?#"));
    const size_t nSlash = strAddressPath.rfind('/');
    const std::string strName = nSlash == std::string::npos ? strAddressPath : strAddressPath.substr(nSlash + 1);
    if (!IsPlainFileName(strName)) return false;
    strPath = Folder() + strName;
    return true;
}

bool AvatarFile::Save(const std::string& strPath, const char* pBytes, size_t nLength) {
    const std::string strFolder = fs::path(strPath).parent_path().string();
    // A link there, or anything but a folder, could lead the file out of the
    // writable directory.
    if (!MakePrivateDirectory(strFolder) || !IsFreeForAFile(strPath)) return false;

    std::string strTemp = strFolder + "/.download-XXXXXX";
    int nFd = mkostemp(&strTemp[0], O_CLOEXEC);
    if (nFd < 0) return false;
    bool bSaved = WriteAll(nFd, pBytes, nLength);
    bSaved = (close(nFd) == 0) && bSaved;
    bSaved = bSaved && std::rename(strTemp.c_str(), strPath.c_str()) == 0;
    if (!bSaved) unlink(strTemp.c_str());
    return bSaved;
}
