// The player's settings, their file and their locked updates (settings.h).
#include "session/settings.h"

#include "resources/kept_file.h"

#include <cstdlib>

namespace {

const char* const FILE_NAME = "settings";
// Far more than any settings file the game writes.
const std::size_t SIZE_LIMIT = 64 * 1024;

// Strips spaces, tabs and carriage returns from both ends, so a file with CRLF line ends reads the
// same as one with LF. Text of nothing else gives an empty string.
std::string trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// A whole number from low to high written in decimal, nothing else.
bool whole_number(const std::string& text, int low, int high, int& value) {
    // At most six characters keeps the number far inside an int, so atoi below cannot overflow.
    // Leading zeros pass ("007" is 7), a plus sign or a space does not, and value is left alone on
    // every refusal.
    if (text.empty() || text.size() > 6)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] >= '0' && text[i] <= '9') && !(i == 0 && text[i] == '-' && text.size() > 1))
            return false;
    const int number = std::atoi(text.c_str());
    if (number < low || number > high)
        return false;
    value = number;
    return true;
}

// Finds the action whose name follows the prefix: "joy_pause" with "joy_" compares "pause" with
// each action's name in turn. A missing prefix and an unknown action both give -1, so callers can
// go on to try the other names.
int action_named(const std::string& name, const char* prefix, int count,
                 const char* (*named)(int)) {
    const std::string start = prefix;
    if (name.compare(0, start.size(), start) != 0)
        return -1;
    for (int action = 0; action < count; ++action)
        if (name.substr(start.size()) == named(action))
            return action;
    return -1;
}

} // namespace

const std::vector<std::string>& setting_names() {
    // Built once, on the first call. to_text writes just the names in this list, and from_text
    // recognises a name through get and stores it through set, so a new setting has to be added in
    // all three places: left out here it is not saved, left out of set it makes the file damaged.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (int action = 0; action < ACTION_COUNT; ++action)
            list.push_back(std::string("key_") + action_name(action));
        for (int action = 0; action < JOY_ACTION_COUNT; ++action)
            list.push_back(std::string("joy_") + joy_action_name(action));
        for (const char* name : {"sound_volume", "music_volume", "scale", "full_screen",
                                 "show_frame_rate", "difficulty", "stage", "name"})
            list.push_back(name);
        return list;
    }();
    return names;
}

// Also serves from_text as the test of whether a name is known. On false, value is untouched.
bool SSettings::get(const std::string& name, std::string& value) const {
    const int key = action_named(name, "key_", ACTION_COUNT, action_name);
    const int button = action_named(name, "joy_", JOY_ACTION_COUNT, joy_action_name);
    if (key >= 0)
        value = key_name(keys.keys[key]);
    else if (button >= 0)
        value = std::to_string(keys.joystick[button]);
    else if (name == "sound_volume")
        value = std::to_string(sound_volume);
    else if (name == "music_volume")
        value = std::to_string(music_volume);
    else if (name == "scale")
        value = std::to_string(scale);
    else if (name == "full_screen")
        value = full_screen ? "1" : "0";
    else if (name == "show_frame_rate")
        value = show_frame_rate ? "1" : "0";
    else if (name == "difficulty")
        value = std::to_string(difficulty);
    else if (name == "stage")
        value = std::to_string(stage);
    else if (name == "name")
        value = this->name;
    else
        return false;
    return true;
}

// Each branch checks its value before it assigns, so a refusal leaves the settings as they were.
bool SSettings::set(const std::string& name, const std::string& value, std::string& error) {
    const int key = action_named(name, "key_", ACTION_COUNT, action_name);
    const int button = action_named(name, "joy_", JOY_ACTION_COUNT, joy_action_name);
    int number = 0;
    if (key >= 0) {
        const SDLKey bound = key_of_name(value);
        // A word that names no key and a key the game reserves are refused alike, with the same
        // message.
        if (bound == SDLK_UNKNOWN || reserved_key(bound)) {
            error = name + " takes the name of a key that is free to bind, not \"" + value + "\"";
            return false;
        }
        keys.bind_key(key, bound);
    } else if (button >= 0) {
        if (!whole_number(value, 0, 31, number)) {
            error = name + " takes a joystick button from 0 to 31, not \"" + value + "\"";
            return false;
        }
        keys.bind_button(button, number);
    } else if (name == "sound_volume" || name == "music_volume") {
        if (!whole_number(value, 0, 100, number)) {
            error = name + " takes a whole number from 0 to 100, not \"" + value + "\"";
            return false;
        }
        (name == "sound_volume" ? sound_volume : music_volume) = number;
    } else if (name == "scale") {
        if (!whole_number(value, 1, 4, number)) {
            error = "scale takes 1, 2, 3 or 4, not \"" + value + "\"";
            return false;
        }
        scale = number;
    } else if (name == "full_screen" || name == "show_frame_rate") {
        if (!whole_number(value, 0, 1, number)) {
            error = name + " takes 0 or 1, not \"" + value + "\"";
            return false;
        }
        (name == "full_screen" ? full_screen : show_frame_rate) = number == 1;
    } else if (name == "difficulty") {
        if (!whole_number(value, 1, 3, number)) {
            error = "difficulty takes 1, 2 or 3, not \"" + value + "\"";
            return false;
        }
        difficulty = number;
    } else if (name == "stage") {
        if (!whole_number(value, 1, 99, number)) {
            error = "stage takes a stage number from 1 to 99, not \"" + value + "\"";
            return false;
        }
        stage = number;
    } else if (name == "name") {
        // The length is checked as well as the characters; lower case is refused, not converted,
        // so "ace" fails where "ACE" passes.
        if (value.empty() || value.size() > 10 ||
            value.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-!") !=
                std::string::npos) {
            error = "name takes 1 to 10 of A-Z, 0-9, \".\", \"-\" and \"!\", not \"" + value + "\"";
            return false;
        }
        // The parameter hides the member of the same name, hence this->.
        this->name = value;
    } else {
        error = "there is no setting \"" + name + "\"";
        return false;
    }
    return true;
}

