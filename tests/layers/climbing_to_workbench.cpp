// Compiled against the session's view of the tree: the report lives in
// workbench/, above session/.
#include "workbench/report.h"
