/*
 * Counts, per class name in lower case, the windows and the program's claims that want the
 * single-saver lock, and keeps the lock taken for them. Acquire and claim both go through take,
 * which builds a path from folder, class and screen; release and unclaim meet in drop_if_unused,
 * which frees the lock once both counts are zero. Open locks are also noted in a fixed array, so
 * closing them at exit needs no map. The folder and the on/off switch hold for the whole process
 * and are read at each use, so set them before the first lock is taken.
 */
#include "platform/user/instance_lock.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/kernel/folders.h"
#include "platform/kernel/text.h"
#include "platform/user/lock_file.h"

namespace w16 {

namespace {

// An entry can have counts but no lock, when another process holds it, no lock could be made, or
// instance_lock_let_go gave it up. The counts alone decide how long the entry lives.
struct Held {
    intptr_t lock = lock_file::none;  // none: another process held it when we asked
    int windows = 0;                  // top-level windows of the class
    int claims = 0;                   // instance_lock_claim calls not yet released
};
std::map<std::string, Held> held;
// The open locks, for instance_locks_close_at_exit (no map there).
std::atomic<intptr_t> open_locks[8] = {lock_file::none, lock_file::none, lock_file::none,
                                       lock_file::none, lock_file::none, lock_file::none,
                                       lock_file::none, lock_file::none};

void note_open(intptr_t lock) {
    for (std::atomic<intptr_t>& slot : open_locks) {
        // Set anew each round, because a failed exchange overwrites it with what the slot held.
        intptr_t none = lock_file::none;
        if (slot.compare_exchange_strong(none, lock)) return;
    }
}

void release_lock(intptr_t lock) {
    if (lock == lock_file::none) return;
    // The slot is emptied before the lock is closed: a closed descriptor's number can be given to
    // another file, which instance_locks_close_at_exit would then close.
    for (std::atomic<intptr_t>& slot : open_locks) {
        intptr_t same = lock;
        if (slot.compare_exchange_strong(same, lock_file::none)) break;
    }
    lock_file::release(lock);
}
std::string chosen_dir;
bool locks_enabled = true;

using lock_file::exists;
using lock_file::not_private;

bool private_folder(const std::string& path, bool create) {
    if (create) lock_file::make_folder(path);
    // Whether making the folder worked needs no check: a missing folder also gets a reason from
    // not_private.
    return not_private(path).empty();
}

// Each complaint once a process.
void complain_once(const std::string& text) {
    static std::map<std::string, bool> said;
    if (said[text]) return;
    said[text] = true;
    std::fprintf(stderr, "zephlume: %s\n", text.c_str());
}

// Folds ASCII case and writes other bytes as % and two hex digits, so a slash cannot lead out of
// the folder: "My Saver" gives "my%20saver.lock". The % is itself escaped, which keeps distinct
// names apart.
std::string file_name(const char* class_name) {
    static const char hex[] = "0123456789abcdef";
    std::string name;
    for (const char* p = class_name; *p; ++p) {
        // Unsigned, since a negative char would index outside hex below.
        unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.') {
            name += static_cast<char>(c);
        } else {
            name += '%';
            name += hex[c >> 4];
            name += hex[c & 15];
        }
    }
    return name + ".lock";
}

// The screen a saver covers: two savers on one display never both run,
// savers on distinct X servers do. Without a display, one name for all.
std::string screen_name() {
    const char* x = std::getenv("DISPLAY");
    if (x != nullptr && *x != 0) return normalised_display(x);
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland != nullptr && *wayland != 0) return std::string("wayland-") + wayland;
    return "";
}

// A look-up (create false) makes no folder and says nothing: no folder,
// no other saver.
std::string lock_folder(bool create) {
    // A chosen folder that will not do gives no lock path; the default folders are not tried
    // instead.
    if (!chosen_dir.empty()) return private_folder(chosen_dir, create) ? chosen_dir : std::string();
    const std::vector<std::string> candidates = lock_file::default_folders();
    if (create) return first_private_folder(candidates);
    for (const std::string& dir : candidates)
        if (exists(dir) && not_private(dir).empty()) return dir;
    return "";
}

