#pragma once
// Writes ZIP archives that the engine's resource archives read: deflated
// entries, optionally under the traditional ZIP password, with a fixed
// timestamp and no randomness, so the same input always yields the same bytes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tools {

using Bytes = std::vector<uint8_t>;

struct ZipEntry {
    std::string name;  // '/'-separated, relative
    Bytes data;
};

class ZipWriter {
public:
    // Null when the file cannot be created. An empty password writes the
    // entries unencrypted.
    static std::unique_ptr<ZipWriter> create(const std::string& path, std::string password);

    bool add(const std::string& name, const Bytes& data);
    // Writes the central directory. Without it the archive is still closed,
    // but a failure to do so goes unnoticed.
    bool finish();

    struct PrivateTag {
        explicit PrivateTag() = default;
    };
    ZipWriter(PrivateTag, void* zip, std::string password);

private:
    bool writeData(const Bytes& data);

    struct ZipCloser {
        void operator()(void* zip) const;
    };
    std::unique_ptr<void, ZipCloser> m_zip;  // the zipFile; minizip stays out of this header
    std::string m_password;
};

// Empty on success, otherwise why it failed.
std::string writeZipArchive(const std::string& path, const std::vector<ZipEntry>& entries,
                            const std::string& password);

}  // namespace tools
