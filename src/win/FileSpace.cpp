/*
 * Wraps Win32 file-system queries for free space and file size, and removes a folder tree
 * recursively, clearing attributes so that read-only entries are removed too.
 */
#include "win/FileSpace.h"

#include <windows.h>

#include "win/UniqueHandle.h"

namespace ns {

std::optional<uint64_t> FreeBytesAt(const std::string& folder) {
  ULARGE_INTEGER available;
  // Only the byte count available to the caller is requested, so per-user quotas are taken into
  // account.
  if (!GetDiskFreeSpaceExA(folder.c_str(), &available, nullptr, nullptr)) return std::nullopt;
  return available.QuadPart;
}

std::optional<uint64_t> FileBytes(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::nullopt;
  }
  // Joins the two 32-bit halves: a high part of 1 and a low part of 16 give 4294967312.
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool RemoveFolderTree(const std::string& folder) {
  DWORD attributes = GetFileAttributesA(folder.c_str());
  // A path that is already gone counts as removed; any other failure to read its attributes does
  // not.
  if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError() == ERROR_FILE_NOT_FOUND ||
                                                     GetLastError() == ERROR_PATH_NOT_FOUND;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    // A file, or a link to a folder elsewhere: only the name goes.
    SetFileAttributesA(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryA(folder.c_str()) != 0
                                                   : DeleteFileA(folder.c_str()) != 0;
  }
  bool removed = true;
  WIN32_FIND_DATAA found;
  UniqueFind search(FindFirstFileA((folder + "\\*").c_str(), &found));
  if (search) {
    do {
      std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      // Each entry is tried even after an earlier one failed, so as much as possible is removed.
      removed = RemoveFolderTree(folder + "\\" + name) && removed;
    } while (FindNextFileA(search.get(), &found));
  }
  SetFileAttributesA(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
  // The folder itself is still attempted when a child failed; RemoveDirectoryA then fails on the
  // non-empty folder.
  return RemoveDirectoryA(folder.c_str()) && removed;
}

}  // namespace ns
