#include "backup/Rotation.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "backup/ArchiveNaming.h"
#include "backup/LocalClock.h"
#include "win/UniqueHandle.h"
#include "zip/EntryName.h"
#include "zip/ZipWriter.h"

namespace ns {

namespace {

// The task's entries in one archive: its dump and a same-day run's copy of
// the dump that passed its check.
struct TTaskEntries {
  std::optional<uint32_t> dumpCrc;
  std::optional<uint32_t> passedCopyCrc;
};

struct TArchive {
  std::string path;
  TDate date;
  // Empty for an archive that cannot be read: it stays as it is.
  std::optional<TTaskEntries> entries = {};
};

// The task's dated archives in the folder, in the order the system lists
// them. Directories are not archives; files of any attributes are.
std::vector<TArchive> DatedArchives(const std::string& folder, const std::string& taskName, bool addName,
                                    int currentYear) {
  std::vector<TArchive> archives;
  WIN32_FIND_DATAA found;
  UniqueFind search(FindFirstFileA((folder + RotationPattern(taskName, addName)).c_str(), &found));
  if (!search) return archives;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    std::string name = found.cFileName;
    if (!IsRotationCandidate(name, taskName, addName)) continue;
    if (std::optional<TDate> date = ArchiveNameDate(name, currentYear)) archives.push_back({folder + name, *date});
  } while (FindNextFileA(search.get(), &found));
  return archives;
}

// Empty for an archive that cannot be read: it stays as it is.
std::optional<TTaskEntries> TaskEntriesOf(const std::string& path, const std::string& taskName,
                                          const std::string& origin) {
  try {
    ZipWriter archive;
    archive.ZipName = path;
    archive.ReadZip();
    // Names compare by what they say, whichever code the archive stores them in.
    const std::string dumpKey = EntryNameKey(StoreEntryName(DumpEntryName(taskName)));
    const std::string passedKey = EntryNameKey(StoreEntryName(PassedDumpEntryName(taskName)));
    TTaskEntries found;
    for (const TZipEntry& entry : archive.Entries()) {
      // Copies made before origins were recorded carry no comment: by their
      // name they are the task's, as in the archive folder.
      const std::string comment = DisplayEntryComment(entry);
      if (!origin.empty() && !comment.empty() && comment != origin) continue;
      const std::string key = EntryNameKey(entry);
      if (key == dumpKey && !found.dumpCrc) found.dumpCrc = entry.crc;
      if (key == passedKey && !found.passedCopyCrc) found.passedCopyCrc = entry.crc;
    }
    return found;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The archive whose entry survives although it is outdated: the newest one
// that holds the entry, when no archive within the retention period (or
// dated after today, which is never outdated) holds it. Null when rotation
// may take every outdated entry.
const TArchive* LastGoodDump(const std::vector<TArchive>& archives, const TDate& today, int days) {
  const TArchive* newest = nullptr;
  for (const TArchive& archive : archives) {
    if (!archive.entries || !archive.entries->dumpCrc) continue;
    if (!IsOutdated(archive.date, today, days)) return nullptr;
    if (!newest || archive.date > newest->date) newest = &archive;
  }
  return newest;
}

// Removes the named entries (none at all: an outdated archive left without
// entries is only deleted).
void RemoveEntries(const std::string& path, const std::vector<std::string>& entryNames) {
  try {
    ZipWriter pruning;
    pruning.ZipName = path;
    pruning.ReadZip();
    int left = pruning.Count();
    // An archive shared with other tasks may not hold this one's entry:
    // rewriting it would copy their dumps every night for nothing.
    if (!entryNames.empty()) {
      pruning.FilesList = entryNames;
      left -= pruning.DeleteEntries();
    }
    if (left == 0) DeleteFileA(path.c_str());
  } catch (const std::exception&) {
    // The archive stays as it is; the others are still pruned.
  }
}

}  // namespace

void RotateArchives(const std::string& dumpIB, const std::string& taskName, bool addName, int days,
                    const TRotationScope& scope) {
  RotateArchives(dumpIB, taskName, addName, days, LocalNow().Date, scope);
}

void RotateArchives(const std::string& dumpIB, const std::string& taskName, bool addName, int days,
                    const TDate& today, const TRotationScope& scope) {
  try {
    std::vector<TArchive> archives = DatedArchives(ArchiveFolderPath(dumpIB), taskName, addName, today.Year);
    for (TArchive& archive : archives) archive.entries = TaskEntriesOf(archive.path, taskName, scope.Origin);
    const TArchive* kept = LastGoodDump(archives, today, days);
    auto spared = [&](const TArchive& archive, uint32_t crc) {
      return scope.Spare && scope.Spare->ArchiveDate == archive.date && scope.Spare->Crc == crc;
    };
    for (const TArchive& archive : archives) {
      if (!archive.entries) continue;
      const bool outdated = IsOutdated(archive.date, today, days);
      std::vector<std::string> doomed;
      const std::optional<uint32_t>& dump = archive.entries->dumpCrc;
      if (outdated && dump && &archive != kept && !spared(archive, *dump)) doomed.push_back(DumpEntryName(taskName));
      const std::optional<uint32_t>& passedCopy = archive.entries->passedCopyCrc;
      if (passedCopy && !spared(archive, *passedCopy)) doomed.push_back(PassedDumpEntryName(taskName));
      if (outdated || !doomed.empty()) RemoveEntries(archive.path, doomed);
    }
  } catch (...) {
    // Rotation is housekeeping: nothing it meets may fail the run.
  }
}

}  // namespace ns
