#include "engine/audio/sdl/MixerAudioPlayer.h"

#include <alsa/asoundlib.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <utility>

#include "engine/base/Log.h"
#include "engine/fs/FileUtils.h"

namespace engine {
namespace {

constexpr int kFrequency = 44100;
constexpr int kOutputChannels = 2;
constexpr int kSamplesPerBuffer = 1024;  // ~23 ms: short enough for taps to feel immediate
// Starting size; freeChannel() doubles it when all are taken.
constexpr int kInitialChannels = 16;

// Mix_ChannelFinished takes no user pointer, so the callback finds the player
// here. Set before the callback is registered and cleared after it is removed.
std::atomic<MixerAudioPlayer*> g_activePlayer{nullptr};

struct RWopsCloser {
    void operator()(SDL_RWops* stream) const { SDL_RWclose(stream); }
};
using RWopsPtr = std::unique_ptr<SDL_RWops, RWopsCloser>;

// The stream reads the caller's bytes in place, so they must outlive it. Empty data, or more than
// an int can count, gives null, which loadChunk() reports as a failed decode.
RWopsPtr memoryStream(const Bytes& bytes) {
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX)) return nullptr;
    return RWopsPtr(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())));
}

float clampVolume(float volume) {
    if (!(volume > 0)) return 0;  // also NaN
    return volume < 1 ? volume : 1;
}

// ALSA's library writes each failure of its configuration to the console,
// a screenful on a machine without a sound card; the player's own line says
// what matters.
void quietAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Expects a clamped level, because Mix_Volume treats a negative value as a query. With SDL_mixer's
// maximum of 128, 0.5 becomes 64 and 0.3 becomes 38.
int mixerVolume(float volume) { return static_cast<int>(std::lround(volume * MIX_MAX_VOLUME)); }

// Undoes the steps of create() in reverse order. Chunks must be freed before this, while the mixer
// is still open.
void closeDevice() {
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace

std::unique_ptr<AudioPlayer> MixerAudioPlayer::create() {
    if (g_activePlayer.load()) {
        logWarning("audio: the mixer is already in use by another player");
        return nullptr;
    }
    snd_lib_error_set_handler(quietAlsaError);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        logWarning(std::string("audio: no audio subsystem: ") + SDL_GetError());
        return nullptr;
    }
    // A decoder that fails to load here shows up later as files that do not play.
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
    if (Mix_OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, kOutputChannels, kSamplesPerBuffer) != 0) {
        logWarning(std::string("audio: cannot open the audio device: ") + Mix_GetError());
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    auto player = std::make_unique<MixerAudioPlayer>(Key{});
    player->m_channels.resize(static_cast<size_t>(std::max(0, Mix_AllocateChannels(kInitialChannels))));
    g_activePlayer.store(player.get());
    Mix_ChannelFinished(&MixerAudioPlayer::onChannelFinished);
    return player;
}

MixerAudioPlayer::~MixerAudioPlayer() {
    // Unregistering takes the mixer's lock, so no report is under way after it
    // and the queue may go.
    Mix_ChannelFinished(nullptr);
    // The mixer must stop reading the chunks before the tables below release them.
    Mix_HaltChannel(-1);
    m_tracks.clear();
    m_ended.clear();
    m_chunks.clear();
    closeDevice();
    // Cleared last, so create() refuses a second player until the device is closed.
    g_activePlayer.store(nullptr);
}

// Mix_HaltChannel can run this on the calling thread, so nobody may hold m_endedChannelsMutex
// while halting: locking it twice would deadlock. It just queues the number, as SDL_mixer
// functions must not be called from this callback.
void MixerAudioPlayer::onChannelFinished(int channel) {
    MixerAudioPlayer* player = g_activePlayer.load();
    if (!player) return;
    std::lock_guard<std::mutex> lock(player->m_endedChannelsMutex);
    player->m_endedChannels.push_back(channel);
}

