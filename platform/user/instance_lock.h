// Which Zephlume processes of this user have a top-level window of a class:
// each such process holds an flock on a lock file named after the class and
// the display it shows on ($DISPLAY, ":1.0" and ":1" alike) in a folder of
// the user's own, found from the user id alone (/run/user/<uid>/zephlume
// when /run/user/<uid> is the user's and private, else /tmp/zephlume-<uid>;
// mode 0700), so that no environment lets two savers of a user run on one
// screen. A folder that is a link, belongs to another user or lets others
// in is never used: it is passed over with one line on standard error. The lock goes
// with the last window of the class, or with the process, so a crashed saver
// never blocks the next one. FindWindow asks here when no window of this
// process matches.
//
// The saver claims its lock before it does anything else (the flock is
// atomic), so of savers started at the same moment exactly one runs.
#pragma once

#include <string>
#include <vector>

namespace w16 {

// Records a top-level window of `class_name` (counted per class). The
// title is written into the lock file for title matches from elsewhere.
void instance_lock_acquire(const char* class_name, const char* title);
void instance_lock_release(const char* class_name);
// Takes the lock of `class_name` for the program, before any window: false
// when another process holds it. Without any place for a lock it says so on
// standard error and answers true. A claim outlives reset_instance_locks;
// instance_lock_unclaim gives it back.
bool instance_lock_claim(const char* class_name, const char* title);
void instance_lock_unclaim(const char* class_name);
// Lets go of the lock of `class_name` at once, whatever still counts on
// it: the saver's end frees it before anything waits for idle workers.
void instance_lock_let_go(const char* class_name);
// Closes every lock file this process has open, for a process about to
// _exit (async-signal-safe): the lock is free then, not once the last of
// its threads has had the processor to end.
void instance_locks_close_at_exit();
// The open file of a lock this process holds (-1: none), for a program
// that takes the lock over across exec: the lock lasts while it is open.
int instance_lock_fd(const char* class_name);
// True when another process holds the lock of `class_name` (and its first
// window has `title`, when title is not null).
bool instance_lock_held_elsewhere(const char* class_name, const char* title);
// The folder of the lock files; empty: the default folder. Tests point it
// at a folder of their own so parallel test runs never see each other.
void set_instance_lock_dir(const std::string& dir);
std::string instance_lock_dir();
// The X server a display name reaches, as the lock knows it, so that every
// spelling of one server meets: ":N" for display N of this machine (":N",
// ":0N", "unix:N", "unix/:N", ":N.S", "/tmp/.X11-unix/XN", and a host name
// or address of this machine, "localhost:N" among them), "ADDRESS:N" for
// another machine's (its resolved address, lock_file::is_this_machine),
// the socket's path for a display named by another path. The screen number
// never counts. A name that is none of these is taken as it is.
std::string normalised_display(const std::string& display);
// The first of `candidates` that is a private folder, made (mode 0700,
// with any folder above it that is missing) when missing; each that is there but not private is
// passed over with one line on standard error. Empty when none will do.
std::string first_private_folder(const std::vector<std::string>& candidates);
// Off: this process neither takes nor sees any lock (a saver drawing into
// a window its host gave it owns no screen, so the single-saver rule is not
// its business); a claim then always succeeds. On by default.
void set_instance_locks_enabled(bool enabled);
// Drops every window's lock of this process (claims stay).
void reset_instance_locks();

}  // namespace w16
