// Compiled against the workbench's view of the tree: the high scores live
// in session/, below workbench/.
#include "session/scores.h"
