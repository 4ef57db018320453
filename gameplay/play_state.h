// The state of play that the rules share across a frame: the frame counter,
// god mode, the weapon lockdown, a restart asked for and the bombs. The
// engine counts frames and acts on the lockdown and the restart; the rules
// of play (play_rules.h) set off bombs and count god mode and a bomb's
// cover down; the bullet and laser passes spare a protected hero; the
// script functions read and set them. A new game starts them afresh.
#pragma once

struct SPlayState {
    int frame = 0;    // frames of play since the game started; stops at INT_MAX
    int god_mode = 0; // frames left; a negative count never runs out
    bool weapon_lockdown = false;
    bool restart_requested = false;
    int bombs = 0;           // bombs in stock (the hero script sets how many)
    int bomb_guard = 0;      // frames left of the last bomb's cover
    bool bomb_asked = false; // a script asked for a bomb (bomb_fire)
    bool extra_held = false; // Extra was held in the last step
    // The ship cannot be hit whatever the scripts set god mode to: a
    // practice run on its way to its mark (the game session says).
    bool shielded = false;
};

// Whether bullets and lasers that touch the hero spare it.
inline bool hero_protected(const SPlayState& play) {
    return play.god_mode != 0 || play.shielded;
}
