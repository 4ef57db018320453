// The sound box: sounds on the mixer's channels and looping music (boom_box.h).
#include "audio/boom_box.h"

#include <algorithm>
#include <cstdint>

#include "base/log.h"

#include <cstdio>
#include <cstdlib>

namespace {

std::string pointer_text(const void* pointer) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", pointer);
    return text;
}

} // namespace

CSound::~CSound() {
    if (chunk)
        Mix_FreeChunk(chunk);
}

int CSound::play(int on) {
    if (!chunk)
        return -1;
    int channel = Mix_PlayChannelTimed(on, chunk, 0, -1);
    if (channel < 0) {
        game::log_line(SDL_GetError());
        game::log_line("Error: failed to play sound");
        return -1;
    }
    return channel;
}

CMusic::~CMusic() {
    if (music)
        Mix_FreeMusic(music); // also stops it
    if (stream)
        SDL_RWclose(stream);
}

int CMusic::play() {
    if (!music)
        return -1;
    int result = Mix_PlayMusic(music, -1);
    if (result < 0) {
        game::log_line(SDL_GetError());
        game::log_line("Error: failed to play music");
    }
    return result;
}

CBoomBox::CBoomBox(bool silent, int sound_percent, int music_percent) : silent(silent) {
    // The box still counts as disabled here, so this only stores the clamped percentages; the call
    // at the end applies them once the mixer is open and its channels exist.
    set_volumes(sound_percent, music_percent);
    // Must come before SDL_InitSubSystem, which reads the variable when it picks a driver.
    if (silent)
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
        game::log_line(SDL_GetError());
        game::log_line("Error: failed SDL_INIT_AUDIO");
        return;
    }
    if (Mix_OpenAudio(RATE, AUDIO_S16LSB, 2, BUFFER_FRAMES) < 0) {
        game::log_line(SDL_GetError());
        game::log_line("Error: failed Mix_OpenAudio");
        return;
    }
    // SDL_mixer's own 8 channels run out in a busy fight.
    channels.resize(static_cast<size_t>(Mix_AllocateChannels(CHANNELS)));
    started.resize(channels.size());
    disabled = false;
    set_volumes(sound_volume, music_volume);
}

CBoomBox::~CBoomBox() {
    if (disabled)
        return;
    // Everything that needs the mixer goes before Mix_CloseAudio. Left to the members' own
    // destruction, the music and the chunks would be freed after this body, with the mixer already
    // closed.
    music.reset();
    Mix_HaltChannel(-1);
    if (Mix_Playing(-1) != 0) {
        game::log_line("Panic: failed to halt all channels");
        std::abort();
    }
    sounds.clear();
    channels.clear();
    Mix_CloseAudio();
}

unsigned CBoomBox::store(std::shared_ptr<CSound> sound) {
    for (size_t slot = 0; slot < sounds.size(); ++slot) {
        if (!sounds[slot]) {
            sounds[slot] = std::move(sound);
            return static_cast<unsigned>(slot);
        }
    }
    sounds.push_back(std::move(sound));
    return static_cast<unsigned>(sounds.size() - 1);
}

unsigned CBoomBox::create_sound(SDL_RWops* stream) {
    if (disabled)
        return 0;
    SDL_SetError("");
    Mix_Chunk* chunk = stream ? Mix_LoadWAV_RW(stream, 0) : nullptr;
    if (!chunk) {
        game::log_line(SDL_GetError());
        game::log_line("Error: failed to load sound from SDL_RWops " + pointer_text(stream));
    }
    // A failed load still takes a slot, with a null chunk: the caller gets an identifier that
    // plays nothing and holds its slot until it is destroyed.
    return store(std::make_shared<CSound>(chunk));
}

std::size_t CBoomBox::loaded() const {
    std::size_t count = 0;
    for (const auto& sound : sounds)
        count += sound ? 1 : 0;
    return count;
}

