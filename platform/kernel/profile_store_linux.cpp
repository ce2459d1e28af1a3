// The profile files on Linux. Writers of one folder take turns on an
// flock of the folder. The new text goes into an unnamed file (O_TMPFILE),
// which is named ".NAME.tmp" only for the rename onto the file; a kill at
// any moment leaves the old or the new file, and at most that one
// temporary, which the next write removes. Where the folder cannot hold
// unnamed files the temporary is made under that name at once.
#include "platform/kernel/profile_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace w16::profile_store {

bool new_files_crlf() {
    return false;
}
namespace {

bool write_all(int fd, const std::string& text) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// The temporary of a write of `base`; the next write removes one left by
// a kill.
std::string temporary_name(const std::string& base) {
    return "." + base + ".tmp";
}

// Writes `text` into a file of mode `mode` that ends up named `temp` in
// the folder `dir`. Unnamed until it is complete where the folder allows
// it, so a kill while it is written leaves nothing behind.
bool write_temporary(int dir, const std::string& temp, const std::string& text, mode_t mode) {
    int fd = openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        bool ok = fchmod(fd, mode) == 0 && write_all(fd, text) && fsync(fd) == 0;
        // Naming an unnamed file through /proc needs no special rights.
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        ok = ok && linkat(AT_FDCWD, self.c_str(), dir, temp.c_str(), AT_SYMLINK_FOLLOW) == 0;
        close(fd);
        if (ok) return true;
        unlinkat(dir, temp.c_str(), 0);
    }
    fd = openat(dir, temp.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = fchmod(fd, mode) == 0 && write_all(fd, text) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok) unlinkat(dir, temp.c_str(), 0);
    return ok;
}

}  // namespace

Read read_file(const std::string& path, size_t max_size, std::string* text, Kept* kept) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT ? Read::missing : Read::bad;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<unsigned long long>(st.st_size) > max_size) {
        close(fd);
        return Read::bad;
    }
    char chunk[8192];
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || text->size() + static_cast<size_t>(n) > max_size) {
            close(fd);
            return Read::bad;
        }
        if (n == 0) break;
        text->append(chunk, static_cast<size_t>(n));
    }
    close(fd);
    if (kept) kept->mode = static_cast<uint32_t>(st.st_mode);
    return Read::ok;
}

std::string folder_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Through any chain of links, at most 40.
bool write_target(const std::string& path, std::string* target) {
    std::string at = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (lstat(at.c_str(), &st) != 0) {
            if (errno != ENOENT) return false;
            *target = at;
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            *target = at;
            return true;
        }
        std::vector<char> link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 2);
        ssize_t n = readlink(at.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<size_t>(n) >= link.size()) return false;
        std::string to(link.data(), static_cast<size_t>(n));
        at = to.front() == '/' ? to : folder_of(at) + "/" + to;
    }
    return false;
}

bool folder_exists(const std::string& folder) {
    struct stat st {};
    return stat(folder.c_str(), &st) == 0;
}

bool may_write(const std::string& path) {
    return access(path.c_str(), W_OK) == 0;
}

// A folder that cannot be locked (some network file systems) is written
// without.
FolderTurn::FolderTurn(const std::string& folder)
    : handle_(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (handle_ < 0) {
        handle_ = -1;
        return;
    }
    while (flock(static_cast<int>(handle_), LOCK_EX) != 0 && errno == EINTR) {
    }
}

FolderTurn::~FolderTurn() {
    if (handle_ >= 0) close(static_cast<int>(handle_));
}

// In one rename, within the folder whose turn this is.
bool FolderTurn::replace(const std::string& path, const std::string& text, const Kept* old) {
    const int dir = static_cast<int>(handle_);
    const std::string temp = temporary_name(base_of(path));
    if (unlinkat(dir, temp.c_str(), 0) != 0 && errno != ENOENT) return false;
    mode_t mode = 0600;
    if (old) {
        mode = old->mode & 07777;
        if (mode & (S_IRGRP | S_IROTH)) mode = 0600;
    }
    if (!write_temporary(dir, temp, text, mode)) return false;
    if (renameat(dir, temp.c_str(), dir, base_of(path).c_str()) != 0) {
        unlinkat(dir, temp.c_str(), 0);
        return false;
    }
    // The rename itself reaches the disk with the folder.
    fsync(dir);
    return true;
}

}  // namespace w16::profile_store
