// CWorld: every subsystem built in order from the options (world.h).
#include "engine/world.h"

#include "resources/data_root.h"

namespace {

// The data folder is chosen before anything reads data: the one the
// command line named (choose_data_set placed it), else the game's own.
const SOptions& with_data_root(const SOptions& options) {
    if (options.data_set.empty())
        resources::select_data_root();
    else
        resources::set_data_place(options.place);
    return options;
}

// The first level's start-up is an interval of the time guard; a replay's
// stops in it come first in the recording.
CTimeGuard* start_up_interval(CTimeGuard& guard, const CRunInput& input) {
    input.begin_interval(guard, GUARD_AFTER_STEP);
    return &guard;
}

} // namespace

CWorld::CWorld(const SOptions& given)
    : options(with_data_root(given)), kept(options), input(options), platform(options.headless),
      window(options.scale_given ? options.scale : kept.settings.scale),
      sound(options.headless, kept.settings.sound_volume, kept.settings.music_volume),
      session(options, kept, input, window, sound, play, marks),
      workbench(options, sound, play, session),
      level(std::make_unique<CLevel>(
          SLevelSetup::of(options, input.get_seed(), start_up_interval(time_guard, input)),
          background, sound, play, marks, &session)),
      engine(*this, workbench, workbench) {}
