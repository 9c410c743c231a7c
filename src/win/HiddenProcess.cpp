/*
 * Starts a command line with its window hidden and no busy cursor, then waits for it within a time
 * limit. AwaitProcess does the waiting for any process handle and maps the outcome to TRunResult.
 */
#include "win/HiddenProcess.h"

#include "win/UniqueHandle.h"

namespace ns {

TRunResult RunHiddenAndWait(const std::string& commandLine, DWORD waitLimitMs, DWORD* startError) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_FORCEOFFFEEDBACK;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION info = {};
  std::string mutableCommandLine = commandLine;  // CreateProcessA may write into it
  if (!CreateProcessA(nullptr, mutableCommandLine.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr,
                      nullptr, &startup, &info)) {
    // `startError` may be null; it receives GetLastError only when the start fails.
    if (startError) *startError = GetLastError();
    return TRunResult::NotStarted;
  }
  UniqueHandle process(info.hProcess);
  UniqueHandle thread(info.hThread);

  return AwaitProcess(process.get(), waitLimitMs);
}

TRunResult AwaitProcess(HANDLE process, DWORD waitLimitMs) {
  switch (WaitForSingleObject(process, waitLimitMs)) {
    case WAIT_OBJECT_0: {
      DWORD exitCode = 0;
      // An exit code of 0 is success; if the exit code cannot be read, the run still counts as
      // succeeded.
      if (GetExitCodeProcess(process, &exitCode) && exitCode != 0) return TRunResult::Failed;
      return TRunResult::Succeeded;
    }
    case WAIT_TIMEOUT:
      // A process that runs past its limit is killed with exit code 1 and given up to 10 seconds
      // to end.
      TerminateProcess(process, 1);
      WaitForSingleObject(process, 10000);
      return TRunResult::TimedOut;
    default:
      TerminateProcess(process, 1);
      return TRunResult::Failed;
  }
}

}  // namespace ns
