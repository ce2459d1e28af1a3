// The host's side of the single-saver lock (instance_lock.cpp keeps the
// bookkeeping): a private folder for the locks, and one lock per class that
// a process holds until it lets go or ends. POSIX (lock_file_posix.cpp): an
// flock on a file in the folder. Windows (lock_file_win32.cpp): a named
// mutex of that file's path, the file holding only the title.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace w16::lock_file {

constexpr intptr_t none = -1;

// Why the folder at `path` cannot hold locks; empty when it is this user's
// alone.
std::string not_private(const std::string& path);
// Makes the folder (owner-only) if it is missing.
void make_folder(const std::string& path);
bool exists(const std::string& path);
// Where locks go unless a test chose a folder, most wanted first.
std::vector<std::string> default_folders();

enum class Taken { yes, elsewhere, failed };
// Takes the lock at `path` without waiting, writing `title` (may be null)
// where others read it. yes: *lock holds it; failed: *why says why.
Taken take(const std::string& path, const char* title, intptr_t* lock, std::string* why);
void release(intptr_t lock);
// True when another process holds the lock at `path`; its title then goes
// into *title (may be null).
bool held_elsewhere(const std::string& path, std::string* title);

// The host part of a display name as one name per machine: true when it is
// this machine (its host name, a loopback address, an address of its own,
// or a name that resolves to one); else *address is the host's resolved address (the
// least of them, so that every name of the host gives the same), or the
// name itself, in lower case, when it does not resolve.
bool is_this_machine(const std::string& host, std::string* address);

}  // namespace w16::lock_file
