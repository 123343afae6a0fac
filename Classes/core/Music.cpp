/*
 * Plays one music track at a time and keeps its id, name and volumes in a single state object that
 * the functions below share. PlayMusic stops the old track, starts the new one and hands it to
 * ApplyVolume, which turns a volume into either a pause or an audible level. SetMusVol sends later
 * changes the same way, while stopping and resetting go through StopCurrent. The player's finish
 * callback writes to the same state.
 */
#include "core/Music.h"

#include <algorithm>
#include <string>

#include "engine/audio/AudioPlayer.h"

using engine::AudioId;
using engine::AudioPlayer;
using engine::kInvalidAudioId;

namespace {

// At or below this a volume counts as silence, so the track is paused rather
// than played inaudibly.
constexpr float kMuteThreshold = 0.05f;

struct AudioState {
    float m_fSfxVolume = 1.0f;
    float m_fMusicVolume = 1.0f;
    std::string m_strMediaPath;
    AudioId m_nMusicId = kInvalidAudioId;
    std::string m_strMusicName;  // the looping track playing, "" when none
    // Stays true while the track is paused; stopping or finishing clears it.
    bool m_bPlaying = false;
};

AudioState s_audio;

bool IsMuted(float fVolume) { return fVolume <= kMuteThreshold; }

// Leaves the track name alone, because PlayMusic has already stored the new one when it calls
// this.
void StopCurrent() {
    if (s_audio.m_nMusicId != kInvalidAudioId) AudioPlayer::instance().stop(s_audio.m_nMusicId);
    s_audio.m_nMusicId = kInvalidAudioId;
    s_audio.m_bPlaying = false;
}

void ApplyVolume(AudioId nId, float fVolume) {
    AudioPlayer& player = AudioPlayer::instance();
    if (IsMuted(fVolume)) {
        player.setVolume(nId, 0.0f);
        player.pause(nId);
    } else {
        player.setVolume(nId, fVolume);
        player.resume(nId);
    }
}

}  // namespace

void SetSfxVol(float fVolume) { s_audio.m_fSfxVolume = fVolume; }

float GetSfxVol() { return s_audio.m_fSfxVolume; }

void SetMusVol(float fVolume) {
    s_audio.m_fMusicVolume = fVolume;
    if (s_audio.m_nMusicId == kInvalidAudioId) return;
    // The stored volume keeps the caller's value: 1.5 reaches the player as 1, yet GetMusVol
    // returns 1.5.
    ApplyVolume(s_audio.m_nMusicId, std::min(fVolume, 1.0f));
}

float GetMusVol() { return s_audio.m_fMusicVolume; }

void SetMediaPath(const char* pszDirectory) {
    s_audio.m_strMediaPath = std::string(pszDirectory ? pszDirectory : "") + "/";
}

void PlayMusic(const char* pszName, bool bLoop, bool bUseMediaPath, bool /*bExtraFlag*/) {
    const std::string strName = pszName ? pszName : "";
    if (strName == s_audio.m_strMusicName) return;  // the looping track is already on
    // A one-shot track stores no name, so asking for it again restarts it.
    s_audio.m_strMusicName = bLoop ? strName : "";
    StopCurrent();

    const std::string strFile = bUseMediaPath ? s_audio.m_strMediaPath + strName : strName;
    AudioPlayer& player = AudioPlayer::instance();
    const AudioId nId = player.play(strFile, bLoop, 1.0f);
    if (nId == kInvalidAudioId) {
        // Nothing plays, so no name may claim otherwise (a later call retries).
        s_audio.m_strMusicName.clear();
        return;
    }
    s_audio.m_nMusicId = nId;
    player.setFinishCallback(nId, [](AudioId nFinished, const std::string&) {
        // A report about a replaced track carries another id and must not mark the new one as
        // stopped.
        if (nFinished == s_audio.m_nMusicId) s_audio.m_bPlaying = false;
    });
    s_audio.m_bPlaying = true;
    ApplyVolume(nId, bUseMediaPath ? s_audio.m_fMusicVolume : 1.0f);
}

void StopMusic() {
    s_audio.m_strMusicName.clear();
    StopCurrent();
}

void PauseMusic() {
    if (s_audio.m_nMusicId != kInvalidAudioId) AudioPlayer::instance().pause(s_audio.m_nMusicId);
}

void ResumeMusic() {
    if (IsMuted(s_audio.m_fMusicVolume)) return;
    if (s_audio.m_nMusicId != kInvalidAudioId) AudioPlayer::instance().resume(s_audio.m_nMusicId);
}

bool IsPlayingMusic() { return s_audio.m_bPlaying; }

int GetMusicId() { return s_audio.m_nMusicId; }

void ResetMusicState() {
    // Stopped first, since the assignment below forgets the id needed to stop it.
    StopCurrent();
    s_audio = AudioState();
}
