// SKept: the settings and scores read at the start of a run (kept.h).
#include "session/kept.h"

#include "resources/kept_file.h"
#include "session/options.h"

SKept::SKept(const SOptions& options) : enabled(!options.headless) {
    if (!enabled)
        return;
    config_folder = kept::config_dir();
    data_folder = kept::data_dir();
    settings = load_settings(config_folder);
    scores = load_scores(data_folder);
}
