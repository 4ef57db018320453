// The engine, sprite sheets and the hero: engine_get_frame,
// engine_god_mode, engine_weapon_lockdown, engine_restart, engine_mark,
// spritesheet_load, hero_x, hero_y, hero_sprite.
#include "base/mark_name.h"
#include "base/shown_text.h"
#include "bind/bind.h"
#include "gameplay/hero.h"
#include "gameplay/mark_book.h"
#include "gameplay/play_state.h"
#include "graphics/sprite_sheet_manager.h"
#include "script/script.h"

#include <cmath>

namespace bind {

namespace {

// Reads the counter in the state of play, which this function never changes.
void engine_get_frame(CCall& call) {
    call.results.integer(call.bound.play->frame);
}

void engine_god_mode(CCall& call) {
    // The count is stored as it came, sign included, because a negative one means protection that
    // never runs out; clamping it or turning it into a yes or no, as the lockdown below does,
    // would lose that.
    call.bound.play->god_mode = call.integer(0);
}

// Unlike god mode this is a switch and not a count of frames: it stays as set until a script calls
// again with 0.
void engine_weapon_lockdown(CCall& call) {
    call.bound.play->weapon_lockdown = call.integer(0) != 0;
}

// Added for authors: the level starts again at the end of this step.
void engine_restart(CCall& call) {
    // Just raises a flag, so the calling script runs on after this line, and asking twice in one
    // step is the same as asking once.
    call.bound.play->restart_requested = true;
}

// A part of the stage starts here: --skip-to NAME plays up to it unseen.
// Each name is kept once, with the step that first made it.
void engine_mark(CCall& call) {
    // The name is checked before anything is recorded, so a bad one leaves neither the host nor
    // the mark book changed. The error quotes it through shortened, which keeps a very long name
    // from filling the message.
    const std::string name = call.text(0);
    if (!is_mark_name(name))
        throw CScriptError("engine_mark: a mark's name is 1 to 64 letters, digits, _, - and . "
                           "(not a number), not \"" +
                           shortened(name, 100) + "\"");
    // There may be no host for this state; the mark is then still entered in the book, without the
    // moment mark and the warning.
    CScript* host = CScript::host_of(call.state);
    // Done before the book is asked, so the host hears of the mark even when its name is a
    // repeated or refused one.
    if (host)
        host->set_moment_mark(name);
    // The call to mark must stay on the left of the &&: it does the recording, and with host
    // tested first nothing would be recorded when there is none.
    if (call.bound.marks->mark(name) == CMarkBook::MARK_REFUSED && host)
        host->warn(call.state, "engine_mark: a run keeps " + std::to_string(CMarkBook::LIMIT) +
                                   " different marks at most; a new one is not kept");
}

// Sheets stay alive while sprites draw with them: loading anew in a loop
// is refused at the sheets' limits, before it costs anything.
void spritesheet_load(CCall& call) {
    const CSpriteSheetManager& sheets = *call.bound.sheets;
    // Both limits are tested before the name is looked at, so at a limit even a sheet loaded
    // before is refused.
    if (sheets.alive() >= CSpriteSheetManager::LIMIT)
        throw CScriptError("spritesheet_load: " + std::to_string(CSpriteSheetManager::LIMIT) +
                           " sheets are alive already (kept by their names or by what draws "
                           "with them), the most there may be");
    // Compares what is alive now, without the size of the sheet to come, so the last one let in
    // can carry the total past the limit. The shift by 20 turns bytes into MiB for the message:
    // 3145728 bytes read as 3.
    if (sheets.alive_bytes() >= CSpriteSheetManager::BYTES_LIMIT)
        throw CScriptError("spritesheet_load: the sheets alive hold " +
                           std::to_string(CSpriteSheetManager::BYTES_LIMIT >> 20) +
                           " MiB of pictures already, the most there may be");
    call.bound.sheets->load(call.text(0));
}

// Holds the stock within 0 to 99 whatever the script asks for: -3 becomes 0, 120 becomes 99 and 42
// stays 42. Out of range is corrected silently, with no error.
void bomb_set_stock(CCall& call) {
    const int bombs = call.integer(0);
    call.bound.play->bombs = bombs < 0 ? 0 : bombs > 99 ? 99 : bombs;
}

// Reads the same count that bomb_set_stock writes, so a script sees the corrected number there and
// not the one it asked for.
void bomb_stock(CCall& call) {
    call.results.integer(call.bound.play->bombs);
}

// Leaves a request and does not touch the stock, so bomb_stock read straight afterwards still
// gives the old count.
void bomb_fire(CCall& call) {
    call.bound.play->bomb_asked = true;
}

// Passes x on with its fraction, so a script that needs whole pixels must round it itself.
void hero_x(CCall& call) {
    call.results.number(call.bound.hero->x);
}

// Cuts towards zero, not downwards: 12.7 gives 12 and -3.7 gives -3. Scripts that compare
// positions should expect x and y to differ in this way.
void hero_y(CCall& call) {
    // Unlike hero_x, the fraction is dropped.
    call.results.number(std::trunc(static_cast<double>(call.bound.hero->y)));
}

// Gives the identifier and not the sprite itself, so the result can be used as the first argument
// of the sprite_ functions.
void hero_sprite(CCall& call) {
    call.results.integer(call.bound.hero->sprite.id);
}

// A function with no arguments has an empty list here, and one that answers names its result in
// the text after the flag; the two must agree with what the function reads and pushes.
const SScriptFunction ROWS[] = {
    {"engine_get_frame",
     engine_get_frame,
     {},
     true,
     "frame: integer",
     "Frames of play since the game started, the current one included.",
     CALL_IGNORES},
    {"engine_god_mode",
     engine_god_mode,
     {{"frames", ARGUMENT_INTEGER, "frames"}},
     true,
     "",
     "No hits or grazes for that many frames (0 ends it; a negative count never runs out)."},
    {"engine_weapon_lockdown",
     engine_weapon_lockdown,
     {{"on", ARGUMENT_INTEGER, "non-zero = on"}},
     true,
     "",
     "While on, the fire callbacks are not called."},
    {"engine_restart",
     engine_restart,
     {},
     true,
     "",
     "At the end of this frame the level starts again as at start-up."},
    {"engine_mark",
     engine_mark,
     {{"name", ARGUMENT_STRING, "1 to 64 letters, digits, _ - ."}},
     true,
     "",
     "Marks where a part of the stage starts: --skip-to NAME plays unseen up to the first mark "
     "of that name."},
    {"bomb_set_stock",
     bomb_set_stock,
     {{"bombs", ARGUMENT_INTEGER, "bombs, 0 to 99"}},
     true,
     "",
     "How many bombs the ship has (the panel shows them; Extra sets one off)."},
    {"bomb_stock", bomb_stock, {}, true, "bombs: integer", "How many bombs the ship has left."},
    {"bomb_fire",
     bomb_fire,
     {},
     true,
     "",
     "Sets off a bomb in the next step, as Extra would (when one is in stock and none covers "
     "the ship)."},
    {"spritesheet_load",
     spritesheet_load,
     {{"name", ARGUMENT_STRING, "file name in vexal/, e.g. \"bullets.png\"", false, DATA_SHEET}},
     false,
     "",
     "Loads the image and its .spr description as a sprite sheet."},
    {"hero_x", hero_x, {}, true, "x: number", "The hero's x, in pixels.", CALL_IGNORES},
    {"hero_y",
     hero_y,
     {},
     true,
     "y: integer",
     "The hero's y, in pixels, cut to a whole number.",
     CALL_IGNORES},
    {"hero_sprite",
     hero_sprite,
     {},
     true,
     "sprite: integer",
     "The hero's sprite, for the sprite functions.",
     CALL_IGNORES},
};

} // namespace

STable world_table() {
    return {ROWS, sizeof ROWS / sizeof ROWS[0]};
}

} // namespace bind
