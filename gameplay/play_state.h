// The state of play that the rules share across a frame: the frame counter,
// god mode, the weapon lockdown, a restart asked for and the bombs. The
// engine counts frames and acts on the lockdown and the restart; the rules
// of play (play_rules.h) set off bombs and count god mode and a bomb's
// cover down; the bullet pass spares the hero in god mode; the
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
};
