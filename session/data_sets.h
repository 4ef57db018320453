// The data sets a player has besides the game's own: the one the command
// line names (`vexal PATH`), and the archives of the sets folder,
// $XDG_DATA_HOME/vexal/sets (~/.local/share/vexal/sets), which a player
// drops them into and the title screen offers. Such a data set is someone
// else's: it keeps its settings, scores and replays apart from the game's,
// under sets/NAME in the XDG folders (NAME the name it gives itself,
// resources/data_identity.h), and its scripts run sandboxed
// (script/library_limits.h) with sets/NAME/files as their own folder, unless
// --trust. The game's own data set (the installed one, or the working
// directory's vexal/ or vexal.dat) keeps the full library and its files
// where they always were.
//
// The folders of the sets folder are the data sets' kept files; only its
// archives are data sets.
#pragma once

#include <string>
#include <vector>

struct SOptions;

// An archive of the sets folder.
struct SListedSet {
    std::string file; // "jade.dat"
    std::string path; // the sets folder's path + "/" + file
    std::string name; // the name it gives itself ("Jade Set")
};

// "$XDG_DATA_HOME/vexal/sets", or "" without a data folder.
std::string sets_folder();
// The archives of the sets folder (".dat", ".DAT"), by file name.
std::vector<SListedSet> listed_sets();
// What --list prints: the sets folder and its data sets, one a line.
std::string list_text();

// The folder below the XDG folders that the data set of the options keeps
// its files in: "" for the game's own, "sets/NAME" for one named on the
// command line.
std::string kept_subfolder(const SOptions& options);

// Sets up the data set options.data_set names: a path, else (a bare name
// that is no file here) an archive of the sets folder by its file name,
// with or without ".dat", or by the name it gives itself. Where it is read
// (options.place), its name, and its sandbox with its own folder (none in a
// headless run, which keeps no files); nothing for the game's own. false
// with error set when it names no data set.
bool choose_data_set(SOptions& options, std::string& error);
