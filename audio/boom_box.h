// The sound box: SDL_mixer set-up, a table of sound effects addressed by
// small identifiers (lowest free slot first), playing them on free mixing
// channels, and one piece of looping music at a time. If audio cannot come
// up the box stays disabled and every operation does nothing.
//
// Sounds are shared: a channel keeps the sound last started on it alive, so
// a sound destroyed while it plays finishes playing.
//
// A game asks for the same effect many times a second (a graze a frame, a
// dozen enemies firing at once, four frames a pass in a fast replay), so
// each effect starts at most once per mixing buffer (starts within one
// buffer begin on the same sample and are heard as one) and plays as at
// most COPIES copies at once: one more restarts its oldest copy. With
// CHANNELS mixing channels a data set of up to CHANNELS / COPIES effects
// never runs out of channels, however often it asks.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>
#include <memory>
#include <string>
#include <vector>

class CSound {
  public:
    explicit CSound(Mix_Chunk* chunk) : chunk(chunk) {}
    ~CSound();
    CSound(const CSound&) = delete;
    CSound& operator=(const CSound&) = delete;
    // The channel it plays on (channel, or the first free one for -1), or -1.
    int play(int channel = -1);

    Mix_Chunk* chunk;
};

class CMusic {
  public:
    // Takes the stream over: SDL_mixer reads it while the music plays, so it
    // is closed only after the music has been freed.
    CMusic(Mix_Music* music, SDL_RWops* stream) : music(music), stream(stream) {}
    ~CMusic();
    CMusic(const CMusic&) = delete;
    CMusic& operator=(const CMusic&) = delete;
    // 0 when the music started, -1 otherwise.
    int play();

    Mix_Music* music;
    SDL_RWops* stream;
};

class CBoomBox {
  public:
    // Sounds that may be loaded at once, and the bytes their samples may
    // hold together: far more than a game plays, so that a script loading
    // sounds in a loop is refused before it takes the machine's memory.
    static constexpr std::size_t LIMIT = 1000;
    static constexpr std::size_t BYTES_LIMIT = std::size_t{256} << 20;
    static constexpr int CHANNELS = 32;
    static constexpr int COPIES = 4;
    static constexpr int RATE = 22050;         // sample frames a second
    static constexpr int BUFFER_FRAMES = 1024; // sample frames mixed at a time
    static constexpr Uint32 BUFFER_MS = BUFFER_FRAMES * 1000 / RATE; // 46

    // A silent box (headless runs) opens SDL's dummy audio driver instead of
    // a device, so sounds and music load and fail exactly as with a device,
    // and plays nothing: what plays cannot change the world anyway. The
    // volumes are in percent, as set_volumes takes them.
    explicit CBoomBox(bool silent = false, int sound_percent = 100, int music_percent = 100);
    ~CBoomBox();
    CBoomBox(const CBoomBox&) = delete;
    CBoomBox& operator=(const CBoomBox&) = delete;

    // Reads the whole sound from the stream (the caller closes it). The
    // caller keeps within the limits (sound_create refuses past them).
    unsigned create_sound(SDL_RWops* stream);
    // The sounds loaded and the bytes of their samples.
    std::size_t loaded() const;
    std::size_t loaded_bytes() const;
    void destroy_sound(unsigned id);
    // False when a loaded sound could not be played (every channel busy):
    // the mixer has said why. A sound started within BUFFER_MS of its last
    // start is not started again (true: it is playing).
    bool play_sound(unsigned id);
    // Where play_sound reads the time in milliseconds (SDL_GetTicks); tests
    // set a clock of their own.
    void set_clock(Uint32 (*now)()) { clock = now; }
    // While muted, sounds are not played (the music goes on): steps played
    // unseen, faster than real time, would only be noise.
    void set_muted(bool on) { muted = on; }
    // Takes the stream over; replaces and stops the current music even when
    // the new one fails to load. 0 when the new music started (or, for a
    // silent box, loaded).
    int play_music(SDL_RWops* stream);

    // Stops everything and forgets every sound and the music (a restart
    // loads them anew); identifiers start again at 0.
    void clear();

    // Volumes in percent (0 to 100) of the sounds and of the music, from now
    // on; music started later keeps the music's.
    void set_volumes(int sound_percent, int music_percent);
    int get_sound_volume() const { return sound_volume; }

    bool is_disabled() const { return disabled; }
    size_t sound_slots() const { return sounds.size(); }
    size_t channel_count() const { return channels.size(); }
    const std::shared_ptr<CSound>& sound(unsigned id) const { return sounds[id]; }
    const std::shared_ptr<CMusic>& current_music() const { return music; }

  private:
    unsigned store(std::shared_ptr<CSound> sound);
    int sound_volume = 100;
    int music_volume = 100;

    std::vector<std::shared_ptr<CSound>> sounds;
    std::vector<std::shared_ptr<CSound>> channels;
    std::vector<Uint32> started; // when each channel's sound was started
    Uint32 (*clock)() = SDL_GetTicks;
    std::shared_ptr<CMusic> music;
    bool disabled = true;
    bool silent = false;
    bool muted = false;
};