// A look-up never makes the folder: no folder, no other saver.
std::string lock_path(const char* class_name, bool create) {
    std::string dir = lock_folder(create);
    if (dir.empty()) return {};
    const std::string screen = screen_name();
    // Class "Saver" on display ":1" becomes "saver%40%3a1.lock".
    return dir + "/" +
           file_name(screen.empty() ? class_name
                                    : (std::string(class_name) + "@" + screen).c_str());
}

// Folds case just as file_name does, so spellings that share a lock file share one entry.
std::string key_of(const char* class_name) {
    std::string key(class_name);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

// Takes the lock of `h` unless this process has it already: true when it
// has it afterwards, false when another process holds it. With no place
// for the lock at all, says so and answers `without`.
bool take(Held& h, const char* class_name, const char* title, bool without) {
    // Taking it again would open the file anew, and flock would treat our own first lock as
    // another holder's.
    if (h.lock != lock_file::none) return true;
    std::string path = lock_path(class_name, true);
    if (path.empty()) {
        complain_once("no private folder for the single-saver lock; running without it");
        return without;
    }
    std::string why;
    switch (lock_file::take(path, title, &h.lock, &why)) {
        case lock_file::Taken::yes:
            note_open(h.lock);
            return true;
        case lock_file::Taken::elsewhere:
            return false;
        case lock_file::Taken::failed:
            break;
    }
    complain_once("cannot open the single-saver lock " + path + ": " + why +
                  "; running without it");
    return without;
}

void drop_if_unused(std::map<std::string, Held>::iterator it) {
    // Both counts must be zero: a claim keeps the lock after the last window goes, and a window
    // keeps it after the claim.
    if (it->second.windows > 0 || it->second.claims > 0) return;
    release_lock(it->second.lock);
    held.erase(it);
}

}  // namespace

std::string first_private_folder(const std::vector<std::string>& candidates) {
    for (const std::string& dir : candidates) {
        // A candidate that can be neither made nor found is skipped without a word; one that is
        // there goes on to be judged.
        if (!make_folder_path(dir) && !exists(dir)) continue;
        const std::string why = not_private(dir);
        if (why.empty()) return dir;
        complain_once("not using " + dir + " for the single-saver lock: " + why);
    }
    return "";
}

std::string normalised_display(const std::string& display) {
    // The local socket by its path, as xcb takes it.
    static const std::string socket_folder = "/tmp/.X11-unix/X";
    std::string name = display;
    if (name.rfind(socket_folder, 0) == 0) name = ":" + name.substr(socket_folder.size());
    if (name.empty() || name[0] == '/') return name;
    // The last colon, because an IPv6 host has colons of its own.
    const size_t colon = name.rfind(':');
    if (colon == std::string::npos) return name;
    // [PROTOCOL/]HOST:NUMBER[.SCREEN]; the number without its leading zeros.
    const std::string after = name.substr(colon + 1);
    // npos when digits run to the end. For "1.0" it is 1, where the dot is accepted; "1a" leaves
    // the name as it came.
    const size_t digits = after.find_first_not_of("0123456789");
    const std::string number_text = after.substr(0, digits);
    if (number_text.empty() || (digits != std::string::npos && after[digits] != '.')) return name;
    // Nine digits at most keep stoul within range, so it cannot throw.
    const std::string number =
        std::to_string(std::stoul(number_text.substr(0, std::min<size_t>(number_text.size(), 9))));
    std::string host = name.substr(0, colon);
    std::string protocol;
    if (const size_t slash = host.find('/'); slash != std::string::npos) {
        protocol = host.substr(0, slash);
        host.erase(0, slash + 1);
    }
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    if (host.empty() || host == "unix" || protocol == "unix" || protocol == "local")
        return ":" + number;
    if (host.back() == ':') return name;  // DECnet (HOST::N), not ours to judge
    // Each distinct host is looked up once.
    static std::map<std::string, std::string> looked_up;
    // An empty entry stands for this machine. Keeping the answer also keeps the lock path steady
    // if name resolution changes while the process runs.
    auto it = looked_up.find(host);
    if (it == looked_up.end()) {
        std::string address;
        // The condition runs first and fills address before the other branch reads it.
        it =
            looked_up
                .emplace(host, lock_file::is_this_machine(host, &address) ? std::string() : address)
                .first;
    }
    if (it->second.empty()) return ":" + number;
    // A colon in the address means IPv6; brackets set it apart from the display number.
    return (it->second.find(':') != std::string::npos ? "[" + it->second + "]" : it->second) + ":" +
           number;
}

