// How much memory the host has, for the free-resource figures of
// system.cpp. One form per host: /proc/meminfo on Linux
// (host_memory_linux.cpp), GlobalMemoryStatusEx on Windows
// (host_memory_win32.cpp).
#pragma once

namespace w16 {

// The host's memory and the part of it still available, in bytes; false
// when unknown (the caller then uses figures of its own).
bool host_memory(unsigned long long* total, unsigned long long* available);

}  // namespace w16
