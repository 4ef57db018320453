// sound_create, sound_destroy, sound_play and music_play. File names get
// the data directory put in front and are opened through the archive-backed
// streams.
#include "audio/boom_box.h"
#include "base/log.h"
#include "base/shown_text.h"
#include "bind/bind.h"
#include "resources/data_stream.h"
#include "script/script.h"

#include <string>

namespace bind {

namespace {

SDL_RWops* open_data_file(const char* name) {
    return open_data_stream(data_path(name).c_str(), "r");
}

// With --debug, a sound or music that did not load is named: the sound
// box's own lines only show the stream.
void tell_failed_load(CCall& call, const char* name, bool opened) {
    if (!debugging(call.state))
        return;
    tell(call.state,
         place(call.state) + call.function.name + ": " + shown_name(data_path(name)) +
             (opened ? " could not be loaded" : " is neither in vexal/ nor in vexal.dat"));
}

void sound_create(CCall& call) {
    CBoomBox& sound = *call.bound.sound;
    if (sound.loaded() >= CBoomBox::LIMIT)
        throw CScriptError("sound_create: " + std::to_string(CBoomBox::LIMIT) +
                           " sounds are loaded already, the most there may be (sound_destroy "
                           "frees one)");
    if (sound.loaded_bytes() >= CBoomBox::BYTES_LIMIT)
        throw CScriptError("sound_create: the sounds loaded hold " +
                           std::to_string(CBoomBox::BYTES_LIMIT >> 20) +
                           " MiB of samples already, the most there may be");
    SDL_RWops* stream = open_data_file(call.text(0));
    const unsigned id = sound.create_sound(stream);
    if (stream)
        SDL_RWclose(stream); // the sound box has read the whole sound
    if (!sound.is_disabled() && !sound.sound(id)->chunk)
        tell_failed_load(call, call.text(0), stream != nullptr);
    call.results.integer(id);
}

void sound_destroy(CCall& call) {
    call.bound.sound->destroy_sound(static_cast<unsigned>(call.integer(0)));
}

void sound_play(CCall& call) {
    // The mixer's own lines do not say which script asked (told once for a
    // run of the same).
    if (!call.bound.sound->play_sound(static_cast<unsigned>(call.integer(0))))
        if (CScript* host = CScript::host_of(call.state))
            host->report(place(call.state) + "sound_play: sound " +
                             std::to_string(call.integer(0)) +
                             " not played: " + std::to_string(call.bound.sound->channel_count()) +
                             " sounds play at once at most, and all are playing",
                         false);
}

void music_play(CCall& call) {
    CBoomBox& sound = *call.bound.sound;
    // The music takes the stream over and closes it once it is freed.
    SDL_RWops* stream = open_data_file(call.text(0));
    sound.play_music(stream);
    if (!sound.is_disabled() && !sound.current_music()->music)
        tell_failed_load(call, call.text(0), stream != nullptr);
}

const SScriptFunction ROWS[] = {
    {"sound_create",
     sound_create,
     {{"name", ARGUMENT_STRING, "file name in vexal/", false, DATA_FILE}},
     true,
     "sound: integer",
     "Loads a sound."},
    {"sound_destroy",
     sound_destroy,
     {{"sound", ARGUMENT_INTEGER, "sound"}},
     true,
     "",
     "Frees the sound (a playing one plays to its end)."},
    {"sound_play",
     sound_play,
     {{"sound", ARGUMENT_INTEGER, "sound"}},
     true,
     "",
     "Plays the sound on a free channel."},
    {"music_play",
     music_play,
     {{"name", ARGUMENT_STRING, "file name in vexal/", false, DATA_FILE}},
     true,
     "",
     "Plays the music in a loop, in place of any other."},
};

} // namespace

STable sound_table() {
    return {ROWS, sizeof ROWS / sizeof ROWS[0]};
}

} // namespace bind
