#include "platform/keys_up_wait.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/input_seam.h"
#include "platform/wait.h"

namespace {

// A key's state is a round trip to the display: cheap, and only asked while
// something is still down, for the fraction of a second a release takes.
constexpr int64_t kLookAgainUs = 3000;

bool AnyDown(std::initializer_list<unsigned> vks) {
    InputSeam& input = Input();
    for (unsigned vk : vks) {
        if (vk != 0 && input.KeyIsDown(vk)) return true;
    }
    return false;
}

}  // namespace

bool WaitUntilKeysUp(std::initializer_list<unsigned> vks, int64_t limitUs,
                     const std::atomic<int>* stop) {
    const int64_t limit = NowUs() + limitUs;
    const auto stopped = [stop] { return stop && stop->load() != 0; };
    for (;;) {
        if (!AnyDown(vks)) return true;
        const int64_t now = NowUs();
        if (now >= limit || stopped()) return false;
        SleepUntil(std::min(now + kLookAgainUs, limit), stopped);
    }
}
