// Volumes and the one music track, over the engine's audio player. Start-up
// sets the volumes from the settings; the roll-call screen plays and stops its
// warning track; going to the background pauses the music.
#pragma once

void SetSfxVol(float fVolume);
float GetSfxVol();
// With music loaded: a muted volume pauses it, any other sets its volume
// (at most 1) and resumes it.
void SetMusVol(float fVolume);
float GetMusVol();
// Music names played with the media path are looked up below this directory.
void SetMediaPath(const char* pszDirectory);

// Starts a track; a looping track that is already playing goes on undisturbed.
// bExtraFlag has no effect.
void PlayMusic(const char* pszName, bool bLoop, bool bUseMediaPath, bool bExtraFlag);
void StopMusic();
void PauseMusic();
// Does nothing while the music volume is muted.
void ResumeMusic();
bool IsPlayingMusic();
// The audio player's id of the current music, -1 when none.
int GetMusicId();

// Back to the state at process start (tests); stops the track.
void ResetMusicState();
