// SKept: the settings and scores read at the start of a run (kept.h).
#include "session/kept.h"

#include "resources/kept_file.h"
#include "session/data_sets.h"
#include "session/options.h"

SKept::SKept(const SOptions& options) : enabled(!options.headless) {
    if (!enabled)
        return;
    // A data set from elsewhere keeps its files apart from the game's own.
    const std::string below = kept_subfolder(options);
    config_folder = kept::config_dir();
    data_folder = kept::data_dir();
    if (!below.empty()) {
        config_folder += config_folder.empty() ? "" : "/" + below;
        data_folder += data_folder.empty() ? "" : "/" + below;
    }
    settings = load_settings(config_folder);
    scores = load_scores(data_folder);
}
