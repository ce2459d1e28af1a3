// Faults on Windows: a bad memory access in a process with the saver's fault
// handlers appends the trace line and ends that process at once with the
// fault's exit code, never 0 (structured exception handling). The fault happens in a child: this
// test program run again with the child's case only.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/trace.h"
#include "shell/fault_handlers.h"
#include "tests/support/scratch.h"

namespace {

constexpr const char* kTraceVariable = "ZEPHLUME_TEST_FAULT_TRACE";

TEST(FaultChild, TouchesMemoryThatIsNotThere) {
    const char* trace = std::getenv(kTraceVariable);
    if (!trace) GTEST_SKIP() << "only run as the child process";
    trace_on = true;
    fault_handlers::install(trace);
    // An address in the first page, which is never mapped.
    volatile uintptr_t address = 16;
    *reinterpret_cast<volatile int*>(address) = 1;
    ADD_FAILURE() << "the access did not fault";
}

TEST(Faults, ABadAccessIsTracedAndEndsTheProcess) {
    test_support::ScratchFolder scratch{"zl-faults"};
    const std::string trace = scratch.path() + "\\trace.txt";
    { std::ofstream(trace, std::ios::binary) << "earlier\r\n"; }
    char self[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, self, sizeof self), 0u);
    std::string command = std::string("\"") + self + "\" --gtest_filter=FaultChild.*";
    ASSERT_TRUE(SetEnvironmentVariableA(kTraceVariable, trace.c_str()));
    STARTUPINFOA start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION child{};
    const BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0,
                                        nullptr, nullptr, &start, &child);
    SetEnvironmentVariableA(kTraceVariable, nullptr);
    ASSERT_TRUE(started) << GetLastError();
    ASSERT_EQ(WaitForSingleObject(child.hProcess, 60000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    EXPECT_EQ(code, static_cast<DWORD>(fault_exit_code));
    std::ifstream in(trace, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "earlier\r\nError caught by signal\r\n");
}

}  // namespace
