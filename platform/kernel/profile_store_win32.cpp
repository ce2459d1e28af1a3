// The profile files on Windows. Writers of one folder take turns on a named
// mutex of that folder; the new text goes into ".NAME.tmp" beside the file,
// which then takes the file's place with ReplaceFile (the file keeps its
// security and attributes) or, for a new file, MoveFileEx. A kill at any
// moment leaves the old or the new file, and at most that one temporary,
// which the next write removes. Files under %APPDATA% are the user's own
// already (the folder's permissions are inherited), and a symbolic link
// there needs an administrator's rights (or developer mode) to make, so a
// path is written as it is. Paths go through the wide API (wide_path.h):
// any character, any length.
#include "platform/kernel/profile_store.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "platform/kernel/object_name.h"
#include "platform/kernel/wide_path.h"

namespace w16::profile_store {
namespace {

std::string temporary_of(const std::string& path) {
    const std::string folder = folder_of(path);
    return folder + "\\." + base_of(path) + ".tmp";
}

bool write_new(const std::string& temp, const std::string& text) {
    HANDLE file = CreateFileW(wide_path(temp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    size_t at = 0;
    while (ok && at < text.size()) {
        DWORD part = static_cast<DWORD>(std::min<size_t>(text.size() - at, 1u << 20));
        DWORD written = 0;
        ok = WriteFile(file, text.data() + at, part, &written, nullptr) && written > 0;
        at += written;
    }
    ok = FlushFileBuffers(file) && ok;
    ok = CloseHandle(file) && ok;
    if (!ok) DeleteFileW(wide_path(temp).c_str());
    return ok;
}

}  // namespace

Read read_file(const std::string& path, size_t max_size, std::string* text, Kept* kept) {
    HANDLE file = CreateFileW(wide_path(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Read::missing
                                                                              : Read::bad;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    Read state = Read::ok;
    if (!GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || GetFileType(file) != FILE_TYPE_DISK ||
        ((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow) > max_size) {
        state = Read::bad;
    }
    char chunk[8192];
    while (state == Read::ok) {
        DWORD n = 0;
        if (!ReadFile(file, chunk, sizeof chunk, &n, nullptr) || text->size() + n > max_size) {
            state = Read::bad;
            break;
        }
        if (n == 0) break;
        text->append(chunk, n);
    }
    CloseHandle(file);
    if (state == Read::ok && kept) kept->mode = 0600;
    return state;
}

std::string folder_of(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return ".";
    // "C:\control.ini" lies in "C:\", not in the drive's current folder.
    if (slash == 0 || (slash == 2 && path[1] == ':')) return path.substr(0, slash + 1);
    return path.substr(0, slash);
}

std::string base_of(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool write_target(const std::string& path, std::string* target) {
    *target = path;
    return true;
}

bool folder_exists(const std::string& folder) {
    const DWORD attributes = GetFileAttributesW(wide_path(folder).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool new_files_crlf() {
    return true;  // as Notepad and every INI file of Windows has it
}

bool may_write(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(wide_path(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_READONLY);
}

FolderTurn::FolderTurn(const std::string& folder) {
    if (!folder_exists(folder)) return;
    HANDLE mutex = CreateMutexA(nullptr, FALSE, session_object_name("profile", folder).c_str());
    if (!mutex) return;
    // An abandoned mutex (its writer was killed) is ours all the same.
    const DWORD waited = WaitForSingleObject(mutex, INFINITE);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        CloseHandle(mutex);
        return;
    }
    handle_ = reinterpret_cast<intptr_t>(mutex);
}

FolderTurn::~FolderTurn() {
    if (!held()) return;
    HANDLE mutex = reinterpret_cast<HANDLE>(handle_);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

bool FolderTurn::replace(const std::string& path, const std::string& text, const Kept* old) {
    const std::string temp = temporary_of(path);
    if (!DeleteFileW(wide_path(temp).c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
        return false;
    if (!write_new(temp, text)) return false;
    bool ok = false;
    if (old)
        ok = ReplaceFileW(wide_path(path).c_str(), wide_path(temp).c_str(), nullptr,
                          REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
    // A new file, or a file system without ReplaceFile: one move over it.
    if (!ok)
        ok = MoveFileExW(wide_path(temp).c_str(), wide_path(path).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) DeleteFileW(wide_path(temp).c_str());
    return ok;
}

}  // namespace w16::profile_store
