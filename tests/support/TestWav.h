// A WAV file of silence for the audio tests: 8 kHz mono 16-bit PCM, so its
// length in seconds is known exactly.
#pragma once

#include <cstdint>
#include <string>

namespace testwav {

inline void PutLittleEndian(std::string& out, uint32_t nValue, int nBytes) {
    for (int i = 0; i < nBytes; ++i) out.push_back(static_cast<char>((nValue >> (8 * i)) & 0xFF));
}

inline std::string SilentWav(double dSeconds) {
    const uint32_t nRate = 8000, nBlock = 2;
    const uint32_t nData = static_cast<uint32_t>(dSeconds * nRate) * nBlock;
    std::string wav = "RIFF";
    PutLittleEndian(wav, 36 + nData, 4);
    wav += "WAVEfmt ";
    PutLittleEndian(wav, 16, 4);
    PutLittleEndian(wav, 1, 2);  // PCM
    PutLittleEndian(wav, 1, 2);  // mono
    PutLittleEndian(wav, nRate, 4);
    PutLittleEndian(wav, nRate * nBlock, 4);
    PutLittleEndian(wav, nBlock, 2);
    PutLittleEndian(wav, 16, 2);
    wav += "data";
    PutLittleEndian(wav, nData, 4);
    wav.append(nData, '\0');
    return wav;
}

}  // namespace testwav
