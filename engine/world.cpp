#include "engine/world.h"

#include "resources/data_root.h"

namespace {

// The data folder is chosen before anything reads data.
const SOptions& with_data_root(const SOptions& options) {
    resources::select_data_root();
    return options;
}

} // namespace

CWorld::CWorld(const SOptions& given)
    : options(with_data_root(given)), input(options), platform(options.headless),
      window(options.scale),
      level(std::make_unique<CLevel>(SLevelSetup::of(options, input.get_seed()), background, sound,
                                     play)),
      engine(*this), sound(options.headless) {}
