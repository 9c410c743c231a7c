#pragma once
// What the task's restore checks proved, kept beside the task so that
// rotation can spare the last dump the platform could load. A dump is known
// by the day of its archive and its CRC-32, not by a path: so it is found
// again in the archive folder and in the copy folder (the copy holds the
// same data), and after either folder has been moved or renamed. Rotation
// reads this record; it is not worth rewriting a large archive after every
// check to keep it inside the archive.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "backup/DateTime.h"

namespace ns {

// One dump as rotation finds it in any folder.
struct TDumpMark {
  TDate ArchiveDate;
  uint32_t Crc = 0;
  bool operator==(const TDumpMark&) const = default;
};

struct TCheckRecord {
  // The newest dump that passed its check.
  std::optional<TDumpMark> Passed;
  // Whether the newest check failed.
  bool NewestFailed = false;
  bool operator==(const TCheckRecord&) const = default;
};

// "failed;20261210:1A2B3C4D" (the newest check's verdict; the dump that
// passed, when one did).
std::string FormatCheckRecord(const TCheckRecord& record);
// An empty record for text that does not read as one: nothing is spared.
TCheckRecord ParseCheckRecord(std::string_view text);

// The record after a check of `dump`.
TCheckRecord AfterCheck(TCheckRecord record, const TDumpMark& dump, bool passed);

// The dump that no rotation may prune: the newest that passed, while the
// newest checked dump failed. Empty otherwise.
std::optional<TDumpMark> DumpToSpare(const TCheckRecord& record);

}  // namespace ns
