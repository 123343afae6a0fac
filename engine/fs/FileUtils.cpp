/*
 * Turns resource names into bytes, taken from registered archives or from disk, and prepares the
 * directory the application writes to. A lookup combines the name with the search paths and
 * resolution directories, in their order, and the first match wins. Relative names are tried in
 * the archives before the disk; absolute names go to the disk alone. The existence check, path,
 * cache key and reading methods share this one lookup, so they agree on which copy of a file is
 * meant. Changing the archives, search paths, resolutions or resource root therefore changes what
 * later calls find.
 */
#include "engine/fs/FileUtils.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include "engine/base/Log.h"
#include "engine/fs/ResourceArchive.h"

namespace engine {

// Held through unique_ptr, so its address stays the same when the list of archives grows or
// shifts, and a Found may point to it. That pointer ends with removeArchive() or reset().
struct FileUtils::Archive {
    std::string name;  // as registered, so removeArchive and cache keys use the caller's spelling
    std::unique_ptr<ResourceArchive> contents;
};

struct FileUtils::Found {
    const Archive* archive = nullptr;  // null for a file on disk
    std::string location;              // the entry name inside the archive, or the full path on disk
};

namespace {

// Empty stays empty: an empty search path or resolution means "no extra directory", and a slash
// would turn it into the filesystem root.
std::string withTrailingSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

std::string environmentVariable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string currentDirectory() {
    std::error_code error;
    const std::filesystem::path directory = std::filesystem::current_path(error);
    return error ? std::string("./") : withTrailingSlash(directory.string());
}

// A relative XDG_DATA_HOME is invalid by the XDG rules and is ignored like an unset one.
std::string dataHome() {
    const std::string xdg = environmentVariable("XDG_DATA_HOME");
    if (FileUtils::isAbsolutePath(xdg)) return withTrailingSlash(xdg);
    const std::string home = environmentVariable("HOME");
    // With HOME=/home/u this gives /home/u/.local/share/. The temporary directory is used only
    // when HOME is unset or empty too.
    if (!home.empty()) return withTrailingSlash(home) + ".local/share/";
    std::error_code error;
    return withTrailingSlash(std::filesystem::temp_directory_path(error).string());
}

std::string defaultWritablePath() { return dataHome() + "qortravel/"; }

void appendUnique(std::vector<std::string>& list, std::string item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(std::move(item));
}

}  // namespace

FileUtils& FileUtils::instance() {
    static FileUtils fileUtils;
    return fileUtils;
}

FileUtils::FileUtils() { reset(); }

// Defined here because destroying the archive list needs the complete Archive type.
FileUtils::~FileUtils() = default;

void FileUtils::reset() {
    m_archives.clear();
    // Both lists need at least the empty entry: names are built from every pairing of the two, so
    // an empty list would leave no relative name to look for.
    m_searchPaths = {""};
    m_resolutions = {""};
    m_resourceRoot = currentDirectory();
    m_writablePath = defaultWritablePath();
    m_writablePathCreated = false;
}

void FileUtils::setResourceRoot(const std::string& directory) {
    m_resourceRoot = directory.empty() ? currentDirectory() : withTrailingSlash(directory);
}

void FileUtils::setWritablePath(const std::string& directory) {
    m_writablePath = directory.empty() ? defaultWritablePath() : withTrailingSlash(directory);
    // A new path has to be created afresh; the call below does it at once instead of at the first
    // write.
    m_writablePathCreated = false;
    writablePath();
}

const std::string& FileUtils::writablePath() const {
    if (m_writablePathCreated) return m_writablePath;
    // A failure leaves the flag false, so each later call tries again, while the warning appears
    // once per path. The path is returned either way.
    m_writablePathCreated = createPrivateDirectory(m_writablePath);
    if (!m_writablePathCreated)
        logWarningOnce("writable:" + m_writablePath, "cannot create the writable directory " + m_writablePath);
    return m_writablePath;
}

void FileUtils::addSearchPath(const std::string& path) { appendUnique(m_searchPaths, withTrailingSlash(path)); }

void FileUtils::removeSearchPath(const std::string& path) {
    // Brought to the form addSearchPath() stores, so "img" removes "img/".
    const std::string normalized = withTrailingSlash(path);
    if (normalized.empty()) return;  // the resource root is always searched
    m_searchPaths.erase(std::remove(m_searchPaths.begin(), m_searchPaths.end(), normalized), m_searchPaths.end());
}

// The plain directory stays the last resort, so files that exist in one
// variant only are still found.
void FileUtils::setSearchResolutionsOrder(const std::vector<std::string>& order) {
    m_resolutions.clear();
    for (const std::string& resolution : order) appendUnique(m_resolutions, withTrailingSlash(resolution));
    // If the order already names the empty entry, it keeps that earlier place, since duplicates
    // are dropped.
    appendUnique(m_resolutions, "");
}

bool FileUtils::addArchive(const std::string& fileName, const std::string& password) {
    // Looked for on disk only, so an archive inside another archive is not found.
    const std::optional<Found> file = findOnDisk(fileName);
    std::optional<Bytes> data = file ? readFileOnDisk(file->location) : std::nullopt;
    std::unique_ptr<ResourceArchive> contents = data ? ResourceArchive::open(std::move(*data), password) : nullptr;
    // An archive that is simply not there (an update not downloaded) is no
    // fault; one that is there and does not open is.
    if (!file) return false;
    if (!contents) {
        logWarning("resource archive " + fileName + " is not a ZIP archive it can open");
        return false;
    }
    // Only after the new one has opened, so a failed attempt leaves the earlier registration
    // working. Adding a name again also moves it to the end, where it is searched first.
    removeArchive(fileName);
    m_archives.push_back(std::make_unique<Archive>(Archive{fileName, std::move(contents)}));
    return true;
}

void FileUtils::removeArchive(const std::string& fileName) {
    const auto sameName = [&](const std::unique_ptr<Archive>& archive) { return archive->name == fileName; };
    m_archives.erase(std::remove_if(m_archives.begin(), m_archives.end(), sameName), m_archives.end());
}

bool FileUtils::isFileExist(const std::string& name) const { return find(name).has_value(); }

// Empty also when an archive supplies the file, even if the disk holds one of the same name,
// because the archive's copy is the one that would be read.
std::string FileUtils::fullPathForFilename(const std::string& name) const {
    const std::optional<Found> found = find(name);
    return found && !found->archive ? found->location : std::string();
}

std::string FileUtils::resolvedKey(const std::string& name) const {
    const std::optional<Found> found = find(name);
    if (!found) return "";
    // Archive "a.zip" with entry "hd/x.png" gives "a.zip!hd/x.png", so the same entry in two
    // archives has two keys.
    return found->archive ? found->archive->name + "!" + found->location : found->location;
}

std::optional<Bytes> FileUtils::getDataFromFile(const std::string& name) const {
    const std::optional<Found> found = find(name);
    if (!found) return std::nullopt;
    return found->archive ? found->archive->contents->read(found->location) : readFileOnDisk(found->location);
}

std::optional<std::string> FileUtils::getStringFromFile(const std::string& name) const {
    const std::optional<Bytes> data = getDataFromFile(name);
    if (!data) return std::nullopt;
    return std::string(data->begin(), data->end());
}

std::optional<FileUtils::Found> FileUtils::find(const std::string& name) const {
    if (name.empty()) return std::nullopt;
    if (!isAbsolutePath(name)) {
        if (std::optional<Found> found = findInArchives(name)) return found;
    }
    return findOnDisk(name);
}

std::optional<FileUtils::Found> FileUtils::findInArchives(const std::string& name) const {
    const std::vector<std::string> entries = archiveEntryNames(name);
    // Newest first, and all names are tried in one archive before the next: a later archive wins
    // even if it has only the plain variant and an earlier one the preferred resolution.
    for (auto archive = m_archives.rbegin(); archive != m_archives.rend(); ++archive) {
        for (const std::string& entry : entries) {
            if ((*archive)->contents->contains(entry)) return Found{archive->get(), entry};
        }
    }
    return std::nullopt;
}

std::optional<FileUtils::Found> FileUtils::findOnDisk(const std::string& name) const {
    if (name.empty()) return std::nullopt;
    for (const std::string& path : candidates(name)) {
        if (fileExistsOnDisk(path)) return Found{nullptr, path};
    }
    return std::nullopt;
}

// Archives mirror the resource root, so absolute search paths have no place in them.
std::vector<std::string> FileUtils::archiveEntryNames(const std::string& name) const {
    std::vector<std::string> entries;
    for (const std::string& searchPath : m_searchPaths) {
        if (isAbsolutePath(searchPath)) continue;
        for (const std::string& resolution : m_resolutions) entries.push_back(searchPath + resolution + name);
    }
    return entries;
}

std::vector<std::string> FileUtils::candidates(const std::string& name) const {
    if (isAbsolutePath(name)) return {name};
    std::vector<std::string> paths;
    for (const std::string& searchPath : m_searchPaths) {
        const std::string base = isAbsolutePath(searchPath) ? searchPath : m_resourceRoot + searchPath;
        // With root "/res/", search paths "" and "ui/", resolutions "hd/" and "", the name "x.png"
        // gives /res/hd/x.png, /res/x.png, /res/ui/hd/x.png, /res/ui/x.png. The search path
        // outranks the resolution.
        for (const std::string& resolution : m_resolutions) paths.push_back(base + resolution + name);
    }
    return paths;
}

bool FileUtils::isAbsolutePath(const std::string& path) { return !path.empty() && path.front() == '/'; }

bool FileUtils::fileExistsOnDisk(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

std::optional<Bytes> FileUtils::readFileOnDisk(const std::string& path) {
    std::error_code error;
    if (!fileExistsOnDisk(path)) return std::nullopt;
    const auto size = std::filesystem::file_size(path, error);
    std::ifstream in(path, std::ios::binary);
    // Checked before the buffer is made, since a failed file_size() returns the largest possible
    // value.
    if (error || !in) return std::nullopt;
    Bytes bytes(size);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    // A file that became shorter after it was measured counts as unreadable. An empty file
    // succeeds with no bytes.
    if (static_cast<uintmax_t>(in.gcount()) != size) return std::nullopt;
    return bytes;
}

bool FileUtils::writeFileOnDisk(const std::string& path, const Bytes& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // Closing flushes the buffered data, so a write error such as a full disk may show only now;
    // fail() has to be asked afterwards.
    out.close();
    return !out.fail();
}

bool FileUtils::createDirectory(const std::string& path) {
    if (path.empty()) return false;
    std::error_code error;
    std::filesystem::create_directories(path, error);
    // create_directories() returns false for a directory that already exists, so the result is
    // judged by what is there.
    return isDirectoryOnDisk(path);
}

bool FileUtils::createPrivateDirectory(const std::string& path) {
    if (path.empty()) return false;
    const std::filesystem::path folder = std::filesystem::path(path).lexically_normal();
    // A trailing slash leaves no filename, so it takes one more step up: both "/a/b/" and "/a/b"
    // give "/a". Parents are created first because mkdir() makes a single level.
    const std::filesystem::path parent = (folder.has_filename() ? folder : folder.parent_path()).parent_path();
    if (!parent.empty() && !createDirectory(parent.string())) return false;
    // Made with its mode at once, so there is no moment in which others may enter.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    // EEXIST is also reported when a plain file has that name, which this check turns down.
    return isDirectoryOnDisk(path);
}

bool FileUtils::isDirectoryOnDisk(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(path, error);
}

}  // namespace engine
