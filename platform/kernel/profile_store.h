// How the private-profile service reads and replaces its files on the host:
// the part that differs between Linux (profile_store_linux.cpp) and Windows
// (profile_store_win32.cpp). The INI text itself is profile.cpp's business.
//
// A write takes the folder's turn, reads the file, and replaces it in one
// step from a temporary beside it; a kill at any moment leaves the old or
// the new file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace w16::profile_store {

enum class Read { ok, missing, bad };

// What a replacement keeps of the file it replaces (POSIX permission bits;
// Windows keeps the file's own security by replacing it in place).
struct Kept {
    uint32_t mode = 0;
};

// The whole text of the plain file at `path`: bad when it is something else,
// larger than `max_size`, or cannot be read; `kept` (may be null) filled.
Read read_file(const std::string& path, size_t max_size, std::string* text, Kept* kept);
// The folder part ("." for none) and the last part of a host path.
std::string folder_of(const std::string& path);
std::string base_of(const std::string& path);
// Where a write of `path` lands: the path itself, or for a symbolic link
// the file it points to. False when that cannot be told.
bool write_target(const std::string& path, std::string* target);
bool folder_exists(const std::string& folder);
// An existing file this user may write.
bool may_write(const std::string& path);
// The line ending a new file takes: the host's text files' own ("\r\n" on
// Windows, "\n" elsewhere). A file that has lines keeps its ending.
bool new_files_crlf();

// Writers of one folder take turns: held from the read of the file to its
// replacement. Not held when the folder cannot be used.
class FolderTurn {
  public:
    explicit FolderTurn(const std::string& folder);
    ~FolderTurn();
    FolderTurn(const FolderTurn&) = delete;
    FolderTurn& operator=(const FolderTurn&) = delete;
    bool held() const { return handle_ != -1; }
    // Replaces the file at `path`, in this folder, by `text`; `old` is what
    // the replaced file keeps, null for a new file (made owner-only).
    bool replace(const std::string& path, const std::string& text, const Kept* old);

  private:
    intptr_t handle_ = -1;
};

}  // namespace w16::profile_store
