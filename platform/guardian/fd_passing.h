// One record with one file descriptor over a socket (SCM_RIGHTS), and its
// receipt: how the drawing saver hands the guardian its frame buffers.
// Header-only, so that the guardian links nothing of the program's.
#pragma once

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace w16::guard {

// Sends `size` bytes of `data` with `fd` attached; false when it could not.
inline bool send_with_fd(int socket, const void* data, size_t size, int fd) {
    iovec part{const_cast<void*>(data), size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
    ssize_t sent;
    do {
        sent = sendmsg(socket, &message, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent == static_cast<ssize_t>(size);
}

// Receives one record into `data` (at most `size` bytes) without waiting;
// a descriptor that came with it goes to *fd (close-on-exec), else *fd is
// -1. Returns what recvmsg returns (-1 with EAGAIN: nothing waits).
inline ssize_t receive_with_fd(int socket, void* data, size_t size, int* fd) {
    *fd = -1;
    iovec part{data, size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)] = {};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(socket, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (n < 0) return n;
    for (cmsghdr* h = CMSG_FIRSTHDR(&message); h != nullptr; h = CMSG_NXTHDR(&message, h)) {
        if (h->cmsg_level != SOL_SOCKET || h->cmsg_type != SCM_RIGHTS) continue;
        const size_t count = (h->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < count; ++i) {
            int got;
            std::memcpy(&got, CMSG_DATA(h) + i * sizeof(int), sizeof got);
            // One descriptor is taken; any more are closed at once.
            if (*fd < 0) {
                *fd = got;
            } else {
                close(got);
            }
        }
    }
    // A record cut short (MSG_TRUNC) is not one we can read: its size says so.
    if ((message.msg_flags & MSG_TRUNC) != 0) return static_cast<ssize_t>(size) + 1;
    return n;
}

}  // namespace w16::guard
