// The trace-file primitives on a POSIX host: created owner-only, links never
// followed, and only regular files of this user's own opened.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/win16.h"
#include "tests/platform/trace_files_fixture.h"

namespace fs = std::filesystem;
using namespace w16;
using test_support::TraceFiles;

namespace {

// The mode is compared exactly: 0600 leaves group and others without any access to a trace.
TEST_F(TraceFiles, CreatedOwnerOnly) {
    HFILE f = _lcreat(dos("trace.txt").c_str(), 0);
    ASSERT_NE(f, HFILE_ERROR);
    EXPECT_EQ(_lclose(f), 0);
    struct stat st {};
    ASSERT_EQ(stat(host("trace.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Three ways through a link are tried: opening its target, truncating its target, and creating a
// missing target through a dangling link. The last two reads prove that the failures came before
// any effect on the target.
TEST_F(TraceFiles, LinksAreNeverFollowed) {
    write("target.txt", "keep me");
    fs::create_symlink(host("target.txt"), host("link.txt"));
    fs::create_symlink(host("nowhere.txt"), host("dangling.txt"));
    EXPECT_EQ(_lopen(dos("link.txt").c_str(), OF_WRITE), HFILE_ERROR);
    EXPECT_EQ(_lcreat(dos("link.txt").c_str(), 0), HFILE_ERROR);
    EXPECT_EQ(_lcreat(dos("dangling.txt").c_str(), 0), HFILE_ERROR);
    EXPECT_EQ(read("target.txt"), "keep me");
    EXPECT_FALSE(fs::exists(host("nowhere.txt")));
}

TEST_F(TraceFiles, OnlyRegularFilesOfOurOwnOpen) {
    ASSERT_EQ(mkfifo(host("fifo.txt").c_str(), 0600), 0);
    // Neither blocks on the FIFO nor accepts it.
    EXPECT_EQ(_lopen(dos("fifo.txt").c_str(), OF_READ), HFILE_ERROR);
    // Opening a FIFO without a peer normally blocks, so a regression here may show as a hanging
    // test and not as a failed one.
    EXPECT_EQ(_lopen(dos("fifo.txt").c_str(), OF_WRITE), HFILE_ERROR);
    EXPECT_EQ(_lcreat(dos("fifo.txt").c_str(), 0), HFILE_ERROR);
    fs::create_directory(host("folder.txt"));
    EXPECT_EQ(_lopen(dos("folder.txt").c_str(), OF_READ), HFILE_ERROR);

    // Only root can give a file away, so the foreign file is made here under root. Other users try
    // a system file they can normally read, which makes ownership and not permission the reason
    // for refusal.
    if (geteuid() == 0) {
        write("theirs.txt", "their text");
        ASSERT_EQ(chown(host("theirs.txt").c_str(), 65534, 65534), 0);
        EXPECT_EQ(_lopen(dos("theirs.txt").c_str(), OF_WRITE), HFILE_ERROR);
        EXPECT_EQ(_lcreat(dos("theirs.txt").c_str(), 0), HFILE_ERROR);
        EXPECT_EQ(read("theirs.txt"), "their text");  // not truncated
    } else {
        struct stat st {};
        ASSERT_EQ(stat("/etc/passwd", &st), 0);
        ASSERT_NE(st.st_uid, geteuid());
        EXPECT_EQ(_lopen("\\etc\\passwd", OF_READ), HFILE_ERROR);
    }
}

// A check that followed the link would call the name free. It counts as taken, so the rename is
// refused and the source stays where it was.
TEST_F(TraceFiles, ADanglingLinkTakesItsName) {
    fs::create_symlink(host("nowhere"), host("dangling.txt"));
    EXPECT_TRUE(file_exists(dos("dangling.txt").c_str()));
    write("trace.txt", "one");
    EXPECT_FALSE(rename_file(dos("trace.txt").c_str(), dos("dangling.txt").c_str()));
    EXPECT_EQ(read("trace.txt"), "one");
}

}  // namespace
