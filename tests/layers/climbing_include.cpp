// Compiled against a layer's view of the tree: the state of play lives in
// gameplay/, above graphics/.
#include "gameplay/play_state.h"
