/*
 * Starts helper programs from the test program's own folder and returns only once a named event
 * shows the helper has the archive, so the test acts while another process holds it.
 */
#include "ArchiveHolder.h"

#include <gtest/gtest.h>

namespace ns::test {

UniqueHandle StartArchiveHelper(const std::string& program, const std::string& arguments, int holdMs) {
  static int started = 0;
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, length);
  folder.erase(folder.rfind('\\') + 1);
  // The process id and a running count keep event names apart across test processes and across
  // helpers started by one test.
  const std::string eventName =
      "Nightshelf.ArchiveHelper." + std::to_string(GetCurrentProcessId()) + "." + std::to_string(++started);
  UniqueHandle ready(CreateEventA(nullptr, TRUE, FALSE, eventName.c_str()));
  EXPECT_TRUE(ready);
  std::string commandLine =
      "\"" + folder + program + "\" " + arguments + " " + eventName + " " + std::to_string(holdMs);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  EXPECT_TRUE(CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                             &process))
      << commandLine;
  CloseHandle(process.hThread);
  UniqueHandle helper(process.hProcess);
  HANDLE both[] = {ready.get(), helper.get()};
  // Waiting on the process as well ends the wait early if the helper exits without setting the
  // event, and that outcome fails the test.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 60000), WAIT_OBJECT_0) << program << " did not take " << arguments;
  return helper;
}

UniqueHandle HoldArchive(const std::string& archive, const std::string& replacement, int holdMs) {
  return StartArchiveHelper("hold_archive_process.exe", "\"" + archive + "\" \"" + replacement + "\"", holdMs);
}

DWORD ExitCodeOfHolder(const UniqueHandle& process) {
  EXPECT_EQ(WaitForSingleObject(process.get(), 120000), WAIT_OBJECT_0);
  DWORD exitCode = 99;
  GetExitCodeProcess(process.get(), &exitCode);
  return exitCode;
}

}  // namespace ns::test