AudioId MixerAudioPlayer::play(const std::string& fileName, bool loop, float volume) {
    ChunkPtr chunk = loadChunk(fileName);
    if (!chunk) return kInvalidAudioId;
    int channel = freeChannel();
    if (channel < 0) {
        logWarningOnce("audio-channels", "audio: no mixer channel left to play " + fileName);
        return kInvalidAudioId;
    }
    float level = clampVolume(volume);
    // Set before the start, so the first samples do not sound at the level left by the channel's
    // previous track.
    Mix_Volume(channel, mixerVolume(level));
    // The mixer counts extra repeats: -1 repeats forever, 0 plays once. If the start fails, the
    // channel was never marked taken and stays available.
    if (Mix_PlayChannel(channel, chunk.get(), loop ? -1 : 0) < 0) {
        logWarningOnce("audio-play:" + fileName, "audio: cannot play " + fileName + ": " + Mix_GetError());
        return kInvalidAudioId;
    }
    // Even if the sound already ended, its report waits in the queue until
    // the next collection, which finds the channel taken by this track.
    AudioId id = m_nextId++;
    m_channels[static_cast<size_t>(channel)] = Channel{true, id};
    Track track;
    track.fileName = fileName;
    track.chunk = std::move(chunk);
    track.channel = channel;
    track.volume = level;
    m_tracks.emplace(id, std::move(track));
    return id;
}

MixerAudioPlayer::ChunkPtr MixerAudioPlayer::loadChunk(const std::string& fileName) {
    const FileUtils& files = FileUtils::instance();
    std::string key = files.resolvedKey(fileName);
    if (auto cached = m_chunks.find(key); !key.empty() && cached != m_chunks.end()) {
        // The cache holds weak references, so a file whose last track is gone fails to lock and is
        // decoded again.
        if (ChunkPtr chunk = cached->second.lock()) return chunk;
    }
    std::optional<Bytes> bytes = files.getDataFromFile(fileName);
    if (!bytes) {
        logWarningOnce("audio-missing:" + fileName, "sound file not found: " + fileName);
        return nullptr;
    }
    // The chunk holds its own decoded copy, so the stream may close right away.
    RWopsPtr stream = memoryStream(*bytes);
    Mix_Chunk* decoded = stream ? Mix_LoadWAV_RW(stream.get(), 0) : nullptr;
    if (!decoded) {
        logWarningOnce("audio-decode:" + fileName, "cannot decode " + fileName + ": " + Mix_GetError());
        return nullptr;
    }
    ChunkPtr chunk(decoded, [](Mix_Chunk* c) { Mix_FreeChunk(c); });
    if (!key.empty()) {
        // Dropping dead entries before adding one keeps the map from growing with every file ever
        // played.
        for (auto it = m_chunks.begin(); it != m_chunks.end();) {
            it = it->second.expired() ? m_chunks.erase(it) : std::next(it);
        }
        m_chunks[key] = chunk;
    }
    return chunk;
}

// Collects ended channels first so that they can be reused before more are requested. With all 16
// taken it asks for 32 and returns 16, the first new index; -1 means the mixer granted no more.
int MixerAudioPlayer::freeChannel() {
    collectEndedChannels();
    for (size_t i = 0; i < m_channels.size(); ++i) {
        if (!m_channels[i].taken) return static_cast<int>(i);
    }
    size_t before = m_channels.size();
    int wanted = static_cast<int>(std::max<size_t>(kInitialChannels, before * 2));
    int allocated = Mix_AllocateChannels(wanted);
    if (allocated <= static_cast<int>(before)) return -1;
    m_channels.resize(static_cast<size_t>(allocated));
    return static_cast<int>(before);
}

