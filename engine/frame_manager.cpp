#include "engine/frame_manager.h"

#include "graphics/text.h"

SFrameClock sdl_frame_clock() {
    return SFrameClock{SDL_GetTicks, SDL_Delay};
}

CFrameManager::CFrameManager(CLabel* label, SFrameClock clock)
    : label(label), clock(std::move(clock)) {
    start_ticks = this->clock.ticks();
}

void CFrameManager::wait() {
    ++count;
    Uint32 now = clock.ticks();
    // The product is formed from the float 16.666666 in double precision and
    // truncated: deadlines fall at 16, 33, 49, 66, 83, 99 ... ms.
    Uint32 deadline = start_ticks + static_cast<Uint32>(static_cast<double>(count) *
                                                        static_cast<double>(frame_time));
    if (now > deadline) {
        count = 0;
        start_ticks = clock.ticks();
        fps = 0;
    } else {
        clock.delay(deadline - now);
        // count already includes this pass, so the divisor is passes + 1.
        double elapsed = static_cast<double>(clock.ticks() - start_ticks);
        fps = static_cast<float>(1000.0 / (elapsed / (static_cast<double>(count) + 1.0)));
    }
    if (label)
        label->change_text(fps);
}
