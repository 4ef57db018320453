// The folder the data set is read from. The game names its files relative
// to the working directory ("vexal/ui.png"); when the working directory
// holds no data set, an installed game reads them from the data folder it
// was installed with. The folder is chosen once, at start-up. Only reading
// is redirected: writing (screenshots) and absolute paths stay as given.
#pragma once

#include <string>

namespace resources {

// Whether folder holds the data directory "vexal/" or its archive
// "vexal.dat" (or "vexal.DAT").
bool holds_data(const std::string& folder);

// The installed data folder of the executable at executable:
// <its folder>/../share/games/vexal, whatever prefix it was installed under.
std::string installed_data_folder(const std::string& executable);

// The root to read from: "" (the working directory) when working holds a
// data set; else installed when that holds one; else "" again, so that the
// game reports what it misses where it was started.
std::string choose_data_root(const std::string& working, const std::string& installed);

// Relative paths opened for reading are resolved against root; "" is the
// working directory.
void set_data_root(const std::string& root);
const std::string& data_root();

// Chooses the root for the running executable (/proc/self/exe) and the
// working directory, and sets it.
void select_data_root();

} // namespace resources
