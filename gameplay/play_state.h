// The state of play that the rules share across a frame: the frame counter,
// god mode, the weapon lockdown and a restart asked for. The engine counts
// frames and god mode down and acts on the lockdown and the restart; the
// bullet pass spares the hero in god mode; the script functions read and set
// them. A new game starts them afresh.
#pragma once

struct SPlayState {
    int frame = 0;    // frames of play since the game started; stops at INT_MAX
    int god_mode = 0; // frames left; a negative count never runs out
    bool weapon_lockdown = false;
    bool restart_requested = false;
};
