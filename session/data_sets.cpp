// The data sets of the command line and the sets folder (data_sets.h).
#include "session/data_sets.h"

#include "resources/data_identity.h"
#include "resources/kept_file.h"
#include "session/options.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool archive_name(const std::string& file) {
    const std::size_t size = file.size();
    // At least one character must precede the extension: "a.dat" passes, ".dat" and "a.Dat" do
    // not. The length test also keeps size - 4 from wrapping below zero, here and in listed_sets.
    return size > 4 && file[0] != '.' &&
           (file.compare(size - 4, 4, ".dat") == 0 || file.compare(size - 4, 4, ".DAT") == 0);
}

} // namespace

std::string sets_folder() {
    const std::string data = kept::data_dir();
    return data.empty() ? "" : data + "/sets";
}

std::vector<SListedSet> listed_sets() {
    std::vector<SListedSet> sets;
    const std::string folder = sets_folder();
    if (folder.empty())
        return sets;
    std::error_code error;
    // With the error_code forms a missing folder gives an empty list instead of an exception, and
    // a failure midway keeps the sets found so far.
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string file = entry->path().filename().string();
        std::error_code ignored;
        if (!archive_name(file) || !entry->is_regular_file(ignored))
            continue;
        const std::string path = folder + "/" + file;
        sets.push_back(
            {file, path, resources::data_set_name_at(path, file.substr(0, file.size() - 4))});
    }
    // Directory order is unspecified. Sorting fixes both the printed list and which set
    // choose_data_set takes when several match.
    std::sort(sets.begin(), sets.end(),
              [](const SListedSet& a, const SListedSet& b) { return a.file < b.file; });
    return sets;
}

std::string list_text() {
    const std::string folder = sets_folder();
    if (folder.empty())
        return "There is no sets folder: neither HOME nor XDG_DATA_HOME is set.\n";
    const std::vector<SListedSet> sets = listed_sets();
    if (sets.empty())
        return "No data sets in " + folder + " (put .dat archives there).\n";
    std::string text = "Data sets in " + folder + ":\n";
    for (const SListedSet& set : sets) {
        std::string name = set.name;
        // Pads short names with spaces so the file names line up; the max keeps resize from
        // cutting a longer one.
        name.resize(std::max(name.size(), resources::DATA_NAME_LIMIT), ' ');
        text += "  " + name + "  " + set.file + "\n";
    }
    return text;
}

std::string kept_subfolder(const SOptions& options) {
    return options.data_set.empty() ? "" : "sets/" + options.set_name;
}

bool choose_data_set(SOptions& options, std::string& error) {
    if (options.data_set.empty())
        return true;
    std::string path = options.data_set;
    std::error_code missing;
    // An existing path wins over a set of the same name, and text with a slash is never looked up
    // in the sets folder.
    if (!fs::exists(path, missing) && path.find('/') == std::string::npos) {
        // The first match in file order wins: for "jade", "jade.DAT" comes before "jade.dat",
        // since capitals sort first. Without a match, path stays as typed.
        for (const SListedSet& set : listed_sets())
            if (set.file == path || set.file == path + ".dat" || set.file == path + ".DAT" ||
                set.name == path) {
                path = set.path;
                break;
            }
    }
    if (!resources::place_data_set(path, options.place, error)) {
        // Names what the player typed, not the path it was resolved to.
        error = options.data_set + ": " + error;
        return false;
    }
    const std::string set = options.place.root + "/" + options.place.directory;
    // Must precede own_folder below, because kept_subfolder reads set_name: "Jade Set" gives data
    // + "/sets/Jade Set/files".
    options.set_name = resources::data_set_name_at(set, options.place.name);
    options.sandbox.limited = true;
    options.sandbox.data_set = set;
    const std::string data = kept::data_dir();
    options.sandbox.own_folder =
        options.headless || data.empty() ? "" : data + "/" + kept_subfolder(options) + "/files";
    return true;
}
