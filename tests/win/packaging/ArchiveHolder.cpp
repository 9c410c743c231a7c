#include "ArchiveHolder.h"

#include <gtest/gtest.h>

namespace ns::test {

UniqueHandle HoldArchive(const std::string& archive, const std::string& replacement, int holdMs) {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, length);
  folder.erase(folder.rfind('\\') + 1);
  const std::string eventName = "Nightshelf.ArchiveHolder." + std::to_string(GetCurrentProcessId());
  UniqueHandle held(CreateEventA(nullptr, TRUE, FALSE, eventName.c_str()));
  EXPECT_TRUE(held);
  std::string commandLine = "\"" + folder + "hold_archive_process.exe\" \"" + archive + "\" \"" + replacement +
                            "\" " + eventName + " " + std::to_string(holdMs);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  EXPECT_TRUE(CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                             &process))
      << commandLine;
  CloseHandle(process.hThread);
  UniqueHandle holder(process.hProcess);
  HANDLE both[] = {held.get(), holder.get()};
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 60000), WAIT_OBJECT_0) << "the holder did not lock " << archive;
  return holder;
}

DWORD ExitCodeOfHolder(const UniqueHandle& process) {
  EXPECT_EQ(WaitForSingleObject(process.get(), 120000), WAIT_OBJECT_0);
  DWORD exitCode = 99;
  GetExitCodeProcess(process.get(), &exitCode);
  return exitCode;
}

}  // namespace ns::test
