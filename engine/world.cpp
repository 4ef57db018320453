// CWorld: every subsystem built in order from the options (world.h).
#include "engine/world.h"

#include "base/log.h"
#include "engine/report.h"
#include "resources/data_root.h"
#include "resources/kept_file.h"

namespace {

// The data folder is chosen before anything reads data; a fatal error
// before the engine is built (a recording that cannot be read) still writes
// a report that says so.
const SOptions& with_data_root(const SOptions& options) {
    resources::select_data_root();
    static std::string report_path;
    report_path = options.report;
    game::set_fatal_handler(
        [](void*, const std::string& message) {
            if (!report_path.empty())
                write_report(report_path, fatal_report_json(message));
        },
        nullptr);
    return options;
}

// The first level's start-up is an interval of the time guard; a replay's
// stops in it come first in the recording.
CTimeGuard* start_up_interval(CTimeGuard& guard, const CRunInput& input) {
    guard.set_replaying(input.is_replaying());
    guard.begin_interval(input.build_stops());
    return &guard;
}

} // namespace

SKept::SKept(const SOptions& options) : enabled(!options.headless) {
    if (!enabled)
        return;
    config_folder = kept::config_dir();
    data_folder = kept::data_dir();
    settings = load_settings(config_folder);
    scores = load_scores(data_folder);
}

CWorld::CWorld(const SOptions& given)
    : options(with_data_root(given)), kept(options), input(options), platform(options.headless),
      window(options.scale_given ? options.scale : kept.settings.scale),
      level(std::make_unique<CLevel>(
          SLevelSetup::of(options, input.get_seed(), start_up_interval(time_guard, input)),
          background, sound, play)),
      engine(*this), sound(options.headless) {
    sound.set_volumes(kept.settings.sound_volume, kept.settings.music_volume);
}
