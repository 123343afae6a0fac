#pragma once
// The player that makes sound, on SDL2_mixer. Every track is one mixer chunk
// on its own channel. The mixer reports ended channels on its audio thread;
// they are queued and turned into finish callbacks by update() on the main
// thread. SDL_mixer has one device and one set of channels per process, so at
// most one MixerAudioPlayer exists at a time.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioPlayer.h"

struct Mix_Chunk;

namespace engine {

class MixerAudioPlayer : public AudioPlayer {
public:
    // Null when the audio device cannot be opened (or another MixerAudioPlayer
    // holds it); the caller then keeps the silent player.
    static std::unique_ptr<AudioPlayer> create();

private:
    struct Key {
        explicit Key() = default;
    };

public:
    // Only create() makes one: it is the one that has the device open.
    explicit MixerAudioPlayer(Key) {}
    ~MixerAudioPlayer() override;

    MixerAudioPlayer(const MixerAudioPlayer&) = delete;
    MixerAudioPlayer& operator=(const MixerAudioPlayer&) = delete;

    AudioId play(const std::string& fileName, bool loop, float volume) override;
    void setFinishCallback(AudioId id, std::function<void(AudioId, const std::string&)> callback) override;
    void pause(AudioId id) override;
    void resume(AudioId id) override;
    void stop(AudioId id) override;
    void stopAll() override;
    void setVolume(AudioId id, float volume) override;
    float volume(AudioId id) const override;
    // A track that ended by itself counts as playing until the next update().
    bool isPlaying(AudioId id) const override;
    bool exists(AudioId id) const override;
    void update(double dt) override;

private:
    using ChunkPtr = std::shared_ptr<Mix_Chunk>;
    using FinishCallback = std::function<void(AudioId, const std::string&)>;

    struct Track {
        std::string fileName;
        ChunkPtr chunk;  // held until the channel is done with it
        int channel = -1;
        float volume = 1;
        State state = State::Playing;
        FinishCallback onFinish;
    };

    // A channel stays taken from play() until its end has been taken off the
    // queue, so a late report can never be mistaken for the next track's end.
    struct Channel {
        bool taken = false;
        AudioId track = kInvalidAudioId;  // invalid once stopped
    };

    struct Ended {
        AudioId id;
        std::string fileName;
        FinishCallback onFinish;
    };

    // Runs on the audio thread, or inside Mix_HaltChannel on the caller's.
    static void onChannelFinished(int channel);
    ChunkPtr loadChunk(const std::string& fileName);
    int freeChannel();
    void collectEndedChannels();
    Track* find(AudioId id);
    const Track* find(AudioId id) const;

    std::map<AudioId, Track> m_tracks;
    std::vector<Channel> m_channels;  // indexed by mixer channel
    std::vector<Ended> m_ended;       // ended by themselves, awaiting update()
    // Shared by concurrent plays of one file; freed with its last channel.
    std::unordered_map<std::string, std::weak_ptr<Mix_Chunk>> m_chunks;
    AudioId m_nextId = 1;

    std::mutex m_endedChannelsMutex;
    std::vector<int> m_endedChannels;  // filled by onChannelFinished
};

}  // namespace engine
