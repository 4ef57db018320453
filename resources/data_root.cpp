// Where the data set is read from (data_root.h).
#include "resources/data_root.h"

#include "resources/data_stream.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace resources {

namespace {

// Mirrors the "vexal/" prefix of every data file name and the archive
// names of the lookup.
const char* const DATA_DIRECTORY = "vexal";
const char* const ARCHIVES[] = {"vexal.dat", "vexal.DAT"};

// The world, and with it this choice, is built during static
// initialisation: the place is made on first use, never before.
SDataPlace& place() {
    static SDataPlace chosen;
    return chosen;
}

// The name of a file or folder, less an archive's ".dat" (or ".DAT").
std::string stem_of(const std::string& name) {
    const std::size_t size = name.size();
    if (size > 4 &&
        (name.compare(size - 4, 4, ".dat") == 0 || name.compare(size - 4, 4, ".DAT") == 0))
        return name.substr(0, size - 4);
    return name;
}

// Whether the data set at place opens as one: it has a first stage or a
// title, read as the game will read them.
bool opens(const SDataPlace& at) {
    for (const char* script : {"level1.luc", "title.luc"}) {
        const std::string path = at.root + "/" + at.directory + "/" + script;
        if (SDL_RWops* stream = open_data_stream(path.c_str(), "r")) {
            SDL_RWclose(stream);
            return true;
        }
    }
    return false;
}

} // namespace

bool holds_data(const std::string& folder) {
    std::error_code error;
    const fs::path base = folder.empty() ? fs::path(".") : fs::path(folder);
    // A regular file named "vexal" does not count: in a build directory
    // that is the game itself.
    if (fs::is_directory(base / DATA_DIRECTORY, error))
        return true;
    for (const char* archive : ARCHIVES)
        if (fs::is_regular_file(base / archive, error))
            return true;
    return false;
}

std::string installed_data_folder(const std::string& executable) {
    const fs::path folder = fs::path(executable).parent_path();
    return (folder / ".." / "share" / "games" / DATA_DIRECTORY).lexically_normal().string();
}

std::string choose_data_root(const std::string& working, const std::string& installed) {
    if (holds_data(working))
        return "";
    if (!installed.empty() && holds_data(installed))
        return installed;
    return "";
}

bool place_data_set(const std::string& path, SDataPlace& at, std::string& error) {
    std::error_code failed;
    fs::path whole = path.empty() ? fs::path() : fs::absolute(path, failed).lexically_normal();
    if (!whole.empty() && whole.filename().empty())
        whole = whole.parent_path(); // "stages/mine/" is "stages/mine"
    const fs::file_status status = fs::status(whole, failed);
    if (path.empty() || !fs::exists(status)) {
        error = "there is no such file or folder";
        return false;
    }
    const std::string name = whole.filename().string();
    SDataPlace found;
    if (fs::is_directory(status) && holds_data(whole.string())) {
        found.root = whole.string();
        found.name = name;
    } else {
        // Its own folder or archive, below the folder that holds it: "/"
        // holds nothing of the kind.
        found.root = whole.parent_path().string();
        found.directory = name;
        found.name = stem_of(name);
    }
    if (name.empty() || !opens(found)) {
        error = fs::is_directory(status)
                    ? "the folder holds no data set (neither vexal/ nor vexal.dat, nor a "
                      "level1.luc or title.luc of its own)"
                    : "the file is no data set archive holding a level1.luc or title.luc";
        return false;
    }
    at = found;
    return true;
}

void set_data_place(const SDataPlace& chosen) {
    place() = chosen;
}

const SDataPlace& data_place() {
    return place();
}

void set_data_root(const std::string& folder) {
    SDataPlace own;
    own.root = folder;
    place() = own;
}

const std::string& data_root() {
    return place().root;
}

void select_data_root() {
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    const std::string installed = error ? "" : installed_data_folder(executable.string());
    set_data_root(choose_data_root("", installed));
}

} // namespace resources
