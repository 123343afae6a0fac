#pragma once
// Plays sound files found through the resource lookup. Two implementations:
// a silent one (headless runs, or no audio device) that keeps time with the
// director's clock, and one on SDL2_mixer.

#include <functional>
#include <memory>
#include <string>

namespace engine {

using AudioId = int;
constexpr AudioId kInvalidAudioId = -1;

class AudioPlayer {
public:
    enum class State { Playing, Paused };

    virtual ~AudioPlayer() = default;

    static AudioPlayer& instance();
    // Installs the player the backend chose; null restores the silent player.
    static void install(std::unique_ptr<AudioPlayer> player);

    // kInvalidAudioId when the file cannot be found or decoded.
    virtual AudioId play(const std::string& fileName, bool loop, float volume) = 0;
    // Called once on the main thread when a track that does not loop ends
    // (not when it is stopped).
    virtual void setFinishCallback(AudioId id, std::function<void(AudioId, const std::string&)> callback) = 0;
    virtual void pause(AudioId id) = 0;
    virtual void resume(AudioId id) = 0;
    virtual void stop(AudioId id) = 0;
    virtual void stopAll() = 0;
    virtual void setVolume(AudioId id, float volume) = 0;
    virtual float volume(AudioId id) const = 0;
    virtual bool isPlaying(AudioId id) const = 0;  // known and not paused
    virtual bool exists(AudioId id) const = 0;
    // Advances time-based bookkeeping; the director calls it every frame.
    virtual void update(double dt) = 0;
};

}  // namespace engine