std::string instance_lock_dir() {
    return lock_folder(true);
}

void set_instance_lock_dir(const std::string& dir) {
    chosen_dir = dir;
}

// Turning locks off frees none already held; release and unclaim ignore the switch and still work.
void set_instance_locks_enabled(bool enabled) {
    locks_enabled = enabled;
}

void instance_lock_acquire(const char* class_name, const char* title) {
    if (!locks_enabled || !class_name || !*class_name) return;
    Held& h = held[key_of(class_name)];
    // The window is counted whatever follows, so its release balances. Only the first window, with
    // no claim standing, tries for the lock.
    if (h.windows++ > 0 || h.claims > 0) return;
    take(h, class_name, title, false);
}

void instance_lock_release(const char* class_name) {
    if (!class_name || !*class_name) return;
    auto it = held.find(key_of(class_name));
    // A release without a counted window, such as one opened while locks were off, changes
    // nothing.
    if (it == held.end() || it->second.windows == 0) return;
    --it->second.windows;
    drop_if_unused(it);
}

bool instance_lock_claim(const char* class_name, const char* title) {
    if (!locks_enabled || !class_name || !*class_name) return true;
    const std::string key = key_of(class_name);
    Held& h = held[key];
    // With no place for a lock, take answers true here, and the claim is counted without one.
    if (!take(h, class_name, title, true)) {
        // Removes the entry that held[key] may just have made, unless windows still count on it.
        drop_if_unused(held.find(key));
        return false;
    }
    ++h.claims;
    return true;
}

void instance_lock_unclaim(const char* class_name) {
    if (!class_name || !*class_name) return;
    auto it = held.find(key_of(class_name));
    if (it == held.end() || it->second.claims == 0) return;
    --it->second.claims;
    drop_if_unused(it);
}

bool instance_lock_held_elsewhere(const char* class_name, const char* title) {
    if (!locks_enabled || !class_name || !*class_name) return false;
    auto it = held.find(key_of(class_name));
    // Must come before the file is tried, where our own lock would look like another process's.
    if (it != held.end() && it->second.lock != lock_file::none) return false;  // ours
    std::string path = lock_path(class_name, false);
    if (path.empty()) return false;
    std::string holder_title;
    if (!lock_file::held_elsewhere(path, title ? &holder_title : nullptr)) return false;
    return !title || same_text_nocase(holder_title.c_str(), title);
}

void reset_instance_locks() {
    // Claims outlive the windows: they are the program's, not the display's.
    for (auto it = held.begin(); it != held.end();) {
        // Found first, since drop_if_unused may erase the entry under it.
        auto next = std::next(it);
        it->second.windows = 0;
        drop_if_unused(it);
        it = next;
    }
}

void instance_lock_let_go(const char* class_name) {
    if (!class_name) return;
    auto it = held.find(key_of(class_name));
    if (it == held.end() || it->second.lock == lock_file::none) return;
    release_lock(it->second.lock);
    // The counts stay, so later releases still balance. Another window does not retake the lock
    // while some are counted; a new claim does.
    it->second.lock = lock_file::none;
}

void instance_locks_close_at_exit() {
    for (std::atomic<intptr_t>& slot : open_locks) {
        // The exchange hands each lock to one caller only. The entries in held keep their old
        // numbers, so the process must end after this.
        const intptr_t lock = slot.exchange(lock_file::none);
        lock_file::release(lock);
    }
}

int instance_lock_fd(const char* class_name) {
    if (!class_name) return -1;
    auto it = held.find(key_of(class_name));
    // An entry without a lock gives -1 too, the value of none. The descriptor stays ours, and on
    // POSIX it is opened close-on-exec, so a caller must clear that flag for it to last across
    // exec.
    return it == held.end() ? -1 : static_cast<int>(it->second.lock);
}

}  // namespace w16