std::size_t CBoomBox::loaded_bytes() const {
    std::size_t bytes = 0;
    for (const auto& sound : sounds)
        if (sound && sound->chunk)
            bytes += sound->chunk->alen;
    return bytes;
}

void CBoomBox::clear() {
    if (disabled)
        return;
    music.reset();
    Mix_HaltChannel(-1);
    sounds.clear();
    // Channels hold shares of their own, so without this the chunks would outlive the clear. The
    // vector keeps its size, which play_sound checks channel numbers against.
    for (auto& channel : channels)
        channel.reset();
}

void CBoomBox::destroy_sound(unsigned id) {
    if (disabled || id >= sounds.size())
        return;
    // Drops the table's share only. A channel's share lasts until another sound starts on that
    // channel or the box is cleared, even after playback ends.
    sounds[id].reset();
}

bool CBoomBox::play_sound(unsigned id) {
    if (disabled || id >= sounds.size())
        return true;
    std::shared_ptr<CSound> sound = sounds[id];
    if (!sound || silent || muted)
        return true;
    if (!sound->chunk)
        return true; // its load failed and was reported then
    // The copies of this sound still playing: the newest start, and the
    // channel of the oldest.
    const Uint32 now = clock();
    int copies = 0, oldest = -1;
    Uint32 newest_age = UINT32_MAX;
    for (size_t c = 0; c < channels.size(); ++c) {
        // An entry in channels outlives its playback, hence the question to the mixer. Sounds are
        // compared by object, so a new sound under a reused identifier does not count the old
        // one's copies.
        if (channels[c] != sound || Mix_Playing(static_cast<int>(c)) == 0)
            continue;
        ++copies;
        // Unsigned subtraction stays right when the millisecond clock wraps: started at 4294967290
        // and asked at 10, the age is 16.
        const Uint32 age = now - started[c];
        newest_age = std::min(newest_age, age);
        if (oldest < 0 || age > now - started[static_cast<size_t>(oldest)])
            oldest = static_cast<int>(c);
    }
    // With no copy playing, newest_age is still UINT32_MAX and passes. A copy started at 100
    // blocks a request at 130 (age 30) but not one at 146 (age 46).
    if (newest_age < BUFFER_MS)
        return true;
    int channel = sound->play(copies >= COPIES ? oldest : -1);
    if (channel < 0)
        return false;
    if (static_cast<size_t>(channel) >= channels.size()) {
        game::log_line("Panic: unexpected channel number " + std::to_string(channel));
        std::abort();
    }
    // Replaced only after the new sound has started: this may drop the last share of a destroyed
    // sound and free its chunk, which the channel no longer uses by then.
    channels[static_cast<size_t>(channel)] = std::move(sound);
    started[static_cast<size_t>(channel)] = now;
    return true;
}

int CBoomBox::play_music(SDL_RWops* stream) {
    if (disabled) {
        // Nobody else will close a stream handed over to a disabled box.
        if (stream)
            SDL_RWclose(stream);
        return 1;
    }
    SDL_SetError("");
    Mix_Music* loaded = stream ? Mix_LoadMUS_RW(stream) : nullptr;
    if (!loaded) {
        game::log_line(SDL_GetError());
        game::log_line("Error: failed to load music from SDL_RWops " + pointer_text(stream));
    }
    // The old music is freed here, which stops it, even if the new one did
    // not load.
    music = std::make_shared<CMusic>(loaded, stream);
    if (silent)
        return loaded ? 0 : -1;
    return music->play();
}

void CBoomBox::set_volumes(int sound_percent, int music_percent) {
    sound_volume = std::clamp(sound_percent, 0, 100);
    music_volume = std::clamp(music_percent, 0, 100);
    if (disabled)
        return;
    // Multiplying first keeps the fraction until the division: with SDL_mixer's maximum of 128, 50
    // percent gives 64 and 33 gives 42.
    Mix_Volume(-1, sound_volume * MIX_MAX_VOLUME / 100);
    Mix_VolumeMusic(music_volume * MIX_MAX_VOLUME / 100);
}
