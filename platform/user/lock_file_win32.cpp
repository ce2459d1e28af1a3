// The single-saver lock on Windows: a named mutex per lock path (in the
// user's session, so per user), owned by the process that holds the lock;
// Windows hands an abandoned mutex on when its owner dies, so a crashed
// saver never blocks the next one. The lock file beside it in
// %APPDATA%\Zephlume holds only the holder's title. Folders under the
// user's profile inherit its permissions, so any folder there is private.
#include "platform/user/lock_file.h"

#include <windows.h>

#include <cstdint>
#include <cstring>

#include "platform/kernel/folders.h"
#include "platform/kernel/object_name.h"

namespace w16::lock_file {
namespace {

void write_title(const std::string& path, const char* title) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    if (title) WriteFile(file, title, static_cast<DWORD>(std::strlen(title)), &written, nullptr);
    CloseHandle(file);
}

std::string read_title(const std::string& path) {
    std::string text;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return text;
    char buffer[256];
    DWORD n = 0;
    while (ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0 && text.size() < 4096)
        text.append(buffer, n);
    CloseHandle(file);
    return text;
}

}  // namespace

std::string not_private(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return "it cannot be read";
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return "it is not a folder";
    return "";
}

void make_folder(const std::string& path) {
    make_folder_path(path);
}

bool exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> default_folders() {
    std::vector<std::string> folders;
    const std::string config = config_folder();
    if (!config.empty()) folders.push_back(config);
    return folders;
}

Taken take(const std::string& path, const char* title, intptr_t* lock, std::string* why) {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, session_object_name("lock", path).c_str());
    if (!mutex) {
        *why = "no mutex (error " + std::to_string(GetLastError()) + ")";
        return Taken::failed;
    }
    const DWORD waited = WaitForSingleObject(mutex, 0);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        CloseHandle(mutex);
        return Taken::elsewhere;
    }
    write_title(path, title);
    *lock = reinterpret_cast<intptr_t>(mutex);
    return Taken::yes;
}

void release(intptr_t lock) {
    if (lock == none) return;
    HANDLE mutex = reinterpret_cast<HANDLE>(lock);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

bool held_elsewhere(const std::string& path, std::string* title) {
    HANDLE mutex = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE,
                              session_object_name("lock", path).c_str());
    if (!mutex) return false;  // nobody has it open, so nobody holds it
    const DWORD waited = WaitForSingleObject(mutex, 0);
    const bool elsewhere = waited == WAIT_TIMEOUT;
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) ReleaseMutex(mutex);
    CloseHandle(mutex);
    if (elsewhere && title) *title = read_title(path);
    return elsewhere;
}

// A display name on Windows comes from an X server of another program's
// (an X server for Windows, or a remote one): its host is taken as written.
bool is_this_machine(const std::string& host, std::string* address) {
    std::string name = host;
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    *address = name;
    return name == "localhost" || name == "::1" || name.rfind("127.", 0) == 0;
}

}  // namespace w16::lock_file
