// One folder under several spellings is one folder; two folders are two,
// whatever their names have in common; a folder that cannot be opened
// proves nothing either way.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "ArchiveFolder.h"
#include "tasks/CopyFolder.h"
#include "win/FolderIdentity.h"

namespace ns {
namespace {

// The folder through another drive letter, as a mapped drive shows it. Wine
// shows the whole Unix file system as drive Z:, so the folder's Unix path
// is such a spelling.
std::string ThroughDriveZ(const std::string& folder) {
  using TUnixName = char* (*)(const WCHAR*);
  auto unixName = reinterpret_cast<TUnixName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (!unixName) return {};
  WCHAR wide[MAX_PATH];
  MultiByteToWideChar(CP_ACP, 0, folder.c_str(), -1, wide, MAX_PATH);
  char* utf8 = unixName(wide);
  if (!utf8) return {};
  WCHAR back[MAX_PATH];
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, back, MAX_PATH);
  HeapFree(GetProcessHeap(), 0, utf8);
  char ansi[MAX_PATH];
  WideCharToMultiByte(CP_ACP, 0, back, -1, ansi, MAX_PATH, nullptr, nullptr);
  std::string path = "Z:" + std::string(ansi);
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

TEST(FolderIdentity, OneFolderUnderAnySpellingIsOneFolder) {
  test::TArchiveFolder archives;
  const std::string folder = archives.Path().substr(0, archives.Path().size() - 1);  // C:\Архивы\<test>
  const std::string other = folder + ".dumps";
  const std::string name = folder.substr(folder.rfind('\\') + 1);
  const std::string mapped = ThroughDriveZ(folder);
  ASSERT_FALSE(mapped.empty());
  const struct {
    std::string a, b;
    std::optional<bool> same;
  } cases[] = {
      {folder, folder + "\\.", true},
      {folder, folder + "\\", true},
      {folder, "c:/архивы/" + name + "/", true},
      {folder, folder + "\\..\\" + name, true},
      {folder, mapped, true},
      {folder, mapped + "\\.", true},
      {folder, other, false},
      {folder, "C:\\", false},
      {folder, folder + "\\нет такого", std::nullopt},
      {folder, archives.Path() + "file.zip", std::nullopt},  // a file is no folder
  };
  archives.File("file.zip", "x");
  for (const auto& c : cases) {
    EXPECT_EQ(SameFolderOnDisk(c.a, c.b), c.same) << c.a << " / " << c.b;
  }
  // The editor refuses a copy folder that the file system finds to be the
  // archive folder, though the text differs.
  TTaskRecord record;
  record.DumpIB = folder;
  record.CopyFolder = mapped;
  EXPECT_EQ(CopyFolderFault(record), "");
  EXPECT_NE(CopyFolderFault(record, SameFolderOnDisk(record.CopyFolder, record.DumpIB).value_or(false)), "");
}

}  // namespace
}  // namespace ns
