/*
 * Each entry is compressed, optionally encrypted and then handed to minizip as finished bytes,
 * leaving minizip the container's bookkeeping. add() runs that path: deflateRaw(), the CRC of the
 * uncompressed data, encrypted() when there is a password, then writeData() between opening and
 * closing the entry. The calls share one archive handle, which finish() gives up, so entries must
 * be added before it. writeZipArchive() runs the whole sequence and turns the first failure into a
 * message.
 */
#include "ZipWriter.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <optional>
#include <random>
#include "engine/fs/ZipCrypto.h"

namespace tools {

namespace {

// Bit 0 of an entry's general purpose flags marks it as encrypted. It has to be set by hand
// because minizip is given no password.
constexpr uLong kEncryptedFlag = 1 << 0;
constexpr uLong kVersionMadeBy = 0;

// Reproducible archives need a timestamp that does not depend on the files.
zip_fileinfo fixedFileInfo() {
    zip_fileinfo info{};
    info.tmz_date.tm_year = 2000;
    info.tmz_date.tm_mon = 0;
    info.tmz_date.tm_mday = 1;
    return info;
}

uint32_t crcOf(const void* data, size_t size) {
    return static_cast<uint32_t>(crc32_z(crc32_z(0L, Z_NULL, 0), static_cast<const Bytef*>(data), size));
}

// Ties deflateEnd() to scope so that each return in deflateRaw() frees zlib's state. The member
// order matters, since ready is initialised from stream. Don't copy it: zlib's state points back
// to the original stream.
struct DeflateStream {
    z_stream stream{};
    bool ready = deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, DEF_MEM_LEVEL,
                              Z_DEFAULT_STRATEGY) == Z_OK;
    ~DeflateStream() {
        if (ready) deflateEnd(&stream);
    }
};

// Raw deflate, as ZIP stores it; done here because the entry is written raw.
std::optional<Bytes> deflateRaw(const Bytes& data) {
    DeflateStream deflater;
    if (!deflater.ready || data.size() > UINT32_MAX) return std::nullopt;
    // With room for the worst case, one deflate() call with Z_FINISH completes the stream, so
    // anything but Z_STREAM_END is a failure.
    Bytes output(deflateBound(&deflater.stream, data.size()));
    uint8_t nothing = 0;  // zlib refuses null pointers even when there is nothing to move
    deflater.stream.next_in = data.empty() ? &nothing : const_cast<Bytef*>(data.data());
    deflater.stream.avail_in = static_cast<uInt>(data.size());
    deflater.stream.next_out = output.data();
    deflater.stream.avail_out = static_cast<uInt>(output.size());
    if (deflate(&deflater.stream, Z_FINISH) != Z_STREAM_END) return std::nullopt;
    output.resize(deflater.stream.total_out);
    return output;
}

// The header's filler normally comes from rand(); deriving it from the entry
// keeps packing reproducible while still varying from entry to entry.
Bytes encryptionHeader(const std::string& name, uint32_t crc) {
    // The same name and contents give the same seed, and the standard fixes mt19937's output, so
    // the filler is identical on every platform.
    std::mt19937 generator(crcOf(name.data(), name.size()) ^ crc);
    Bytes header(engine::ZipCrypto::kHeaderSize);
    for (uint8_t& byte : header) byte = static_cast<uint8_t>(generator() >> 24);
    // For a crc of 0x12345678 the header ends in 0x34, 0x12.
    header.back() = static_cast<uint8_t>(crc >> 24);  // the check byte readers compare against
    header[header.size() - 2] = static_cast<uint8_t>(crc >> 16);
    return header;
}

Bytes encrypted(const Bytes& compressed, const std::string& name, uint32_t crc, const std::string& password) {
    Bytes stored = encryptionHeader(name, crc);
    stored.insert(stored.end(), compressed.begin(), compressed.end());
    // One call covers header and data because the cipher's keys advance with each byte: the data
    // must be encrypted with the state the header leaves behind.
    engine::ZipCrypto(password).encrypt(stored.data(), stored.size());
    return stored;
}

}  // namespace

void ZipWriter::ZipCloser::operator()(void* zip) const { zipClose(zip, nullptr); }

ZipWriter::ZipWriter(PrivateTag, void* zip, std::string password)
    : m_zip(zip), m_password(std::move(password)) {}

std::unique_ptr<ZipWriter> ZipWriter::create(const std::string& path, std::string password) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return nullptr;
    return std::make_unique<ZipWriter>(PrivateTag{}, zip, std::move(password));
}

// Written raw, compressed and encrypted here: the system's minizip encrypts
// with a broken key schedule that no reader accepts.
bool ZipWriter::add(const std::string& name, const Bytes& data) {
    // After finish() the handle is null and add() fails here. Compressing before the entry is
    // opened means a failure leaves no half-written entry.
    const std::optional<Bytes> compressed = m_zip ? deflateRaw(data) : std::nullopt;
    if (!compressed) return false;
    const uint32_t crc = crcOf(data.data(), data.size());
    const bool encrypt = !m_password.empty();
    const Bytes stored = encrypt ? encrypted(*compressed, name, crc, m_password) : *compressed;
    const zip_fileinfo info = fixedFileInfo();
    // The 1 after the level selects raw mode: minizip stores the bytes as they come, so the
    // original size and CRC must be supplied on closing.
    const int opened = zipOpenNewFileInZip4_64(m_zip.get(), name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                               Z_DEFLATED, Z_BEST_COMPRESSION, 1, -MAX_WBITS, DEF_MEM_LEVEL,
                                               Z_DEFAULT_STRATEGY, nullptr, 0, kVersionMadeBy,
                                               encrypt ? kEncryptedFlag : 0, 0);
    if (opened != ZIP_OK) return false;
    const bool written = writeData(stored);
    // The close comes first in the condition so that it runs even after a failed write.
    return zipCloseFileInZipRaw64(m_zip.get(), data.size(), crc) == ZIP_OK && written;
}

// minizip takes an unsigned length, hence the pieces: 2,500,000 bytes go out as 1,048,576,
// 1,048,576 and 402,848.
bool ZipWriter::writeData(const Bytes& data) {
    constexpr size_t kChunk = 1 << 20;
    for (size_t offset = 0; offset < data.size(); offset += kChunk) {
        const auto length = static_cast<unsigned>(std::min(kChunk, data.size() - offset));
        if (zipWriteInFileInZip(m_zip.get(), data.data() + offset, length) != ZIP_OK) return false;
    }
    return true;
}

bool ZipWriter::finish() {
    if (!m_zip) return false;
    // release() comes before the result is known, so the deleter can't close the handle a second
    // time, even when zipClose() fails.
    return zipClose(m_zip.release(), nullptr) == ZIP_OK;
}

std::string writeZipArchive(const std::string& path, const std::vector<ZipEntry>& entries,
                            const std::string& password) {
    std::unique_ptr<ZipWriter> writer = ZipWriter::create(path, password);
    if (!writer) return "cannot create " + path;
    for (const ZipEntry& entry : entries) {
        // Returning early destroys the writer, which closes the archive with the entries added so
        // far; the partial file stays on disk.
        if (!writer->add(entry.name, entry.data)) return "cannot add " + entry.name + " to " + path;
    }
    return writer->finish() ? std::string() : "cannot finish " + path;
}

}  // namespace tools
