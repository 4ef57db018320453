// The folder the data set is read from. The game names its files relative
// to the working directory ("vexal/ui.png"); when the working directory
// holds no data set, an installed game reads them from the data folder it
// was installed with. A data set named on the command line (`vexal PATH`)
// is read from where it lies instead: its folder or archive takes the
// place of "vexal" below the folder that holds it. The place is chosen
// once, at start-up. Only reading is redirected: writing (screenshots) and
// absolute paths stay as given.
#pragma once

#include <string>

namespace resources {

// Where the data set lies: the folder files are read below ("" for the
// working directory), the name there of its directory or archive (the
// "vexal" of "vexal/ui.png"), and the name it goes by when it gives none
// itself (resources/data_identity.h).
struct SDataPlace {
    std::string root;
    std::string directory = "vexal";
    std::string name = "vexal";
};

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

// The place of the data set at path, made absolute: a folder that holds
// vexal/ or vexal.dat (as a working directory does; named after the
// folder), a folder that holds the data set's files itself (its
// level1.luc, or title.luc), or an archive (any other file, "stage.dat";
// named after the file without ".dat"). false with error set when path is
// none of these.
bool place_data_set(const std::string& path, SDataPlace& place, std::string& error);

// Relative paths opened for reading are resolved against the place's root
// and name its directory; set_data_root(root) sets the game's own, "vexal"
// below root.
void set_data_place(const SDataPlace& place);
const SDataPlace& data_place();
void set_data_root(const std::string& root);
const std::string& data_root();

// Chooses the root for the running executable (/proc/self/exe) and the
// working directory, and sets it, with the game's own data set there.
void select_data_root();

} // namespace resources
