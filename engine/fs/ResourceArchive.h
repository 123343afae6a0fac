#pragma once
// A ZIP archive held entirely in memory, optionally protected with the
// traditional ZIP password. The central directory is read once when the
// archive is opened; entries are then found by their exact, case-sensitive
// name without scanning. Stored and deflated entries are supported.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

using Bytes = std::vector<uint8_t>;

class ResourceArchive {
public:
    // Entries that claim to be larger than this are refused rather than
    // trusted with an allocation of that size.
    static constexpr uint64_t kMaxEntrySize = 64ull * 1024 * 1024;
    // Room for deflate's worst-case growth and the encryption header.
    static constexpr uint64_t kMaxStoredSize = kMaxEntrySize + kMaxEntrySize / 64 + 1024;

    // Null when the bytes are not a ZIP archive. An empty password means the
    // entries are not encrypted.
    static std::unique_ptr<ResourceArchive> open(Bytes data, std::string password);

    // Only open() constructs; the tag keeps the constructor usable by make_unique.
    struct PrivateTag {
        explicit PrivateTag() = default;
    };
    ResourceArchive(PrivateTag, Bytes data, std::string password);

    ResourceArchive(const ResourceArchive&) = delete;
    ResourceArchive& operator=(const ResourceArchive&) = delete;

    bool contains(const std::string& entry) const;
    // Nullopt when the entry is missing, too large, damaged or encrypted with
    // another password: to the caller all of these mean "no such file".
    std::optional<Bytes> read(const std::string& entry) const;
    size_t entryCount() const { return m_entries.size(); }

    // The unzip library's view of the in-memory bytes; public only so the
    // file callbacks can reach it.
    struct Stream {
        Bytes data;
        uint64_t position = 0;
    };

private:
    struct Entry {
        uint64_t directoryOffset = 0;
        uint64_t fileNumber = 0;
        uint64_t compressedSize = 0;
        uint64_t uncompressedSize = 0;
        uint32_t crc = 0;
        int method = 0;
        bool encrypted = false;
        uint8_t checkByte = 0;  // what the last byte of the decrypted header must be
    };

    bool indexEntries();
    bool indexCurrentEntry();
    bool isReadable(const Entry& entry) const;
    std::optional<Bytes> readStoredBytes(const Entry& entry) const;
    std::optional<Bytes> readCurrentEntry(uint64_t size) const;
    bool decryptStoredBytes(const Entry& entry, Bytes& stored) const;

    struct ZipCloser {
        void operator()(void* zip) const;
    };

    Stream m_stream;
    std::string m_password;
    // The unzFile, kept opaque so minizip stays out of this header. Declared
    // after the stream it reads from, so it is closed first.
    std::unique_ptr<void, ZipCloser> m_zip;
    std::unordered_map<std::string, Entry> m_entries;
    mutable std::mutex m_mutex;  // the unzip handle has one current entry and one stream position
};

}  // namespace engine
