#include "engine/audio/silent/SilentAudioPlayer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "engine/base/Log.h"
#include "engine/fs/FileUtils.h"

namespace engine {
namespace {

// Frame deltas are sums of floats; without slack a track of 0.5 s would miss
// its end by a rounding error after five frames of 0.1 s.
constexpr double kEndSlack = 1e-9;

struct RWopsCloser {
    void operator()(SDL_RWops* stream) const { SDL_RWclose(stream); }
};
struct MusicFreer {
    void operator()(Mix_Music* music) const { Mix_FreeMusic(music); }
};
struct WavFreer {
    void operator()(Uint8* samples) const { SDL_FreeWAV(samples); }
};
using RWopsPtr = std::unique_ptr<SDL_RWops, RWopsCloser>;
using MusicPtr = std::unique_ptr<Mix_Music, MusicFreer>;
using WavSamplesPtr = std::unique_ptr<Uint8, WavFreer>;

float clampVolume(float volume) {
    if (!(volume > 0)) return 0;  // also NaN
    return volume < 1 ? volume : 1;
}

RWopsPtr memoryStream(const Bytes& bytes) {
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX)) return nullptr;
    return RWopsPtr(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())));
}

bool startsWith(const Bytes& bytes, const char* magic) {
    size_t length = std::strlen(magic);
    return bytes.size() >= length && std::memcmp(bytes.data(), magic, length) == 0;
}

bool isRiff(const Bytes& bytes) { return startsWith(bytes, "RIFF"); }

// Formats SDL_mixer plays once a device is open, recognised by their first
// bytes, so that without a device they can still play (for an unknown time)
// while garbage is refused as it would be with sound.
bool hasPlayableSignature(const Bytes& bytes) {
    if (startsWith(bytes, "OggS") || startsWith(bytes, "fLaC") || startsWith(bytes, "ID3") ||
        startsWith(bytes, "FORM") || startsWith(bytes, "Creative Voice File")) {
        return true;
    }
    // A bare MPEG audio frame starts with eleven set sync bits.
    return bytes.size() >= 2 && bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0;
}

// SDL decodes WAV without any device, so its length is exact.
std::optional<double> wavSeconds(const Bytes& bytes) {
    RWopsPtr stream = memoryStream(bytes);
    if (!stream) return std::nullopt;
    SDL_AudioSpec wav{};
    Uint8* samples = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV_RW(stream.get(), 0, &wav, &samples, &length)) return std::nullopt;
    WavSamplesPtr owned(samples);
    double bytesPerSecond = double(SDL_AUDIO_BITSIZE(wav.format) / 8) * wav.channels * wav.freq;
    if (!(bytesPerSecond > 0)) return std::nullopt;
    return length / bytesPerSecond;
}

// SDL_mixer 2 opens its decoders only with the device, so this normally finds
// nothing; it pays off where the decoders are usable anyway.
std::optional<double> mixerSeconds(const Bytes& bytes) {
    RWopsPtr stream = memoryStream(bytes);
    if (!stream) return std::nullopt;
    MusicPtr music(Mix_LoadMUS_RW(stream.get(), 0));  // reads the stream until freed
    if (!music) return std::nullopt;
    double seconds = Mix_MusicDuration(music.get());
    if (!(seconds > 0)) return std::nullopt;
    return seconds;
}

}  // namespace

AudioId SilentAudioPlayer::play(const std::string& fileName, bool loop, float volume) {
    Track track;
    if (!probe(fileName, track.duration)) return kInvalidAudioId;
    track.fileName = fileName;
    track.loop = loop;
    track.volume = clampVolume(volume);
    AudioId id = m_nextId++;
    m_tracks.emplace(id, std::move(track));
    return id;
}

bool SilentAudioPlayer::probe(const std::string& fileName, Duration& duration) {
    const FileUtils& files = FileUtils::instance();
    std::string key = files.resolvedKey(fileName);
    if (auto cached = m_durations.find(key); !key.empty() && cached != m_durations.end()) {
        duration = cached->second;
        return true;
    }
    std::optional<Bytes> bytes = files.getDataFromFile(fileName);
    if (!bytes) {
        logWarningOnce("audio-missing:" + fileName, "sound file not found: " + fileName);
        return false;
    }
    if (isRiff(*bytes)) {
        duration = wavSeconds(*bytes);
        if (!duration) {
            logWarningOnce("audio-decode:" + fileName, "cannot decode WAV " + fileName + ": " + SDL_GetError());
            return false;
        }
    } else {
        duration = mixerSeconds(*bytes);
        if (!duration && !hasPlayableSignature(*bytes)) {
            logWarningOnce("audio-decode:" + fileName, "not a sound file: " + fileName);
            return false;
        }
    }
    if (!key.empty()) m_durations.emplace(key, duration);
    return true;
}

void SilentAudioPlayer::setFinishCallback(AudioId id, std::function<void(AudioId, const std::string&)> callback) {
    if (Track* track = find(id)) track->onFinish = std::move(callback);
}

void SilentAudioPlayer::pause(AudioId id) {
    if (Track* track = find(id)) track->state = State::Paused;
}

void SilentAudioPlayer::resume(AudioId id) {
    if (Track* track = find(id)) track->state = State::Playing;
}

void SilentAudioPlayer::stop(AudioId id) { m_tracks.erase(id); }

void SilentAudioPlayer::stopAll() { m_tracks.clear(); }

void SilentAudioPlayer::setVolume(AudioId id, float volume) {
    if (Track* track = find(id)) track->volume = clampVolume(volume);
}

float SilentAudioPlayer::volume(AudioId id) const {
    const Track* track = find(id);
    return track ? track->volume : 0.0f;
}

bool SilentAudioPlayer::isPlaying(AudioId id) const {
    const Track* track = find(id);
    return track && track->state == State::Playing;
}

bool SilentAudioPlayer::exists(AudioId id) const { return find(id) != nullptr; }

void SilentAudioPlayer::update(double dt) {
    if (!(dt > 0)) return;
    // Callbacks may play or stop tracks, so finished ones leave the table first.
    std::vector<std::pair<AudioId, Track>> finished;
    for (auto it = m_tracks.begin(); it != m_tracks.end();) {
        if (advance(it->second, dt)) {
            finished.emplace_back(it->first, std::move(it->second));
            it = m_tracks.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& [id, track] : finished) {
        if (track.onFinish) track.onFinish(id, track.fileName);
    }
}

bool SilentAudioPlayer::advance(Track& track, double dt) {
    if (track.state != State::Playing) return false;
    track.position += dt;
    if (!track.duration) return false;
    double length = *track.duration;
    if (track.position + kEndSlack < length) return false;
    if (!track.loop) return true;
    track.position = length > 0 ? std::fmod(track.position, length) : 0;
    return false;
}

SilentAudioPlayer::Track* SilentAudioPlayer::find(AudioId id) {
    auto it = m_tracks.find(id);
    return it == m_tracks.end() ? nullptr : &it->second;
}

const SilentAudioPlayer::Track* SilentAudioPlayer::find(AudioId id) const {
    auto it = m_tracks.find(id);
    return it == m_tracks.end() ? nullptr : &it->second;
}

}  // namespace engine
