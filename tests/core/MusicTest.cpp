// The music wrappers over the engine's silent audio player, whose tracks keep
// time as the test advances it.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/AudioPlayer.h"
#include "core/CoreTestSupport.h"
#include "support/TestWav.h"

namespace coretest {
namespace {

using engine::AudioPlayer;
using engine::kInvalidAudioId;

// Plays short silent tracks through the music functions and checks them against the audio player
// that really holds the tracks. Each test gets a fresh player and two half-second WAV files. The
// functions keep their volumes, current id and playing flag outside the fixture, so the tests read
// that state back and also ask the player about the same id. A track's end comes from advancing
// the player by hand, which keeps the timing exact.
class MusicTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        AudioPlayer::install(nullptr);  // a fresh silent player
        fs::create_directories(m_strDir + "media");
        WriteText(m_strDir + "media/wraning.wav", testwav::SilentWav(0.5));
        WriteText(m_strDir + "media/tick.wav", testwav::SilentWav(0.5));
        // Passed without a trailing separator, so playing by bare file name already depends on the
        // join being right.
        SetMediaPath((m_strDir + "media").c_str());
    }
    void TearDown() override {
        // This state outlives the fixture and would leak into the next test. It is cleared while
        // the player that issued the current id is still installed.
        ResetMusicState();
        AudioPlayer::install(nullptr);
        CoreTest::TearDown();
    }
    // Asks for the instance on each call, because install() replaces the player and a stored
    // reference could go stale.
    static AudioPlayer& Player() { return AudioPlayer::instance(); }
};

TEST_F(MusicTest, VolumesStartFullAndAreKept) {
    ResetMusicState();
    EXPECT_FLOAT_EQ(GetSfxVol(), 1.0f);
    EXPECT_FLOAT_EQ(GetMusVol(), 1.0f);
    EXPECT_EQ(GetMusicId(), kInvalidAudioId);
    EXPECT_FALSE(IsPlayingMusic());
    SetSfxVol(0.0f);
    SetMusVol(0.25f);
    EXPECT_FLOAT_EQ(GetSfxVol(), 0.0f);
    EXPECT_FLOAT_EQ(GetMusVol(), 0.25f);
}

TEST_F(MusicTest, TheLoopingTrackAlreadyPlayingIsNotRestarted) {
    PlayMusic("wraning.wav", true, true, true);
    const int nId = GetMusicId();
    ASSERT_NE(nId, kInvalidAudioId);
    EXPECT_TRUE(IsPlayingMusic());
    EXPECT_TRUE(Player().isPlaying(nId));
    // Same name and loop flag, but a different last argument: the track is still left alone. A
    // restart would show as a new id.
    PlayMusic("wraning.wav", true, true, false);
    EXPECT_EQ(GetMusicId(), nId);
    EXPECT_TRUE(Player().isPlaying(nId));

    StopMusic();
    EXPECT_FALSE(IsPlayingMusic());
    EXPECT_FALSE(Player().exists(nId));
    PlayMusic("wraning.wav", true, true, true);
    // StopMusic forgets the looping track, so the same name now loads it afresh under another id.
    EXPECT_NE(GetMusicId(), nId);
    EXPECT_NE(GetMusicId(), kInvalidAudioId);
    EXPECT_TRUE(IsPlayingMusic());
}

TEST_F(MusicTest, AnotherTrackReplacesTheCurrentOne) {
    PlayMusic("wraning.wav", true, true, true);
    const int nFirst = GetMusicId();
    PlayMusic("tick.wav", true, true, true);
    // The replaced track is gone from the player, not merely paused.
    EXPECT_FALSE(Player().exists(nFirst));
    EXPECT_TRUE(Player().isPlaying(GetMusicId()));
}

TEST_F(MusicTest, ATrackThatDoesNotLoopEndsAndCanBePlayedAgain) {
    PlayMusic("tick.wav", false, true, true);
    const int nId = GetMusicId();
    EXPECT_TRUE(IsPlayingMusic());
    Player().update(0.3);
    EXPECT_TRUE(IsPlayingMusic());
    // The file lasts 0.5 s: at 0.3 s it still runs, at 0.6 s it is over and the flag drops without
    // a StopMusic call.
    Player().update(0.3);
    EXPECT_FALSE(IsPlayingMusic());
    PlayMusic("tick.wav", false, true, true);  // not remembered as the looping track
    EXPECT_NE(GetMusicId(), nId);
    EXPECT_TRUE(IsPlayingMusic());
}

