// The record of what the restore checks proved: it reads back as written,
// anything else reads as no record (nothing spared), and only a failed
// newest check spares the dump that passed before it.
#include "backup/CheckRecord.h"

#include <gtest/gtest.h>

namespace ns {
namespace {

const TDumpMark December10{{2026, 12, 10}, 0x1A2B3C4D};
const TDumpMark December11{{2026, 12, 11}, 0x0000FFFF};

TEST(CheckRecord, ReadsBackAsWrittenAndNothingElse) {
  for (const TCheckRecord& record : {TCheckRecord{}, TCheckRecord{December10, true}, TCheckRecord{December11, false},
                                     TCheckRecord{std::nullopt, true}}) {
    EXPECT_EQ(ParseCheckRecord(FormatCheckRecord(record)), record) << FormatCheckRecord(record);
  }
  EXPECT_EQ(FormatCheckRecord({December10, true}), "failed;20261210:1A2B3C4D");
  for (const char* text : {"", "failed", "broken;20261210:1A2B3C4D", "failed;20261310:1A2B3C4D",
                           "failed;20261210:1A2B3C4", "failed;20261210:1A2B3C4DX", "failed;2026121:01A2B3C4D"}) {
    EXPECT_EQ(ParseCheckRecord(text), TCheckRecord{}) << text;
  }
}

TEST(CheckRecord, AFailedNewestCheckSparesTheDumpThatPassedBeforeIt) {
  TCheckRecord record;
  record = AfterCheck(record, December10, false);
  EXPECT_EQ(DumpToSpare(record), std::nullopt);  // nothing ever passed
  record = AfterCheck(record, December10, true);
  EXPECT_EQ(DumpToSpare(record), std::nullopt);  // the newest passed: rotation as usual
  record = AfterCheck(record, December11, false);
  EXPECT_EQ(DumpToSpare(record), December10);
  record = AfterCheck(record, {{2026, 12, 12}, 7}, false);
  EXPECT_EQ(DumpToSpare(record), December10);
  record = AfterCheck(record, December11, true);
  EXPECT_EQ(DumpToSpare(record), std::nullopt);
  EXPECT_EQ(record.Passed, December11);
}

}  // namespace
}  // namespace ns
