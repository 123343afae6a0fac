#pragma once
// The player for headless runs and machines without an audio device. Nothing
// is heard, but every track keeps its place in time as the director's frames
// advance it, so finish callbacks fire when they would with sound and tests
// see the same sequence on every run.

#include <map>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/audio/AudioPlayer.h"

namespace engine {

class SilentAudioPlayer : public AudioPlayer {
public:
    AudioId play(const std::string& fileName, bool loop, float volume) override;
    void setFinishCallback(AudioId id, std::function<void(AudioId, const std::string&)> callback) override;
    void pause(AudioId id) override;
    void resume(AudioId id) override;
    void stop(AudioId id) override;
    void stopAll() override;
    void setVolume(AudioId id, float volume) override;
    float volume(AudioId id) const override;
    bool isPlaying(AudioId id) const override;
    bool exists(AudioId id) const override;
    void update(double dt) override;

private:
    // Seconds; none when the file's length cannot be learnt without a device,
    // and such a track plays until it is stopped.
    using Duration = std::optional<double>;

    struct Track {
        std::string fileName;
        Duration duration;
        bool loop = false;
        float volume = 1;
        State state = State::Playing;
        double position = 0;
        std::function<void(AudioId, const std::string&)> onFinish;
    };

    Track* find(AudioId id);
    const Track* find(AudioId id) const;
    // False when the file is missing or holds no sound we could play.
    bool probe(const std::string& fileName, Duration& duration);
    // True when the track reached its end this step.
    static bool advance(Track& track, double dt);

    std::map<AudioId, Track> m_tracks;
    std::unordered_map<std::string, Duration> m_durations;  // by resolved key
    AudioId m_nextId = 1;
};

}  // namespace engine
