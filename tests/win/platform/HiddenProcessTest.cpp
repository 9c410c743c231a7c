// Waiting for a designer that was started: only an end seen with exit code 0
// is a success.
#include <gtest/gtest.h>
#include <windows.h>

#include "win/HiddenProcess.h"
#include "win/UniqueHandle.h"

namespace ns {
namespace {

TEST(AwaitProcess, AWaitThatFailsIsAFailure) {
  // A handle that may not be waited on (no SYNCHRONIZE right) and one that
  // is no handle at all: the wait fails at once, the process proves nothing.
  UniqueHandle queryOnly(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, GetCurrentProcessId()));
  ASSERT_TRUE(queryOnly);
  const HANDLE cases[] = {queryOnly.get(), reinterpret_cast<HANDLE>(static_cast<intptr_t>(0x7ff0))};
  for (HANDLE process : cases) {
    ASSERT_EQ(WaitForSingleObject(process, 0), WAIT_FAILED) << process;
    EXPECT_EQ(AwaitProcess(process, 1000), TRunResult::Failed) << process;
  }
}

TEST(AwaitProcess, ExitCodesDecide) {
  const struct {
    const char* commandLine;
    TRunResult expected;
  } cases[] = {
      {"cmd.exe /c exit 0", TRunResult::Succeeded},
      {"cmd.exe /c exit 3", TRunResult::Failed},
      {"no-such-program-here.exe", TRunResult::NotStarted},
  };
  for (const auto& c : cases) EXPECT_EQ(RunHiddenAndWait(c.commandLine, 60000), c.expected) << c.commandLine;
}

}  // namespace
}  // namespace ns
