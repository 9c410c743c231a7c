#pragma once
// Pruning a task's old dumps from its archive folder.
#include <optional>
#include <string>

#include "backup/CheckRecord.h"
#include "backup/DateTime.h"

namespace ns {

// Removes the task's entry ("<taskName>.dt") from the archives in `dumpIB`
// that are outdated: dated more than `days` days before today. An archive
// dated after today is never outdated: the clock is more likely wrong than
// the archive (a BIOS battery, a virtual machine restored with its old
// clock), and its entry may be the task's only good dump. Only the task's own archives are looked at: the shared
// "1C8-yymmdd.zip" ones, or with `addName` those named after the task. An
// archive left without entries is deleted. Archives whose names hold no
// real day, and archives that cannot be read or rewritten, stay as they are.
//
// A task that has failed for longer than `days` would lose its last good
// dump this way, so when no archive dated within the period holds the
// task's entry, the entry in the newest archive that holds it is kept.
//
// While the task's newest restore check failed, the dump that passed the
// check before it (`spare`) is never pruned: after a week of dumps the
// platform cannot load, it is the one backup known to restore. A same-day
// run's copy of it (PassedDumpEntryName) lives as long as it is spared, and
// is removed with any rotation that does not spare it.
//
// In the copy folder (`origin` not empty) an entry whose comment names
// another origin is not the task's: a copy made by a task of that name on
// another computer is not this task's to prune. Entries without a comment
// (copies made before origins were recorded) are the task's by their name.
//
// Reports nothing and never throws.
struct TRotationScope {
  std::optional<TDumpMark> Spare;
  std::string Origin;
};

void RotateArchives(const std::string& dumpIB, const std::string& taskName, bool addName, int days,
                    const TRotationScope& scope = {});

// The same with a given today.
void RotateArchives(const std::string& dumpIB, const std::string& taskName, bool addName, int days,
                    const TDate& today, const TRotationScope& scope = {});

}  // namespace ns
