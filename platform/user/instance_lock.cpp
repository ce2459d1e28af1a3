#include "platform/user/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace w16 {

namespace {

struct Held {
    int fd = -1;  // -1: another process held it when we asked
    int count = 0;
};
std::map<std::string, Held> held;
std::string chosen_dir;
bool locks_enabled = true;

// A folder that is ours alone: a real directory (not a link), owned by us,
// with no access for anyone else.
bool private_folder(const std::string& path, bool create) {
    if (create && mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

std::string file_name(const char* class_name) {
    static const char hex[] = "0123456789abcdef";
    std::string name;
    for (const char* p = class_name; *p; ++p) {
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

std::string lock_folder(bool create) {
    if (!chosen_dir.empty()) return private_folder(chosen_dir, create) ? chosen_dir : std::string();
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) {
        std::string dir = std::string(runtime) + "/zephlume";
        if (private_folder(dir, create)) return dir;
    }
    std::string dir = "/tmp/zephlume-" + std::to_string(getuid());
    return private_folder(dir, create) ? dir : std::string();
}

// A look-up never makes the folder: no folder, no other saver.
std::string lock_path(const char* class_name, bool create) {
    std::string dir = lock_folder(create);
    if (dir.empty()) return {};
    return dir + "/" + file_name(class_name);
}

std::string key_of(const char* class_name) {
    std::string key(class_name);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

bool same_text_nocase(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

std::string instance_lock_dir() {
    return lock_folder(true);
}

void set_instance_lock_dir(const std::string& dir) {
    chosen_dir = dir;
}

void set_instance_locks_enabled(bool enabled) {
    locks_enabled = enabled;
}

void instance_lock_acquire(const char* class_name, const char* title) {
    if (!locks_enabled || !class_name || !*class_name) return;
    Held& h = held[key_of(class_name)];
    if (h.count++ > 0) return;
    std::string path = lock_path(class_name, true);
    if (path.empty()) return;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return;
    }
    if (ftruncate(fd, 0) == 0 && title) {
        ssize_t ignored = write(fd, title, std::strlen(title));
        (void)ignored;
    }
    h.fd = fd;
}

void instance_lock_release(const char* class_name) {
    if (!class_name || !*class_name) return;
    auto it = held.find(key_of(class_name));
    if (it == held.end()) return;
    if (--it->second.count > 0) return;
    if (it->second.fd >= 0) close(it->second.fd);
    held.erase(it);
}

bool instance_lock_held_elsewhere(const char* class_name, const char* title) {
    if (!locks_enabled || !class_name || !*class_name) return false;
    auto it = held.find(key_of(class_name));
    if (it != held.end() && it->second.fd >= 0) return false;  // ours
    std::string path = lock_path(class_name, false);
    if (path.empty()) return false;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    bool elsewhere = false;
    if (flock(fd, LOCK_SH | LOCK_NB) != 0) {
        elsewhere = errno == EWOULDBLOCK;
        if (elsewhere && title) {
            std::string text;
            char buffer[256];
            ssize_t n;
            while ((n = read(fd, buffer, sizeof buffer)) > 0 && text.size() < 4096)
                text.append(buffer, static_cast<size_t>(n));
            elsewhere = same_text_nocase(text, title);
        }
    } else {
        flock(fd, LOCK_UN);
    }
    close(fd);
    return elsewhere;
}

void reset_instance_locks() {
    for (auto& [name, h] : held)
        if (h.fd >= 0) close(h.fd);
    held.clear();
}

}  // namespace w16
