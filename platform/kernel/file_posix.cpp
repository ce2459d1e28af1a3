// The trace-file primitives (_lopen, _lcreat, _llseek, _lwrite, _lclose) and
// the run-time's file_exists / rename_file / remove_file over host files.
//
// Trace files live in a folder the user names, which may be shared (/tmp).
// So files are opened without following a symbolic link, created owner-only,
// and a file that is not a regular file of our own counts as one that cannot
// be opened.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include "platform/kernel/file_table.h"
#include "platform/kernel/files.h"
#include "platform/win16.h"

namespace w16 {
namespace {

// A handle for fd, which is closed when there is none.
HFILE add_handle(int fd) {
    const HFILE file = file_table::add(fd);
    if (file == HFILE_ERROR) close(fd);
    return file;
}

int fd_of(HFILE file) {
    return file_table::descriptor(file);
}

// Opens with `flags` and keeps the descriptor only for a regular file owned
// by this user. O_NONBLOCK keeps a FIFO planted under the name from blocking
// the open; it is cleared again for the writes.
int open_own_file(const std::string& path, int flags, mode_t mode) {
    int fd = open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, mode);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        close(fd);
        return -1;
    }
    int fl = fcntl(fd, F_GETFL);
    if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

}  // namespace

std::string host_path(const char* dos_path) {
    std::string path = dos_path ? dos_path : "";
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

HFILE _lopen(const char* path, INT mode) {
    if (!path) return HFILE_ERROR;
    int access;
    switch (mode & 3) {
        case OF_READ:
            access = O_RDONLY;
            break;
        case OF_WRITE:
            access = O_WRONLY;
            break;
        case OF_READWRITE:
            access = O_RDWR;
            break;
        default:
            return HFILE_ERROR;
    }
    int fd = open_own_file(host_path(path), access, 0);
    return fd < 0 ? HFILE_ERROR : add_handle(fd);
}

HFILE _lcreat(const char* path, INT /*attributes*/) {
    if (!path) return HFILE_ERROR;
    // Truncated only once it is known to be ours.
    int fd = open_own_file(host_path(path), O_RDWR | O_CREAT, 0600);
    if (fd < 0) return HFILE_ERROR;
    if (ftruncate(fd, 0) != 0) {
        close(fd);
        return HFILE_ERROR;
    }
    return add_handle(fd);
}

LONG _llseek(HFILE file, LONG offset, INT origin) {
    int fd = fd_of(file);
    if (fd < 0) return HFILE_ERROR;
    int whence;
    switch (origin) {
        case FILE_BEGIN:
            whence = SEEK_SET;
            break;
        case FILE_CURRENT:
            whence = SEEK_CUR;
            break;
        case FILE_END:
            whence = SEEK_END;
            break;
        default:
            return HFILE_ERROR;
    }
    off_t at = lseek(fd, offset, whence);
    if (at < 0 || at > 0x7FFFFFFF) return HFILE_ERROR;
    return static_cast<LONG>(at);
}

UINT _lwrite(HFILE file, const void* data, UINT count) {
    constexpr UINT failed = static_cast<UINT>(HFILE_ERROR);
    int fd = fd_of(file);
    if (fd < 0 || (!data && count)) return failed;
    const char* p = static_cast<const char*>(data);
    size_t left = count;
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return failed;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return count;
}

HFILE _lclose(HFILE file) {
    const int fd = file_table::remove(file);
    if (fd < 0) return HFILE_ERROR;
    return close(fd) == 0 ? 0 : HFILE_ERROR;
}

bool file_exists(const char* path) {
    if (!path) return false;
    struct stat st {};
    // A link counts, dangling or not: its name is taken.
    return lstat(host_path(path).c_str(), &st) == 0;
}

bool rename_file(const char* from, const char* to) {
    if (!from || !to) return false;
    std::string a = host_path(from), b = host_path(to);
    // As the DOS run-time, never over an existing file.
#if ZEPHLUME_HAVE_RENAMEAT2
    if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
#endif
    // Without an atomic form (the file system or the C library has none):
    // look first, as the DOS run-time did.
    struct stat st {};
    if (lstat(b.c_str(), &st) == 0) return false;
    return rename(a.c_str(), b.c_str()) == 0;
}

bool remove_file(const char* path) {
    if (!path) return false;
    return unlink(host_path(path).c_str()) == 0;
}

}  // namespace w16
