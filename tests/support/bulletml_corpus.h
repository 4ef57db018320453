// The BulletML files of the shooters' data packages that tools/setup.sh
// installs (rrootage-data, noiz2sa-data, parsec47-data), and the samples of
// libbulletml-dev: the corpus the corpus test plays and the loading
// benchmark parses.
#pragma once

#include <algorithm>
#include <dirent.h>
#include <string>
#include <vector>

namespace testing_support {

inline const char* const BULLETML_FOLDERS[] = {
    "/usr/share/games/rrootage", "/usr/share/games/noiz2sa", "/usr/share/games/parsec47"};

// The reference library's own samples, in its documentation: a system that
// installs no documentation lacks them.
inline const char* const BULLETML_SAMPLE_FOLDER = "/usr/share/doc/libbulletml-dev/doc/sample";

// Every .xml below folder, depth first, appended to found.
inline void find_bulletml_files(const std::string& folder, std::vector<std::string>& found) {
    DIR* directory = opendir(folder.c_str());
    if (!directory)
        return;
    while (dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + "/" + name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0)
            found.push_back(path);
        else
            find_bulletml_files(path, found);
    }
    closedir(directory);
}

} // namespace testing_support
