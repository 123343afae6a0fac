/*
 * Exercises two audio players through the same round of play, setFinishCallback and update. The
 * silent one moves its tracks only by the seconds given to update, so its tests add up exact
 * times; the SDL one plays in real time, so its test waits and polls. Both take their WAV files
 * from a shared fixture and record finish callbacks in a FinishLog. The SDL tests set the audio
 * driver in the environment before they create the player.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/audio/AudioPlayer.h"
#include "engine/audio/sdl/MixerAudioPlayer.h"
#include "engine/audio/silent/SilentAudioPlayer.h"
#include "support/TestWav.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

// Gives each test a directory of its own. The process id and test name in its path keep test
// processes running side by side out of each other's files.
class AudioFiles : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = fs::temp_directory_path() /
                ("engine-audio-" + std::to_string(::getpid()) + "-" + info->name());
        fs::create_directories(m_dir);
    }
    void TearDown() override {
        // With an error code remove_all does not throw when the removal fails, so a leftover
        // directory does not fail the test.
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    std::string write(const std::string& name, const std::string& bytes) {
        std::string path = (m_dir / name).string();
        // Binary mode and an explicit length keep the zero bytes of a WAV. The temporary stream
        // closes at the end of this statement, so the file is complete before its path is
        // returned.
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    std::string halfSecondWav() { return write("half.wav", testwav::SilentWav(0.5)); }

    fs::path m_dir;
};

struct FinishLog {
    int calls = 0;
    AudioId lastId = kInvalidAudioId;
    std::string lastFile;
    // The returned function points back at this log, so the log must stay in place for as long as
    // the player may call it.
    std::function<void(AudioId, const std::string&)> callback() {
        return [this](AudioId id, const std::string& file) {
            ++calls;
            lastId = id;
            lastFile = file;
        };
    }
};

}  // namespace

using SilentAudioPlayerTest = AudioFiles;

TEST_F(SilentAudioPlayerTest, RefusesMissingAndUndecodableFiles) {
    SilentAudioPlayer player;
    EXPECT_EQ(player.play((m_dir / "missing.wav").string(), false, 1), kInvalidAudioId);
    std::string text = write("notes.wav", {'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't'});
    EXPECT_EQ(player.play(text, false, 1), kInvalidAudioId);
    // The character list puts real zero bytes into the string. The result has the RIFF and WAVE
    // marks but no format or data chunk after them.
    std::string brokenRiff = write("broken.wav", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'});
    EXPECT_EQ(player.play(brokenRiff, false, 1), kInvalidAudioId);
}

TEST_F(SilentAudioPlayerTest, WavFinishesAtItsEndAndCallsBackOnce) {
    SilentAudioPlayer player;
    std::string wav = halfSecondWav();
    AudioId id = player.play(wav, false, 0.5f);
    ASSERT_EQ(id, 1);
    EXPECT_EQ(player.play(wav, false, 1), 2);
    // Stopping the second track leaves the first as the only one whose end can reach the log.
    player.stop(2);
    FinishLog log;
    player.setFinishCallback(id, log.callback());
    EXPECT_FLOAT_EQ(player.volume(id), 0.5f);

    // Four steps of 0.1 s reach 0.4 s of the 0.5 s, so the track must still be playing.
    for (int frame = 0; frame < 4; ++frame) player.update(0.1);
    EXPECT_TRUE(player.isPlaying(id));
    EXPECT_EQ(log.calls, 0);

    player.update(0.1);  // five frames of 0.1 s make exactly the half second
    EXPECT_EQ(log.calls, 1);
    EXPECT_EQ(log.lastId, id);
    EXPECT_EQ(log.lastFile, wav);
    EXPECT_FALSE(player.exists(id));

    player.update(1.0);
    EXPECT_EQ(log.calls, 1);
}

TEST_F(SilentAudioPlayerTest, PausedTrackDoesNotAdvance) {
    SilentAudioPlayer player;
    AudioId id = player.play(halfSecondWav(), false, 1);
    FinishLog log;
    player.setFinishCallback(id, log.callback());
    player.update(0.4);
    player.pause(id);
    EXPECT_FALSE(player.isPlaying(id));
    EXPECT_TRUE(player.exists(id));
    // Ten seconds would pass the end many times over, but a paused track stays at 0.4 s.
    player.update(10);
    EXPECT_EQ(log.calls, 0);

    player.resume(id);
    EXPECT_TRUE(player.isPlaying(id));
    // Going on from 0.4 s, this step reaches 0.45 s and the next one 0.55 s, past the end at 0.5
    // s.
    player.update(0.05);
    EXPECT_TRUE(player.exists(id));
    player.update(0.1);
    EXPECT_EQ(log.calls, 1);
}

TEST_F(SilentAudioPlayerTest, LoopingTrackNeverFinishesAndStopNeverCallsBack) {
    SilentAudioPlayer player;
    std::string wav = halfSecondWav();
    AudioId looping = player.play(wav, true, 1);
    AudioId stopped = player.play(wav, false, 1);
    FinishLog log;
    player.setFinishCallback(looping, log.callback());
    player.setFinishCallback(stopped, log.callback());

    player.update(0.3);
    player.stop(stopped);
    EXPECT_FALSE(player.exists(stopped));
    // With the 0.3 s before, this makes 5.3 s, over ten lengths of the file. The stopped track
    // would have ended within that time too, so an empty log speaks for both.
    for (int frame = 0; frame < 50; ++frame) player.update(0.1);
    EXPECT_TRUE(player.isPlaying(looping));
    EXPECT_EQ(log.calls, 0);

    // Unknown ids are ignored.
    player.pause(stopped);
    player.setVolume(12345, 1);
    EXPECT_FALSE(player.isPlaying(stopped));
}

TEST(AudioPlayerTest, DefaultsToSilentAndInstallingNullRestoresIt) {
    EXPECT_NE(dynamic_cast<SilentAudioPlayer*>(&AudioPlayer::instance()), nullptr);
    AudioPlayer::install(nullptr);
    EXPECT_NE(dynamic_cast<SilentAudioPlayer*>(&AudioPlayer::instance()), nullptr);
}

namespace {

// The audio driver SDL is to use while it lives. The dummy one keeps the
// tests silent on machines with speakers and also opens where there is no
// sound hardware at all.
class ScopedAudioDriver {
public:
    explicit ScopedAudioDriver(const char* pszDriver = "dummy") {
        // The value is copied because setenv may invalidate the pointer getenv gave. An empty
        // optional means the variable was not set, and the destructor then removes it instead of
        // leaving an empty value.
        if (const char* value = std::getenv("SDL_AUDIODRIVER")) m_previous = value;
        ::setenv("SDL_AUDIODRIVER", pszDriver, 1);
    }
    ~ScopedAudioDriver() {
        if (m_previous) ::setenv("SDL_AUDIODRIVER", m_previous->c_str(), 1);
        else ::unsetenv("SDL_AUDIODRIVER");
    }

private:
    std::optional<std::string> m_previous;
};

}  // namespace

using MixerAudioPlayerTest = AudioFiles;

// Where ALSA finds no card its library writes a screenful of complaints; the
// console gets at most the player's own line.
TEST_F(MixerAudioPlayerTest, WithoutAnAudioDeviceTheConsoleGetsOneLineAtMost) {
    // Declared before the player, so it is destroyed after it and the driver setting holds for the
    // player's whole life.
    ScopedAudioDriver alsa("alsa");
    // Googletest redirects the stderr descriptor itself, so lines written by C libraries are
    // counted along with the player's.
    testing::internal::CaptureStderr();
    const std::unique_ptr<AudioPlayer> player = MixerAudioPlayer::create();
    const std::string strConsole = testing::internal::GetCapturedStderr();
    EXPECT_LE(std::count(strConsole.begin(), strConsole.end(), '\n'), 1) << strConsole;
}

TEST_F(MixerAudioPlayerTest, PlaysStopsAndReportsTheEndOnTheMainThread) {
    ScopedAudioDriver driver;
    std::unique_ptr<AudioPlayer> player = MixerAudioPlayer::create();
    if (!player) GTEST_SKIP() << "no audio device, not even SDL's dummy one";

    // Played in a loop, so it cannot end by itself before the stop is checked.
    AudioId stopped = player->play(halfSecondWav(), true, 1);
    ASSERT_NE(stopped, kInvalidAudioId);
    EXPECT_TRUE(player->isPlaying(stopped));
    FinishLog log;
    player->setFinishCallback(stopped, log.callback());
    player->stop(stopped);
    EXPECT_FALSE(player->exists(stopped));
    EXPECT_EQ(player->play((m_dir / "missing.wav").string(), false, 1), kInvalidAudioId);

    std::string blip = write("blip.wav", testwav::SilentWav(0.05));
    AudioId ended = player->play(blip, false, 1);
    ASSERT_NE(ended, kInvalidAudioId);
    player->setFinishCallback(ended, log.callback());
    // Waits at most 300 times 10 ms, about 3 s, for a clip of 0.05 s, and leaves at the first
    // callback. The callback is expected out of update, on this thread.
    for (int waited = 0; waited < 300 && log.calls == 0; ++waited) {
        SDL_Delay(10);
        player->update(0.01);
    }
    // Both tracks write to the same log, so one call with the second track's id also shows that
    // the stopped one did not report.
    EXPECT_EQ(log.calls, 1);
    EXPECT_EQ(log.lastId, ended);
    EXPECT_FALSE(player->exists(ended));
}
