// The trace-file primitives (_lopen, _lcreat, _llseek, _lwrite, _lclose) and
// the run-time's file_exists / rename_file / remove_file on Windows, over
// the C run time's files, opened by their wide names (any character, any
// length; see wide_path.h). A DOS-style path is already a path of the host.
// The trace folder (%TEMP%) lies in the user's own profile, so the checks
// the POSIX form makes against other users' files have no work here; a
// name that is not a plain file still counts as one that cannot be opened.
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <stdio.h>
#include <sys/stat.h>

#include "platform/kernel/file_table.h"
#include "platform/kernel/files.h"
#include "platform/kernel/wide_path.h"
#include "platform/win16.h"

namespace w16 {
namespace {

// A handle for fd, which is closed when there is none.
HFILE add_handle(int fd) {
    const HFILE file = file_table::add(fd);
    if (file == HFILE_ERROR) _close(fd);
    return file;
}

int fd_of(HFILE file) {
    return file_table::descriptor(file);
}

int open_plain_file(const std::string& path, int flags) {
    int fd = -1;
    if (_wsopen_s(&fd, wide_path(path).c_str(), flags | _O_BINARY | _O_NOINHERIT, _SH_DENYNO,
                  _S_IREAD | _S_IWRITE) != 0)
        return -1;
    struct _stat64 st {};
    if (_fstat64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) {
        _close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

std::string host_path(const char* dos_path) {
    return dos_path ? dos_path : "";
}

HFILE _lopen(const char* path, INT mode) {
    if (!path) return HFILE_ERROR;
    int access;
    switch (mode & 3) {
        case OF_READ:
            access = _O_RDONLY;
            break;
        case OF_WRITE:
            access = _O_WRONLY;
            break;
        case OF_READWRITE:
            access = _O_RDWR;
            break;
        default:
            return HFILE_ERROR;
    }
    int fd = open_plain_file(host_path(path), access);
    return fd < 0 ? HFILE_ERROR : add_handle(fd);
}

HFILE _lcreat(const char* path, INT /*attributes*/) {
    if (!path) return HFILE_ERROR;
    // Truncated only once it is known to be a plain file.
    int fd = open_plain_file(host_path(path), _O_RDWR | _O_CREAT);
    if (fd < 0) return HFILE_ERROR;
    if (_chsize_s(fd, 0) != 0) {
        _close(fd);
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
    const long long at = _lseeki64(fd, offset, whence);
    if (at < 0 || at > 0x7FFFFFFF) return HFILE_ERROR;
    return static_cast<LONG>(at);
}

UINT _lwrite(HFILE file, const void* data, UINT count) {
    constexpr UINT failed = static_cast<UINT>(HFILE_ERROR);
    int fd = fd_of(file);
    if (fd < 0 || (!data && count)) return failed;
    const char* p = static_cast<const char*>(data);
    UINT left = count;
    while (left > 0) {
        const int n = _write(fd, p, left);
        if (n <= 0) return failed;
        p += n;
        left -= static_cast<UINT>(n);
    }
    return count;
}

HFILE _lclose(HFILE file) {
    const int fd = file_table::remove(file);
    if (fd < 0) return HFILE_ERROR;
    return _close(fd) == 0 ? 0 : HFILE_ERROR;
}

bool file_exists(const char* path) {
    return path && _waccess(wide_path(host_path(path)).c_str(), 0) == 0;
}

bool rename_file(const char* from, const char* to) {
    if (!from || !to) return false;
    // The run time's rename never replaces an existing file, as DOS's did not.
    return _wrename(wide_path(host_path(from)).c_str(), wide_path(host_path(to)).c_str()) == 0;
}

bool remove_file(const char* path) {
    return path && _wunlink(wide_path(host_path(path)).c_str()) == 0;
}

}  // namespace w16
