// The single-saver lock on a POSIX host: an flock on a file in a folder of
// the user's own (/run/user/<uid>/zephlume, else /tmp/zephlume-<uid>; mode
// 0700). A folder that is a link,
// belongs to another user or lets others in is never used.
#include "platform/user/lock_file.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

namespace w16::lock_file {

std::string not_private(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return "it cannot be read";
    if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
    if (!S_ISDIR(st.st_mode)) return "it is not a folder";
    if (st.st_uid != getuid()) return "it belongs to another user";
    if (st.st_mode & 077) return "others may use it";
    return "";
}

void make_folder(const std::string& path) {
    mkdir(path.c_str(), 0700);
}

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The place follows the user id alone, never a variable that may differ
// between two starts (XDG_RUNTIME_DIR, HOME, TMPDIR): the runtime folder
// the system made for the user when it is theirs and private, else a
// private folder under /tmp.
std::vector<std::string> default_folders() {
    std::vector<std::string> folders;
    const std::string uid = std::to_string(getuid());
    const std::string runtime = "/run/user/" + uid;
    if (exists(runtime) && not_private(runtime).empty()) folders.push_back(runtime + "/zephlume");
    folders.push_back("/tmp/zephlume-" + uid);
    return folders;
}

Taken take(const std::string& path, const char* title, intptr_t* lock, std::string* why) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        *why = std::strerror(errno);
        return Taken::failed;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return Taken::elsewhere;
    }
    if (ftruncate(fd, 0) == 0 && title) {
        ssize_t ignored = write(fd, title, std::strlen(title));
        (void)ignored;
    }
    *lock = fd;
    return Taken::yes;
}

void release(intptr_t lock) {
    if (lock != none) close(static_cast<int>(lock));
}

bool held_elsewhere(const std::string& path, std::string* title) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    bool elsewhere = false;
    if (flock(fd, LOCK_SH | LOCK_NB) != 0) {
        elsewhere = errno == EWOULDBLOCK;
        if (elsewhere && title) {
            char buffer[256];
            ssize_t n;
            while ((n = read(fd, buffer, sizeof buffer)) > 0 && title->size() < 4096)
                title->append(buffer, static_cast<size_t>(n));
        }
    } else {
        flock(fd, LOCK_UN);
    }
    close(fd);
    return elsewhere;
}

namespace {

// An address as text ("127.0.0.1", "::1"); IPv4 mapped into IPv6 as IPv4.
std::string address_text(const sockaddr* a) {
    char text[INET6_ADDRSTRLEN] = "";
    if (a->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a)->sin_addr, text, sizeof text);
    } else if (a->sa_family == AF_INET6) {
        const in6_addr& six = reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr;
        if (IN6_IS_ADDR_V4MAPPED(&six)) {
            inet_ntop(AF_INET, six.s6_addr + 12, text, sizeof text);
        } else {
            inet_ntop(AF_INET6, &six, text, sizeof text);
        }
    }
    return text;
}

bool loopback(const std::string& address) {
    return address.rfind("127.", 0) == 0 || address == "::1";
}

std::set<std::string> own_addresses() {
    std::set<std::string> found;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return found;
    for (const ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
        if (i->ifa_addr != nullptr) found.insert(address_text(i->ifa_addr));
    }
    freeifaddrs(list);
    found.erase("");
    return found;
}

}  // namespace

bool is_this_machine(const std::string& host, std::string* address) {
    std::string name = host;
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    *address = name;
    // This machine's own name counts even where nothing resolves it.
    char host_name[256] = "";
    if (gethostname(host_name, sizeof host_name - 1) == 0) {
        std::string own_name = host_name;
        for (char& c : own_name)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (!own_name.empty() && own_name == name) return true;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
    std::set<std::string> addresses;
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next)
        addresses.insert(address_text(a->ai_addr));
    freeaddrinfo(found);
    addresses.erase("");
    if (addresses.empty()) return false;
    const std::set<std::string> own = own_addresses();
    for (const std::string& a : addresses) {
        if (loopback(a) || own.count(a) != 0) return true;
    }
    *address = *addresses.begin();
    return false;
}

}  // namespace w16::lock_file
