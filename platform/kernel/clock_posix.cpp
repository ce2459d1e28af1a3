// The calendar clock's local time on a POSIX host.
#include <time.h>

#include "platform/kernel/clock.h"

namespace w16 {

bool host_local_time(std::time_t t, std::tm* parts) {
    return localtime_r(&t, parts) != nullptr;
}

}  // namespace w16