TEST_F(MusicTest, TheEndOfAnEarlierTrackDoesNotClearThePlayingFlag) {
    PlayMusic("tick.wav", false, true, true);
    const int nOld = GetMusicId();
    PlayMusic("wraning.wav", true, true, true);
    ASSERT_NE(GetMusicId(), nOld);
    // One second is well past the 0.5 s of the replaced track. Its end must not touch the flag,
    // which now belongs to the looping track.
    Player().update(1.0);
    EXPECT_TRUE(IsPlayingMusic());
}

TEST_F(MusicTest, AMutedMusicVolumeStartsTheTrackPausedAtZero) {
    // 0.05 itself still counts as muted, while 0.06 in the next test plays.
    SetMusVol(0.05f);
    PlayMusic("wraning.wav", true, true, true);
    const int nId = GetMusicId();
    ASSERT_NE(nId, kInvalidAudioId);
    EXPECT_TRUE(IsPlayingMusic());  // started, only silent
    EXPECT_FALSE(Player().isPlaying(nId));
    EXPECT_FLOAT_EQ(Player().volume(nId), 0.0f);
    // Resuming must not start a muted track; only a higher volume does.
    ResumeMusic();
    EXPECT_FALSE(Player().isPlaying(nId));
}

TEST_F(MusicTest, JustAboveTheThresholdPlaysAtThatVolume) {
    SetMusVol(0.06f);
    PlayMusic("wraning.wav", true, true, true);
    EXPECT_TRUE(Player().isPlaying(GetMusicId()));
    EXPECT_FLOAT_EQ(Player().volume(GetMusicId()), 0.06f);
}

TEST_F(MusicTest, WithoutTheMediaPathTheTrackPlaysAtFullVolume) {
    SetMusVol(0.0f);
    // With the third argument false the name is taken as a full path and the music volume is not
    // applied: 0 is set, yet the track plays at 1.
    PlayMusic((m_strDir + "media/tick.wav").c_str(), true, false, true);
    ASSERT_NE(GetMusicId(), kInvalidAudioId);
    EXPECT_TRUE(Player().isPlaying(GetMusicId()));
    EXPECT_FLOAT_EQ(Player().volume(GetMusicId()), 1.0f);
}

TEST_F(MusicTest, ChangingTheMusicVolumePausesOrResumesTheTrack) {
    PlayMusic("wraning.wav", true, true, true);
    const int nId = GetMusicId();
    SetMusVol(0.0f);
    EXPECT_FALSE(Player().isPlaying(nId));
    // The muted track kept its id, so raising the volume resumes that same track. 3.0 reaches the
    // player as 1.0, the top of the range.
    SetMusVol(3.0f);
    EXPECT_TRUE(Player().isPlaying(nId));
    EXPECT_FLOAT_EQ(Player().volume(nId), 1.0f);
    SetMusVol(0.5f);
    EXPECT_FLOAT_EQ(Player().volume(nId), 0.5f);
}

TEST_F(MusicTest, PauseAndResumeFollowTheBackground) {
    PlayMusic("wraning.wav", true, true, true);
    const int nId = GetMusicId();
    PauseMusic();
    EXPECT_FALSE(Player().isPlaying(nId));
    ResumeMusic();
    EXPECT_TRUE(Player().isPlaying(nId));
    StopMusic();
    PauseMusic();  // nothing loaded: nothing to do
    ResumeMusic();
    EXPECT_EQ(GetMusicId(), kInvalidAudioId);
}

TEST_F(MusicTest, AFileThePlayerCannotStartLeavesNoMusic) {
    // A failed start must not be remembered as the looping track, or the second call below would
    // be skipped as already playing.
    PlayMusic("absent.wav", true, true, true);
    EXPECT_FALSE(IsPlayingMusic());
    EXPECT_EQ(GetMusicId(), kInvalidAudioId);
    // Once the file is there, the same call starts it.
    WriteText(m_strDir + "media/absent.wav", testwav::SilentWav(0.5));
    PlayMusic("absent.wav", true, true, true);
    EXPECT_TRUE(IsPlayingMusic());
}

TEST_F(MusicTest, TheMediaPathGetsItsSeparator) {
    // Replaces the absolute path from SetUp. Joined without a separator the name would become
    // mediatick.wav and nothing would load.
    SetMediaPath("media");
    PlayMusic("tick.wav", true, true, true);  // found as media/tick.wav below the resource root
    EXPECT_NE(GetMusicId(), kInvalidAudioId);
}

}  // namespace
}  // namespace coretest
