#include "engine/fs/ResourceArchive.h"

#include <unzip.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include "engine/fs/ZipCrypto.h"

namespace engine {

namespace {

// Debian's minizip ships no memory ioapi, so the unzip library is given these
// callbacks over the archive's own buffer. Both the opaque pointer and the
// stream handle are the ResourceArchive::Stream.
using Stream = ResourceArchive::Stream;

Stream* asStream(voidpf stream) { return static_cast<Stream*>(stream); }

voidpf ZCALLBACK openStream(voidpf opaque, const void*, int mode) {
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
    Stream* stream = asStream(opaque);
    stream->position = 0;
    return stream;
}

uLong ZCALLBACK readStream(voidpf, voidpf handle, void* buffer, uLong size) {
    Stream* stream = asStream(handle);
    const uint64_t available = stream->data.size() - std::min<uint64_t>(stream->position, stream->data.size());
    const uLong count = static_cast<uLong>(std::min<uint64_t>(size, available));
    if (count > 0) std::memcpy(buffer, stream->data.data() + stream->position, count);
    stream->position += count;
    return count;
}

uLong ZCALLBACK writeStream(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK tellStream(voidpf, voidpf handle) { return asStream(handle)->position; }

long ZCALLBACK seekStream(voidpf, voidpf handle, ZPOS64_T offset, int origin) {
    Stream* stream = asStream(handle);
    const uint64_t size = stream->data.size();
    uint64_t base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = stream->position;
    else if (origin == ZLIB_FILEFUNC_SEEK_END) base = size;
    else if (origin != ZLIB_FILEFUNC_SEEK_SET) return -1;
    if (base > size || offset > size - base) return -1;
    stream->position = base + offset;
    return 0;
}

// The buffer belongs to the archive, so closing the handle releases nothing.
int ZCALLBACK closeStream(voidpf, voidpf) { return 0; }

int ZCALLBACK streamError(voidpf, voidpf) { return 0; }

zlib_filefunc64_def memoryFunctions(Stream& stream) {
    zlib_filefunc64_def functions{};
    functions.zopen64_file = openStream;
    functions.zread_file = readStream;
    functions.zwrite_file = writeStream;
    functions.ztell64_file = tellStream;
    functions.zseek64_file = seekStream;
    functions.zclose_file = closeStream;
    functions.zerror_file = streamError;
    functions.opaque = &stream;
    return functions;
}

bool isDirectoryName(const std::string& name) { return !name.empty() && name.back() == '/'; }

constexpr uLong kEncryptedFlag = 1 << 0;
constexpr uLong kDataDescriptorFlag = 1 << 3;
constexpr uLong kStrongEncryptionFlag = 1 << 6;
constexpr int kStoredMethod = 0;

// With a trailing data descriptor the CRC may not be known while the header
// is written, so writers check against the modification time instead.
uint8_t headerCheckByte(const unz_file_info64& info) {
    if (info.flag & kDataDescriptorFlag) return static_cast<uint8_t>(info.dosDate >> 8);
    return static_cast<uint8_t>(info.crc >> 24);
}

uint32_t crcOf(const Bytes& bytes) {
    return static_cast<uint32_t>(crc32_z(crc32_z(0L, Z_NULL, 0), bytes.data(), bytes.size()));
}

struct InflateStream {
    z_stream stream{};
    bool ready = inflateInit2(&stream, -MAX_WBITS) == Z_OK;
    ~InflateStream() {
        if (ready) inflateEnd(&stream);
    }
};

// The output must come out exactly as long as the directory says: shorter or
// longer means the entry is damaged or decrypted with the wrong key.
std::optional<Bytes> inflateRaw(Bytes& input, uint64_t size) {
    InflateStream inflater;
    if (!inflater.ready || input.size() > UINT32_MAX || size > UINT32_MAX) return std::nullopt;
    Bytes output(size);
    uint8_t nothing = 0;  // zlib refuses a null output pointer even when there is nothing to write
    inflater.stream.next_in = input.data();
    inflater.stream.avail_in = static_cast<uInt>(input.size());
    inflater.stream.next_out = size > 0 ? output.data() : &nothing;
    inflater.stream.avail_out = static_cast<uInt>(output.size());
    const int status = inflate(&inflater.stream, Z_FINISH);
    if (status != Z_STREAM_END || inflater.stream.total_out != size) return std::nullopt;
    return output;
}

std::optional<Bytes> decompress(int method, Bytes stored, uint64_t size) {
    if (method == Z_DEFLATED) return inflateRaw(stored, size);
    if (stored.size() != size) return std::nullopt;
    return stored;
}

}  // namespace

void ResourceArchive::ZipCloser::operator()(void* zip) const { unzClose(zip); }

ResourceArchive::ResourceArchive(PrivateTag, Bytes data, std::string password)
    : m_password(std::move(password)) {
    m_stream.data = std::move(data);
}

std::unique_ptr<ResourceArchive> ResourceArchive::open(Bytes data, std::string password) {
    if (data.empty()) return nullptr;
    auto archive = std::make_unique<ResourceArchive>(PrivateTag{}, std::move(data), std::move(password));
    // The unzip library keeps a pointer to the stream, which is safe because
    // the archive never moves once it is on the heap.
    zlib_filefunc64_def functions = memoryFunctions(archive->m_stream);
    archive->m_zip.reset(unzOpen2_64("memory", &functions));
    if (!archive->m_zip || !archive->indexEntries()) return nullptr;
    return archive;
}

bool ResourceArchive::indexEntries() {
    int status = unzGoToFirstFile(m_zip.get());
    for (; status == UNZ_OK; status = unzGoToNextFile(m_zip.get())) {
        if (!indexCurrentEntry()) return false;
    }
    return status == UNZ_END_OF_LIST_OF_FILE;
}

bool ResourceArchive::indexCurrentEntry() {
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(m_zip.get(), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    std::string name(info.size_filename, '\0');
    if (unzGetCurrentFileInfo64(m_zip.get(), nullptr, name.data(), name.size(), nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    unz64_file_pos position{};
    if (unzGetFilePos64(m_zip.get(), &position) != UNZ_OK) return false;
    if (isDirectoryName(name)) return true;
    const bool encrypted = (info.flag & kEncryptedFlag) != 0;
    // Strongly encrypted entries cannot be read; a method no one supports makes them unreadable too.
    const int method = (info.flag & kStrongEncryptionFlag) ? -1 : static_cast<int>(info.compression_method);
    m_entries.emplace(std::move(name),
                      Entry{position.pos_in_zip_directory, position.num_of_file, info.compressed_size,
                            info.uncompressed_size, static_cast<uint32_t>(info.crc), method, encrypted,
                            headerCheckByte(info)});
    return true;
}

bool ResourceArchive::contains(const std::string& entry) const { return m_entries.count(entry) > 0; }

std::optional<Bytes> ResourceArchive::read(const std::string& name) const {
    const auto found = m_entries.find(name);
    if (found == m_entries.end() || !isReadable(found->second)) return std::nullopt;
    const Entry& entry = found->second;
    std::optional<Bytes> stored = readStoredBytes(entry);
    if (!stored || !decryptStoredBytes(entry, *stored)) return std::nullopt;
    std::optional<Bytes> bytes = decompress(entry.method, std::move(*stored), entry.uncompressedSize);
    if (!bytes || crcOf(*bytes) != entry.crc) return std::nullopt;
    return bytes;
}

bool ResourceArchive::isReadable(const Entry& entry) const {
    if (entry.uncompressedSize > kMaxEntrySize || entry.compressedSize > kMaxStoredSize) return false;
    if (entry.method != kStoredMethod && entry.method != Z_DEFLATED) return false;
    return !entry.encrypted || !m_password.empty();
}

// The entry is opened raw: the bytes as stored, still encrypted and compressed,
// because the unzip library on this system cannot decrypt.
std::optional<Bytes> ResourceArchive::readStoredBytes(const Entry& entry) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    unz64_file_pos position{entry.directoryOffset, entry.fileNumber};
    if (unzGoToFilePos64(m_zip.get(), &position) != UNZ_OK) return std::nullopt;
    if (unzOpenCurrentFile2(m_zip.get(), nullptr, nullptr, 1) != UNZ_OK) return std::nullopt;
    std::optional<Bytes> stored = readCurrentEntry(entry.compressedSize);
    if (unzCloseCurrentFile(m_zip.get()) != UNZ_OK) return std::nullopt;
    return stored;
}

std::optional<Bytes> ResourceArchive::readCurrentEntry(uint64_t size) const {
    constexpr uint64_t kChunk = 1 << 20;
    Bytes bytes(size);
    for (uint64_t filled = 0; filled < size;) {
        const auto chunk = static_cast<unsigned>(std::min(kChunk, size - filled));
        const int count = unzReadCurrentFile(m_zip.get(), bytes.data() + filled, chunk);
        if (count <= 0) return std::nullopt;
        filled += static_cast<uint64_t>(count);
    }
    return bytes;
}

bool ResourceArchive::decryptStoredBytes(const Entry& entry, Bytes& stored) const {
    if (!entry.encrypted) return true;
    if (stored.size() < ZipCrypto::kHeaderSize) return false;
    ZipCrypto cipher(m_password);
    cipher.decrypt(stored.data(), stored.size());
    if (stored[ZipCrypto::kHeaderSize - 1] != entry.checkByte) return false;
    stored.erase(stored.begin(), stored.begin() + ZipCrypto::kHeaderSize);
    return true;
}

}  // namespace engine
