/*
 * Compares two paths by the identity the file system gives each folder, the volume serial number
 * plus the 64-bit file index. Both are read from a handle opened on each path.
 */
#include "win/FolderIdentity.h"

#include <windows.h>

#include "win/UniqueHandle.h"

namespace ns {

namespace {

// The volume serial and the two halves of the file index; together they pick out one file on one
// volume.
struct TFolderId {
  DWORD VolumeSerial = 0;
  DWORD IndexHigh = 0;
  DWORD IndexLow = 0;
};

std::optional<TFolderId> FolderId(const std::string& path) {
  // A folder opens only with backup semantics; no access right is needed to
  // read its identity, and sharing everything disturbs nobody.
  UniqueFile folder(CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!folder) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(folder.get(), &information)) return std::nullopt;
  // A path that opens as a file yields no identity, so a file is never reported as matching a
  // folder.
  if (!(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
  return TFolderId{information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow};
}

}  // namespace

std::optional<bool> SameFolderOnDisk(const std::string& a, const std::string& b) {
  std::optional<TFolderId> first = FolderId(a);
  std::optional<TFolderId> second = FolderId(b);
  if (!first || !second) return std::nullopt;
  // All three parts must match: equal indexes on two different volumes are different folders.
  return first->VolumeSerial == second->VolumeSerial && first->IndexHigh == second->IndexHigh &&
         first->IndexLow == second->IndexLow;
}

}  // namespace ns
