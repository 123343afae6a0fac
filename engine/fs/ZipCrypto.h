#pragma once
// The traditional PKWARE ZIP stream cipher. The minizip the system ships has
// decryption compiled out, and its encryption walks zlib's CRC table with the
// wrong element size, so archives are encrypted and decrypted with this and
// minizip only handles the container around the bytes.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {

class ZipCrypto {
public:
    // Random-looking bytes before the data; the last one is a check byte that
    // lets a wrong password be noticed before anything is inflated.
    static constexpr size_t kHeaderSize = 12;

    explicit ZipCrypto(const std::string& password) {
        for (char c : password) updateKeys(static_cast<uint8_t>(c));
    }

    void encrypt(uint8_t* data, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            const uint8_t plain = data[i];
            data[i] = static_cast<uint8_t>(plain ^ keystreamByte());
            updateKeys(plain);
        }
    }

    void decrypt(uint8_t* data, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            data[i] = static_cast<uint8_t>(data[i] ^ keystreamByte());
            updateKeys(data[i]);
        }
    }

private:
    uint32_t crcStep(uint32_t crc, uint8_t byte) const {
        return static_cast<uint32_t>(m_crcTable[(crc ^ byte) & 0xff]) ^ (crc >> 8);
    }

    uint8_t keystreamByte() const {
        const uint32_t temp = (m_keys[2] & 0xffff) | 2;
        return static_cast<uint8_t>((temp * (temp ^ 1)) >> 8);
    }

    void updateKeys(uint8_t plain) {
        m_keys[0] = crcStep(m_keys[0], plain);
        m_keys[1] = (m_keys[1] + (m_keys[0] & 0xff)) * 134775813u + 1;
        m_keys[2] = crcStep(m_keys[2], static_cast<uint8_t>(m_keys[1] >> 24));
    }

    const z_crc_t* m_crcTable = get_crc_table();
    uint32_t m_keys[3] = {0x12345678u, 0x23456789u, 0x34567890u};
};

}  // namespace engine
