#include "backup/RestoreScratch.h"

#include <windows.h>

#include <vector>

#include "tasks/TaskStore.h"
#include "win/FileSpace.h"
#include "win/TempFolder.h"
#include "win/Win32Error.h"

namespace ns {

namespace {

constexpr std::string_view LockSuffix = ".lock";
// New place names tried before giving up: each is taken by CREATE_NEW, so a
// name in use (by another instance, or a leftover) is passed over.
constexpr int PlaceAttempts = 64;

std::string Hex(unsigned long long value) {
  char text[17];
  wsprintfA(text, "%08lx%08lx", static_cast<unsigned long>(value >> 32), static_cast<unsigned long>(value));
  return text;
}

// Opens a place's lock unshared: while its check runs nobody else can, and
// the file goes when the handle is closed.
UniqueFile OpenLock(const std::string& path, DWORD disposition) {
  return UniqueFile(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

std::string RestoreLoadFolder() {
  std::string folder = ReadRestoreCheckFolder();
  return folder.empty() ? TempFilePath("") : folder;
}

std::string RestoreScratchRoot(const std::string& loadFolder) {
  std::string root = loadFolder;
  if (!root.empty() && root.back() != '\\') root += '\\';
  return root + std::string(RestoreScratchFolderName);
}

TRestoreScratch::TRestoreScratch(const std::string& root) : root_(root) {
  const unsigned long long seed =
      (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) ^ GetTickCount64();
  for (int attempt = 0; attempt < PlaceAttempts && !lock_; ++attempt) {
    // Another instance's collection may remove an empty root at any moment.
    if (!CreateDirectoryA(root_.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      ThrowLastError("CreateDirectoryA");
    }
    place_ = root_ + "\\" + Hex(seed + attempt);
    lock_ = OpenLock(place_ + std::string(LockSuffix), CREATE_NEW);
    DWORD error = GetLastError();
    if (!lock_ && error != ERROR_FILE_EXISTS && error != ERROR_PATH_NOT_FOUND && error != ERROR_SHARING_VIOLATION &&
        error != ERROR_ACCESS_DENIED) {
      ThrowLastError("CreateFileA");
    }
  }
  if (!lock_) ThrowLastError("CreateFileA");
  // The lock comes first: a place's folder is never seen without its lock
  // while its check runs. A folder of that name without its lock is a
  // leftover, now this check's to clear.
  RemoveFolderTree(place_);
  if (!CreateDirectoryA(place_.c_str(), nullptr)) ThrowLastError("CreateDirectoryA");
  infobase_ = place_ + "\\Infobase";
  dump_ = place_ + "\\Dump.dt";
  createLog_ = place_ + "\\Create.log";
  restoreLog_ = place_ + "\\Restore.log";
}

TRestoreScratch::~TRestoreScratch() {
  RemoveFolderTree(place_);
  lock_.reset();
  RemoveDirectoryA(root_.c_str());
}

void CollectRestoreLeftovers(const std::string& root) noexcept {
  try {
    std::vector<std::string> locks;
    std::vector<std::string> folders;
    {
      WIN32_FIND_DATAA found;
      UniqueFind search(FindFirstFileA((root + "\\*").c_str(), &found));
      if (!search) return;
      do {
        std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          folders.push_back(root + "\\" + name);
        } else if (name.size() > LockSuffix.size() &&
                   name.compare(name.size() - LockSuffix.size(), LockSuffix.size(), LockSuffix) == 0) {
          locks.push_back(root + "\\" + name);
        }
      } while (FindNextFileA(search.get(), &found));
    }
    // A lock that opens has no check behind it: its place goes while the
    // lock is held here, so no new check can take that name meanwhile.
    for (const std::string& lock : locks) {
      UniqueFile held = OpenLock(lock, OPEN_EXISTING);
      if (held) RemoveFolderTree(lock.substr(0, lock.size() - LockSuffix.size()));
    }
    // A place without a lock was left by a collection or a check cut off
    // between the two.
    for (const std::string& folder : folders) {
      if (!Exists(folder + std::string(LockSuffix))) RemoveFolderTree(folder);
    }
    RemoveDirectoryA(root.c_str());
  } catch (...) {
  }
}

void CollectRestoreLeftovers() noexcept {
  try {
    CollectRestoreLeftovers(RestoreScratchRoot(TempFilePath("")));
    CollectRestoreLeftovers(RestoreScratchRoot(RestoreLoadFolder()));
  } catch (...) {
  }
}

}  // namespace ns
