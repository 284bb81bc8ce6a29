/*
 * Pins TZ to the system's zone file when unset, then loads it.
 */
#include "platform/local_time.h"

#include <cstdlib>
#include <ctime>

namespace eb {

void PinLocalTimeZone() {
    if (!std::getenv("TZ")) ::setenv("TZ", ":/etc/localtime", 0);
    ::tzset();
}

}  // namespace eb
