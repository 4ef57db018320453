// Where the data set is read from (data_root.h).
#include "resources/data_root.h"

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
// initialisation: the root is made on first use, never before.
std::string& root() {
    static std::string folder;
    return folder;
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

void set_data_root(const std::string& folder) {
    root() = folder;
}

const std::string& data_root() {
    return root();
}

void select_data_root() {
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    const std::string installed = error ? "" : installed_data_folder(executable.string());
    set_data_root(choose_data_root("", installed));
}

} // namespace resources
