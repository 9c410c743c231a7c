/*
 * Turns the task's check record into text of the form "verdict;yyyymmdd:CRC" and back, updates it
 * after a restore check and picks the dump rotation must spare. FormatCheckRecord writes what
 * ParseCheckRecord reads. AfterCheck folds one check's outcome into the record, and DumpToSpare
 * reads it back for rotation.
 */
#include "backup/CheckRecord.h"

#include <cstdio>

namespace ns {

namespace {

constexpr std::string_view PassedWord = "passed";
constexpr std::string_view FailedWord = "failed";

}  // namespace

std::string FormatCheckRecord(const TCheckRecord& record) {
  std::string text(record.NewestFailed ? FailedWord : PassedWord);
  text += ';';
  if (record.Passed) {
    char mark[32];
    std::snprintf(mark, sizeof mark, "%04d%02d%02d:%08X", record.Passed->ArchiveDate.Year,
                  record.Passed->ArchiveDate.Month, record.Passed->ArchiveDate.Day,
                  static_cast<unsigned>(record.Passed->Crc));
    text += mark;
  }
  return text;
}

TCheckRecord ParseCheckRecord(std::string_view text) {
  TCheckRecord record;
  const std::size_t semicolon = text.find(';');
  // Text with no semicolon, or with an unknown verdict, gives the default record: NewestFailed is
  // false, so DumpToSpare spares nothing.
  if (semicolon == std::string_view::npos) return {};
  const std::string_view verdict = text.substr(0, semicolon);
  if (verdict != PassedWord && verdict != FailedWord) return {};
  record.NewestFailed = verdict == FailedWord;
  const std::string mark(text.substr(semicolon + 1));
  if (mark.empty()) return record;
  int year = 0, month = 0, day = 0;
  unsigned crc = 0;
  int consumed = 0;
  // The mark must be exactly 17 characters: 8 digits, a colon and 8 hex digits.
  // "20261210:1A2B3C4D" reads as year 2026, month 12, day 10 and CRC 0x1A2B3C4D, and %n confirms
  // that all 17 were consumed.
  if (mark.size() != 17 ||
      std::sscanf(mark.c_str(), "%4d%2d%2d:%8X%n", &year, &month, &day, &crc, &consumed) != 4 ||
      consumed != 17 || !IsValidDate(year, month, day)) {
    return {};
  }
  record.Passed = TDumpMark{{year, month, day}, crc};
  return record;
}

TCheckRecord AfterCheck(TCheckRecord record, const TDumpMark& dump, bool passed) {
  record.NewestFailed = !passed;
  // A failed check leaves the older passed dump in place, so that dump stays the one DumpToSpare
  // returns.
  if (passed) record.Passed = dump;
  return record;
}

std::optional<TDumpMark> DumpToSpare(const TCheckRecord& record) {
  if (!record.NewestFailed) return std::nullopt;
  return record.Passed;
}

}  // namespace ns
