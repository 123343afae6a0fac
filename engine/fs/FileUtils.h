#pragma once
// Resource lookup. A relative file name is looked up first in the registered
// resource archives (newest first), then in the search paths below the resource
// root; absolute names are used as they stand. The writable directory is where
// the application keeps its own files.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class ResourceArchive;

using Bytes = std::vector<uint8_t>;

class FileUtils {
public:
    static FileUtils& instance();

    // Directory the relative search paths hang from; ends with '/'.
    void setResourceRoot(const std::string& directory);
    const std::string& resourceRoot() const { return m_resourceRoot; }

    // Ends with '/'. Default: $XDG_DATA_HOME/qortravel/ (or ~/.local/share/qortravel/).
    // Created when first set or asked for.
    void setWritablePath(const std::string& directory);
    const std::string& writablePath() const;

    // Search paths are kept with a trailing '/'; "" is the resource root itself
    // and is always searched first.
    void addSearchPath(const std::string& path);
    void removeSearchPath(const std::string& path);
    const std::vector<std::string>& searchPaths() const { return m_searchPaths; }
    void setSearchResolutionsOrder(const std::vector<std::string>& order);

    // Registers a password-protected ZIP archive by file name (resolved like
    // any resource, but never inside another archive) or absolute path. The
    // whole file is read into memory. False, and nothing added, when the file
    // is missing or is not a ZIP archive.
    bool addArchive(const std::string& fileName, const std::string& password);
    void removeArchive(const std::string& fileName);
    size_t archiveCount() const { return m_archives.size(); }

    bool isFileExist(const std::string& name) const;
    // Full path of a file on disk, or "" when the name is only found in an
    // archive or not at all.
    std::string fullPathForFilename(const std::string& name) const;
    // A stable key for caches: the archive entry or the full path; "" when not found.
    std::string resolvedKey(const std::string& name) const;
    std::optional<Bytes> getDataFromFile(const std::string& name) const;
    std::optional<std::string> getStringFromFile(const std::string& name) const;

    // Plain file-system helpers for the writable directory and absolute paths.
    static bool isAbsolutePath(const std::string& path);
    static bool fileExistsOnDisk(const std::string& path);
    static std::optional<Bytes> readFileOnDisk(const std::string& path);
    static bool writeFileOnDisk(const std::string& path, const Bytes& data);
    static bool createDirectory(const std::string& path);  // with parents
    // The same, the last folder made for the user alone (0700, whatever the
    // umask); one that exists already is left as it is.
    static bool createPrivateDirectory(const std::string& path);
    static bool isDirectoryOnDisk(const std::string& path);

    // Back to the state at process start (tests).
    void reset();

private:
    struct Archive;
    struct Found;

    FileUtils();
    ~FileUtils();
    std::optional<Found> find(const std::string& name) const;
    std::optional<Found> findInArchives(const std::string& name) const;
    std::optional<Found> findOnDisk(const std::string& name) const;
    std::vector<std::string> archiveEntryNames(const std::string& name) const;
    std::vector<std::string> candidates(const std::string& name) const;

    std::string m_resourceRoot;
    std::string m_writablePath;
    mutable bool m_writablePathCreated = false;
    std::vector<std::string> m_searchPaths;
    std::vector<std::string> m_resolutions;
    std::vector<std::unique_ptr<Archive>> m_archives;  // oldest first
};

}  // namespace engine
