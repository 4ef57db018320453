// Compiled against the workbench's view of the tree: the engine lives in
// engine/, above workbench/.
#include "engine/engine.h"
