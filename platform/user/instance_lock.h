// Which Zephlume processes of this user have a top-level window of a class:
// each such process holds an flock on a lock file named after the class in
// a folder of the user's own ($XDG_RUNTIME_DIR/zephlume, else
// /tmp/zephlume-<uid>, mode 0700). The lock goes with the last window of the
// class, or with the process, so a crashed saver never blocks the next one.
// FindWindow asks here when no window of this process matches.
#pragma once

#include <string>

namespace w16 {

// Records a top-level window of `class_name` (counted per class). The
// title is written into the lock file for title matches from elsewhere.
void instance_lock_acquire(const char* class_name, const char* title);
void instance_lock_release(const char* class_name);
// True when another process holds the lock of `class_name` (and its first
// window has `title`, when title is not null).
bool instance_lock_held_elsewhere(const char* class_name, const char* title);
// The folder of the lock files; empty: the default folder. Tests point it
// at a folder of their own so parallel test runs never see each other.
void set_instance_lock_dir(const std::string& dir);
std::string instance_lock_dir();
// Off: this process neither takes nor sees any lock (a saver drawing into
// a window its host gave it owns no screen, so the single-saver rule is not
// its business). On by default.
void set_instance_locks_enabled(bool enabled);
// Drops every lock of this process.
void reset_instance_locks();

}  // namespace w16
