// The player's settings, kept between runs in "settings" under the config
// folder (resources/kept_file.h): key and joystick bindings, the volumes of
// sound and music, the window's scale and full screen, whether the frame
// rate is shown, and the difficulty last chosen. The file is plain text, one "name = value" a line,
// '#' starting a comment:
//
//   key_fire = z
//   joy_pause = 7
//   sound_volume = 80
//   name = ACE
//
// Names the game does not know are kept as they are (a newer version may
// have written them); a line that is not "name = value", or a known name
// with a value out of its range, makes the file damaged.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "input/key_map.h"

struct SSettings {
    SKeyMap keys;
    int sound_volume = 100; // percent
    int music_volume = 100; // percent
    int scale = 1;          // 1 to 4
    bool full_screen = false;
    bool show_frame_rate = true; // the "fps:" label at the foot of the field
    int difficulty = 2;          // 1 easy, 2 normal, 3 hard
    int stage = 1;               // the stage played last (the title offers it first)
    // The name the last high score was kept under: what the next name
    // entry starts with. Up to 10 of A-Z, 0-9, ".", "-", "!".
    std::string name = "PLAYER";
    // Lines of names this version does not know, written back unchanged.
    std::map<std::string, std::string> unknown;

    // The value of a setting as the file and the scripts show it; false for
    // an unknown name.
    bool get(const std::string& name, std::string& value) const;
    // Sets a setting from its text; false with error set (and nothing
    // changed) for an unknown name or a value out of range. A key or
    // button bound to one action that worked another swaps with it.
    bool set(const std::string& name, const std::string& value, std::string& error);

    // The whole file.
    std::string to_text() const;
    // Reads a file's text into these settings; false with error naming the
    // first bad line when it is damaged (the settings are then the
    // defaults).
    bool from_text(const std::string& text, std::string& error);
};

// Every setting's name, in the order the file lists them.
const std::vector<std::string>& setting_names();

// Loads the kept settings from folder: defaults when there is no file; a
// file that cannot be read or is damaged gives a warning on the error
// stream and defaults, and is moved aside so that the next save keeps it.
SSettings load_settings(const std::string& folder);
// Sets one setting in the kept file as it is on the disk now (another
// running game may have changed others), saving the result atomically under
// the file's lock, and leaves the result in settings; false with error set
// when the value is refused (nothing changes) or the file could not be
// saved (settings then hold the change alone).
bool update_setting(const std::string& folder, SSettings& settings, const std::string& name,
                    const std::string& value, std::string& error);
