#include "engine/Clock.h"

#include <chrono>

namespace engine {

double WallClock::now() const
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace engine
