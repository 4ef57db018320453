// Compiled against a layer's view of the tree: the draw layers live in
// base/, below graphics/.
#include "base/layer.h"
