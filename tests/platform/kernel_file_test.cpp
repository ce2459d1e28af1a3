// The trace-file primitives and the run time's file services, as every host
// has them; kernel_file_posix_test.cpp adds what only POSIX hosts promise.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/win16.h"
#include "tests/platform/trace_files_fixture.h"

namespace fs = std::filesystem;
using namespace w16;
using test_support::TraceFiles;

namespace {

// The file position is traced through one handle: the append turns abc into abcde plus CR LF, the
// seek to 1 lets B replace b and leaves the position at 2, and one step on from there reports 3.
TEST_F(TraceFiles, CreateWriteSeekAppendClose) {
    HFILE f = _lcreat(dos("trace.txt").c_str(), 0);
    ASSERT_NE(f, HFILE_ERROR);
    EXPECT_EQ(_lwrite(f, "abc", 3), 3u);
    EXPECT_EQ(_lclose(f), 0);
    f = _lopen(dos("trace.txt").c_str(), OF_WRITE);
    ASSERT_NE(f, HFILE_ERROR);
    EXPECT_EQ(_llseek(f, 0, FILE_END), 3);
    EXPECT_EQ(_lwrite(f, "de\r\n", 4), 4u);
    EXPECT_EQ(_llseek(f, 1, FILE_BEGIN), 1);
    EXPECT_EQ(_lwrite(f, "B", 1), 1u);
    EXPECT_EQ(_llseek(f, 1, FILE_CURRENT), 3);
    EXPECT_EQ(_lclose(f), 0);
    EXPECT_EQ(read("trace.txt"), "aBcde\r\n");

    // _lcreat empties an existing file.
    f = _lcreat(dos("trace.txt").c_str(), 0);
    ASSERT_NE(f, HFILE_ERROR);
    EXPECT_EQ(_lclose(f), 0);
    EXPECT_EQ(read("trace.txt"), "");
}

// Opening never creates the file, and _lcreat does not make missing parent folders. A null path is
// an ordinary failure, not a crash.
TEST_F(TraceFiles, OpeningAMissingFileFails) {
    EXPECT_EQ(_lopen(dos("missing.txt").c_str(), OF_WRITE), HFILE_ERROR);
    EXPECT_EQ(_lopen(dos("missing.txt").c_str(), OF_READ), HFILE_ERROR);
    EXPECT_FALSE(fs::exists(host("missing.txt")));
    EXPECT_EQ(_lcreat(dos("no such folder\\x.txt").c_str(), 0), HFILE_ERROR);
    EXPECT_EQ(_lopen(nullptr, OF_READ), HFILE_ERROR);
}

TEST_F(TraceFiles, AFolderIsNoTraceFile) {
    fs::create_directory(host("folder.txt"));
    EXPECT_EQ(_lopen(dos("folder.txt").c_str(), OF_READ), HFILE_ERROR);
    EXPECT_EQ(_lcreat(dos("folder.txt").c_str(), 0), HFILE_ERROR);
    EXPECT_TRUE(fs::is_directory(host("folder.txt")));
}

TEST_F(TraceFiles, BadHandlesFail) {
    // _lwrite returns an unsigned count, so its failure value is HFILE_ERROR converted to UINT;
    // comparing with the plain signed constant would mix signedness.
    constexpr UINT failed = static_cast<UINT>(HFILE_ERROR);
    for (HFILE h : {HFILE(0), HFILE(-1), HFILE(999), HFILE(0x7FFF)}) {
        EXPECT_EQ(_lwrite(h, "x", 1), failed) << h;
        EXPECT_EQ(_llseek(h, 0, FILE_END), HFILE_ERROR) << h;
        EXPECT_EQ(_lclose(h), HFILE_ERROR) << h;
    }
    HFILE f = _lcreat(dos("a.txt").c_str(), 0);
    ASSERT_NE(f, HFILE_ERROR);
    // An unknown origin and a position before the start of the file both fail, yet the handle
    // stays usable: the empty write and the close below still succeed.
    EXPECT_EQ(_llseek(f, 0, 7), HFILE_ERROR);
    EXPECT_EQ(_llseek(f, -5, FILE_BEGIN), HFILE_ERROR);
    EXPECT_EQ(_lwrite(f, nullptr, 0), 0u);
    EXPECT_EQ(_lclose(f), 0);
    // Nothing has been opened since the close, so the number is still free. After another open it
    // could name a different file, as ClosedHandlesAreReused shows.
    EXPECT_EQ(_lclose(f), HFILE_ERROR);  // already closed
    EXPECT_EQ(_lwrite(f, "x", 1), failed);
}

// A freed handle number goes to the next open, so a caller must forget a handle once it is closed:
// a late write through a would land in b.txt here. The test also has b.txt open twice, through b
// and c, which must not fail.
TEST_F(TraceFiles, ClosedHandlesAreReused) {
    HFILE a = _lcreat(dos("a.txt").c_str(), 0);
    HFILE b = _lcreat(dos("b.txt").c_str(), 0);
    ASSERT_NE(a, HFILE_ERROR);
    ASSERT_NE(b, HFILE_ERROR);
    EXPECT_NE(a, b);
    EXPECT_EQ(_lclose(a), 0);
    HFILE c = _lopen(dos("b.txt").c_str(), OF_READWRITE);
    EXPECT_EQ(c, a);
    EXPECT_EQ(_lwrite(c, "c", 1), 1u);
    EXPECT_EQ(_lclose(c), 0);
    EXPECT_EQ(_lclose(b), 0);
    EXPECT_EQ(read("b.txt"), "c");
}

TEST_F(TraceFiles, ExistsRenameRemove) {
    write("trace.txt", "one");
    EXPECT_TRUE(file_exists(dos("trace.txt").c_str()));
    EXPECT_FALSE(file_exists(dos("tr0.txt").c_str()));

    // The refusal to replace is a promise of rename_file itself, since a plain POSIX rename would
    // silently overwrite the target. Both files are read back below to show that neither lost its
    // text.
    EXPECT_TRUE(rename_file(dos("trace.txt").c_str(), dos("tr0.txt").c_str()));
    EXPECT_FALSE(file_exists(dos("trace.txt").c_str()));
    EXPECT_EQ(read("tr0.txt"), "one");

    // Never over an existing file.
    write("trace.txt", "two");
    EXPECT_FALSE(rename_file(dos("trace.txt").c_str(), dos("tr0.txt").c_str()));
    EXPECT_EQ(read("tr0.txt"), "one");
    EXPECT_EQ(read("trace.txt"), "two");

    EXPECT_TRUE(remove_file(dos("trace.txt").c_str()));
    // Removing a missing file reports failure, so the result tells whether this call removed
    // something.
    EXPECT_FALSE(remove_file(dos("trace.txt").c_str()));
    EXPECT_FALSE(file_exists(dos("trace.txt").c_str()));
    EXPECT_FALSE(file_exists(nullptr));
}

}  // namespace
