// The calendar clock's local time on Windows: the run time's localtime_s,
// its thread-safe form.
#include <time.h>

#include "platform/kernel/clock.h"

namespace w16 {

bool host_local_time(std::time_t t, std::tm* parts) {
    return localtime_s(parts, &t) == 0;
}

}  // namespace w16
