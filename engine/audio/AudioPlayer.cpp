#include "engine/audio/AudioPlayer.h"

#include <utility>

#include "engine/audio/silent/SilentAudioPlayer.h"

namespace engine {
namespace {

// Created on first use so that sound calls made before the backend starts,
// or in tests that never start one, simply go to the silent player.
std::unique_ptr<AudioPlayer>& installedPlayer() {
    static std::unique_ptr<AudioPlayer> player;
    return player;
}

}  // namespace

AudioPlayer& AudioPlayer::instance() {
    std::unique_ptr<AudioPlayer>& player = installedPlayer();
    if (!player) player = std::make_unique<SilentAudioPlayer>();
    return *player;
}

void AudioPlayer::install(std::unique_ptr<AudioPlayer> player) {
    if (!player) player = std::make_unique<SilentAudioPlayer>();
    // The old player goes only after the new one is in place, so its
    // destructor never sees instance() without a player.
    std::swap(installedPlayer(), player);
}

}  // namespace engine
