// The state of play that the rules share across a frame: the frame counter,
// god mode, the weapon lockdown, a restart asked for and the bombs. The
// engine counts frames and acts on the lockdown and the restart; the rules
// of play (play_rules.h) set off bombs and count god mode and a bomb's
// cover down; the bullet and laser passes spare the hero in god mode or
// shielded, and never hit an untouchable one; the script functions read and
// set them. A new game starts them afresh, but for untouchable, which is the
// run's (--god).
#pragma once

struct SPlayState {
    int frame = 0;    // frames of play since the game started; stops at INT_MAX
    int god_mode = 0; // frames left; a negative count never runs out
    bool weapon_lockdown = false;
    bool restart_requested = false;
    // The restart asked for goes back to the stage's start (Shift+F5, the
    // pause menu's RESTART STAGE) even where one would go back to where the
    // author works (F5 and engine_restart under --debug).
    bool restart_from_start = false;
    // --god: no bullet or laser hits the ship, whatever the scripts set;
    // what passes within its graze radius still grazes it.
    bool untouchable = false;
    int bombs = 0;           // bombs in stock (the hero script sets how many)
    int bomb_guard = 0;      // frames left of the last bomb's cover
    bool bomb_asked = false; // a script asked for a bomb (bomb_fire)
    bool extra_held = false; // Extra was held in the last step
    // The ship cannot be hit whatever the scripts set god mode to: a
    // practice run on its way to its mark (the game session says).
    bool shielded = false;
};

// Whether bullets and lasers spare the hero as in god mode (nothing
// touches it, nothing grazes it).
inline bool hero_protected(const SPlayState& play) {
    return play.god_mode != 0 || play.shielded;
}
