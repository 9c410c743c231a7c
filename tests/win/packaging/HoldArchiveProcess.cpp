// Another writer of an archive in a process of its own: it takes the
// archive's lock as every writer does, says so, holds it a while and puts a
// new archive in the old one's place before letting go. Arguments: the
// archive, the file that becomes the new archive, the name of an event it
// sets once it holds the lock, how long it then holds it (ms). Exit code 0
// when the new archive is in place.
#include <windows.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "win/UniqueHandle.h"
#include "zip/ZipWriter.h"

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  const std::string archive = argv[1], replacement = argv[2];
  ns::UniqueHandle held(OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[3]));
  if (!held) return 3;
  try {
    std::unique_ptr<ns::TLock> lock = ns::LockArchiveFile(ns::SystemFileSystem(), archive, 30000);
    SetEvent(held.get());
    Sleep(static_cast<DWORD>(std::atoi(argv[4])));
    const std::string pending = archive + ".tmp";
    if (!CopyFileA(replacement.c_str(), pending.c_str(), FALSE)) return 4;
    ns::SystemFileSystem().Replace(pending, archive);
    return 0;
  } catch (const std::exception&) {
    return 5;
  }
}
