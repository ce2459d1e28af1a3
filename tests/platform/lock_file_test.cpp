// The host's side of the single-saver lock, on every host: a lock taken at a
// path is held against every other taker (another thread here stands in for
// another process: an flock of another open file, or a mutex owned by
// another thread), which also reads the holder's title; let go, it can be
// taken again.
#include "platform/user/lock_file.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "tests/support/scratch.h"

namespace {

using w16::lock_file::Taken;

// What another taker finds at `path`: whether it got the lock (then it lets
// go at once), and the title when the lock is held.
struct Elsewhere {
    Taken taken = Taken::failed;
    bool held = false;
    std::string title;
};

Elsewhere look_from_another_thread(const std::string& path) {
    Elsewhere seen;
    std::thread([&] {
        intptr_t lock = w16::lock_file::none;
        std::string why;
        seen.taken = w16::lock_file::take(path, "other", &lock, &why);
        if (seen.taken == Taken::yes) {
            w16::lock_file::release(lock);
        } else {
            seen.held = w16::lock_file::held_elsewhere(path, &seen.title);
        }
    }).join();
    return seen;
}

TEST(LockFile, HeldAgainstOthersUntilLetGo) {
    test_support::ScratchFolder scratch{"zl-lockfile"};
    EXPECT_EQ(w16::lock_file::not_private(scratch.path()), "");
    const std::string path = scratch.path() + "/windowsscreensaverclass.lock";

    EXPECT_FALSE(w16::lock_file::held_elsewhere(path, nullptr));  // nobody has it yet
    intptr_t lock = w16::lock_file::none;
    std::string why;
    ASSERT_EQ(w16::lock_file::take(path, "Zephlume ScreenSaver", &lock, &why), Taken::yes) << why;
    EXPECT_NE(lock, w16::lock_file::none);

    Elsewhere seen = look_from_another_thread(path);
    EXPECT_EQ(seen.taken, Taken::elsewhere);
    EXPECT_TRUE(seen.held);
    EXPECT_EQ(seen.title, "Zephlume ScreenSaver");

    w16::lock_file::release(lock);
    seen = look_from_another_thread(path);
    EXPECT_EQ(seen.taken, Taken::yes);
    EXPECT_FALSE(w16::lock_file::held_elsewhere(path, nullptr));
}

TEST(LockFile, AFileIsNoFolderForLocks) {
    test_support::ScratchFolder scratch{"zl-lockfile"};
    const std::string file = scratch.path() + "/plain";
    intptr_t lock = w16::lock_file::none;
    std::string why;
    ASSERT_EQ(w16::lock_file::take(file, nullptr, &lock, &why), Taken::yes) << why;
    w16::lock_file::release(lock);
    EXPECT_TRUE(w16::lock_file::exists(file));
    EXPECT_NE(w16::lock_file::not_private(file), "");
    EXPECT_NE(w16::lock_file::not_private(scratch.path() + "/missing"), "");
}

}  // namespace