// Rebuilds the file from the settings alone: known names in the order of setting_names, then the
// unknown ones sorted by name. Comments a player added to the file are not carried over.
std::string SSettings::to_text() const {
    std::string text = "# vexal settings: written by the game, read when it starts.\n";
    for (const std::string& name : setting_names()) {
        std::string value;
        get(name, value);
        text += name + " = " + value + "\n";
    }
    for (const auto& entry : unknown)
        text += entry.first + " = " + entry.second + "\n";
    return text;
}

bool SSettings::from_text(const std::string& text, std::string& error) {
    // Lines are read into a fresh object, copied over this one after the last line passes. A
    // setting the file leaves out therefore gets its default, not the value held before the call,
    // and empty text gives all defaults.
    SSettings read;
    std::size_t start = 0;
    // The count includes blank and comment lines, so the number in an error matches what an editor
    // shows.
    for (int line = 1; start < text.size(); ++line) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string content = trim(text.substr(start, end - start));
        // For a last line without a newline this goes one past the end of the text, which ends the
        // loop.
        start = end + 1;
        // A '#' opens a comment at the start of a line only; further on it is part of the value.
        if (content.empty() || content[0] == '#')
            continue;
        // The first '=' divides the line, so "a = b = c" is the name "a" with the value "b = c".
        const std::size_t equals = content.find('=');
        const std::string name = equals == std::string::npos ? "" : trim(content.substr(0, equals));
        // A line without '=' was given an empty name above, so it is refused here, before equals
        // is used to cut out the value.
        if (name.empty() || name.find_first_of(" \t") != std::string::npos ||
            content.find('\0') != std::string::npos) {
            error = "line " + std::to_string(line) + " is not \"name = value\"";
            *this = SSettings{};
            return false;
        }
        const std::string value = trim(content.substr(equals + 1));
        std::string ignored;
        if (!read.get(name, ignored)) {
            // A name that appears twice keeps its last value. A misspelt one such as "key_fier"
            // lands here too, and is kept instead of making the file damaged.
            read.unknown[name] = value;
            continue;
        }
        std::string why;
        if (!read.set(name, value, why)) {
            error = "line " + std::to_string(line) + ": " + why;
            *this = SSettings{};
            return false;
        }
    }
    *this = read;
    return true;
}

SSettings load_settings(const std::string& folder) {
    SSettings settings;
    // Without a folder nothing is read and the defaults stand. They also stand after a damaged
    // file, since from_text resets the settings when it fails.
    if (!folder.empty())
        kept::load(
            folder + "/" + FILE_NAME, SIZE_LIMIT,
            [&](const std::string& text, std::string& error) {
                return settings.from_text(text, error);
            },
            "the default settings are used");
    return settings;
}

bool update_setting(const std::string& folder, SSettings& settings, const std::string& name,
                    const std::string& value, std::string& error) {
    // The value is tried on a copy first, so a bad one returns before the disk or the caller's
    // settings are touched.
    SSettings changed = settings;
    if (!changed.set(name, value, error))
        return false;
    SSettings merged;
    bool refused = false;
    // The order matters: the folder has to exist before the file in it can be updated, and a
    // failed step skips the rest.
    const bool saved = !folder.empty() && kept::make_dirs(folder, error) &&
                       kept::update(
                           folder + "/" + FILE_NAME, SIZE_LIMIT,
                           [&](const std::string& current, std::string& next) {
                               std::string why;
                               // The change is applied to what the file holds now, not to the
                               // caller's copy. If this game has sound_volume 100, another has
                               // since saved 40, and scale is set to 2, the file ends with 40 and
                               // 2. Empty text starts from the defaults.
                               merged = SSettings{};
                               if (!current.empty() && !merged.from_text(current, why))
                                   return false;
                               // What the other game made of its settings may refuse this
                               // value (a key it bound to leave an action without one).
                               if (!merged.set(name, value, why)) {
                                   refused = true;
                                   merged = changed;
                               }
                               next = merged.to_text();
                               return true;
                           },
                           "the default settings are used", error);
    // After a save the caller also takes up what others changed in the file (the 40 above); if
    // saving failed it keeps its own values with the one change.
    settings = saved && !refused ? merged : changed;
    // An empty folder stopped the chain before any kept:: call, so the message is set here.
    if (folder.empty())
        error = "no folder for the game's files (neither HOME nor the XDG folders are set)";
    return saved;
}