// Runs no callbacks itself, so play() and stop() can call it without re-entering game code. The
// lock covers just the swap, which keeps the audio thread's wait short.
void MixerAudioPlayer::collectEndedChannels() {
    std::vector<int> channels;
    {
        std::lock_guard<std::mutex> lock(m_endedChannelsMutex);
        channels.swap(m_endedChannels);
    }
    for (int channel : channels) {
        if (channel < 0 || static_cast<size_t>(channel) >= m_channels.size()) continue;
        Channel& slot = m_channels[static_cast<size_t>(channel)];
        AudioId id = slot.track;
        slot = Channel{};
        auto it = m_tracks.find(id);
        if (it == m_tracks.end()) continue;  // stopped: its end only frees the channel
        Track& track = it->second;
        // Name and callback are moved out because the track is erased next, perhaps long before
        // update() delivers them.
        m_ended.push_back(Ended{id, std::move(track.fileName), std::move(track.onFinish)});
        m_tracks.erase(it);  // the mixer is done with the chunk
    }
}

void MixerAudioPlayer::update(double) {
    collectEndedChannels();
    // Callbacks may start or stop sounds, which touches m_ended again.
    std::vector<Ended> ended;
    // An end collected while these callbacks run lands in the emptied m_ended and waits for the
    // next update().
    ended.swap(m_ended);
    for (Ended& end : ended) {
        if (end.onFinish) end.onFinish(end.id, end.fileName);
    }
}

// Ignored for an unknown id, which includes a track whose end has already been collected.
void MixerAudioPlayer::setFinishCallback(AudioId id, FinishCallback callback) {
    if (Track* track = find(id)) track->onFinish = std::move(callback);
}

void MixerAudioPlayer::pause(AudioId id) {
    if (Track* track = find(id)) {
        Mix_Pause(track->channel);
        track->state = State::Paused;
    }
}

void MixerAudioPlayer::resume(AudioId id) {
    if (Track* track = find(id)) {
        Mix_Resume(track->channel);
        track->state = State::Playing;
    }
}

void MixerAudioPlayer::stop(AudioId id) {
    // A track that has already ended by itself keeps its callback.
    collectEndedChannels();
    auto it = m_tracks.find(id);
    if (it == m_tracks.end()) return;
    int channel = it->second.channel;
    // The slot stays taken until the report queued by the halt is collected. If track 7 is stopped
    // on channel 3, slot 3 keeps an invalid id, and the next collection frees it without a
    // callback.
    m_channels[static_cast<size_t>(channel)].track = kInvalidAudioId;
    Mix_HaltChannel(channel);
    m_tracks.erase(it);  // only now: the channel no longer reads the chunk
}

void MixerAudioPlayer::stopAll() {
    // Tracks that ended by themselves move to m_ended, which is not cleared here, so update()
    // still delivers their callbacks.
    collectEndedChannels();
    for (Channel& slot : m_channels) slot.track = kInvalidAudioId;
    Mix_HaltChannel(-1);
    m_tracks.clear();
}

void MixerAudioPlayer::setVolume(AudioId id, float volume) {
    if (Track* track = find(id)) {
        // The exact level is kept for volume(); the mixer gets the rounded step.
        track->volume = clampVolume(volume);
        Mix_Volume(track->channel, mixerVolume(track->volume));
    }
}

float MixerAudioPlayer::volume(AudioId id) const {
    const Track* track = find(id);
    return track ? track->volume : 0.0f;
}

bool MixerAudioPlayer::isPlaying(AudioId id) const {
    const Track* track = find(id);
    return track && track->state == State::Playing;
}

bool MixerAudioPlayer::exists(AudioId id) const { return find(id) != nullptr; }

// The pointer is good until the track is erased, so do not keep it across collectEndedChannels()
// or a stop.
MixerAudioPlayer::Track* MixerAudioPlayer::find(AudioId id) {
    auto it = m_tracks.find(id);
    return it == m_tracks.end() ? nullptr : &it->second;
}

const MixerAudioPlayer::Track* MixerAudioPlayer::find(AudioId id) const {
    auto it = m_tracks.find(id);
    return it == m_tracks.end() ? nullptr : &it->second;
}

}  // namespace engine
