// The guardian hand-over on Linux: the guardian is found beside the
// running program (/proc/self/exe) and gets the password through a pipe.
#include "shell/guardian_start.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/block_pool.h"
#include "platform/user/instance_lock.h"
#include "shell/password.h"
#include "shell/savewin.h"
#include "shell/settings.h"

namespace {

bool set_in_env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != 0;
}

std::string running_program() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    return std::string(path, static_cast<size_t>(n));
}

bool keep_across_exec(int fd) {
    const int flags = fcntl(fd, F_GETFD);
    return flags >= 0 && fcntl(fd, F_SETFD, flags & ~FD_CLOEXEC) == 0;
}

}  // namespace

namespace {

// Becomes the guardian named `name` (beside this program); returns when it
// cannot.
void exec_guardian(const char* name, const std::vector<std::string>& arguments) {
    ensure_block_pool();
    std::string password = stored_password(saver_read_size).chars();
    if (password.empty()) return;

    const std::string self = running_program();
    const std::string folder = self.substr(0, self.rfind('/') + 1);
    const std::string guardian = folder + name;
    if (self.empty() || access(guardian.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "zephlume: no %s; the saver holds the screen itself\n",
                     guardian.c_str());
        return;
    }
    // The password goes through a pipe, never the command line or the
    // environment, where other users' ps could read it.
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    const ssize_t written = write(ends[1], password.data(), password.size());
    std::fill(password.begin(), password.end(), '\0');
    close(ends[1]);
    int lock = w16::instance_lock_fd(saver_window_class);
    if (lock < 0) lock = open("/dev/null", O_RDONLY | O_CLOEXEC);  // no lock place at all
    if (written <= 0 || lock < 0 || !keep_across_exec(ends[0]) || !keep_across_exec(lock)) {
        close(ends[0]);
        return;
    }
    std::vector<std::string> words{guardian, std::to_string(lock), std::to_string(ends[0]), self};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execv(guardian.c_str(), argv.data());
    std::fprintf(stderr, "zephlume: cannot start %s: %s; the saver holds the screen itself\n",
                 guardian.c_str(), std::strerror(errno));
    close(ends[0]);
    fcntl(lock, F_SETFD, FD_CLOEXEC);
}

}  // namespace

void hand_screen_to_guardian(const std::vector<std::string>& arguments) {
    if (!set_in_env("DISPLAY")) return;
    if (const char* driver = std::getenv("SDL_VIDEODRIVER");
        driver != nullptr && *driver != 0 && std::strcmp(driver, "x11") != 0) {
        return;
    }
    exec_guardian("zephlume-guardian", arguments);
}

void hand_session_to_lock_guardian(const std::vector<std::string>& arguments) {
    exec_guardian("zephlume-guardian-wayland", arguments);
}
