/*
 * Builds and parses archive and entry names: the folder, the "1C8-" prefix, a two-digit year,
 * month and day, an optional task name, and ".zip". Rotation and leftover cleanup recognise these
 * names through a case-insensitive wildcard matcher. The date is read back with a century window,
 * and dates are compared by day number.
 */
#include "backup/ArchiveNaming.h"

#include <cstdio>

#include "base/CaseFolding.h"

namespace ns {

namespace {

// Latin C: the prefix of every archive the program has ever written.
constexpr std::string_view ArchivePrefix = "1C8-";
constexpr std::string_view ArchiveExtension = ".zip";
constexpr std::size_t DatePartLength = 6;
// What every archive name begins with, as a pattern.
constexpr std::string_view DatedPrefixPattern = "1C8-??????";

// With addName and task "Main" the suffix is "-Main.zip"; without addName it is just ".zip".
std::string NameSuffix(std::string_view taskName, bool addName) {
  std::string suffix;
  if (addName) (suffix += '-') += taskName;
  suffix += ArchiveExtension;
  return suffix;
}

// Expects two ASCII digits; callers check them first.
int TwoDigits(std::string_view text) { return (text[0] - '0') * 10 + (text[1] - '0'); }

}  // namespace

std::string ArchiveFolderPath(std::string_view dumpIB) {
  std::string folder(dumpIB);
  // An empty path yields a bare backslash.
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return folder;
}

std::string ArchiveDatePart(const TDate& date) {
  char text[16];
  // Each part is zero-padded to two digits and the year is kept modulo 100, so year 2031 and month
  // 3 give "31" then "03".
  std::snprintf(text, sizeof text, "%02d%02d%02d", date.Year % 100, date.Month, date.Day);
  return text;
}

std::string ArchiveFileName(std::string_view dumpIB, const TDate& date, std::string_view taskName, bool addName) {
  std::string datePart = ArchiveDatePart(date);
  if (addName) (datePart += '-') += taskName;
  return ArchiveFolderPath(dumpIB) + std::string(ArchivePrefix) + datePart + std::string(ArchiveExtension);
}

std::string DumpEntryName(std::string_view taskName) { return std::string(taskName) + ".dt"; }

std::string PassedDumpEntryName(std::string_view taskName) { return "passed\\" + DumpEntryName(taskName); }

std::string RotationPattern(std::string_view taskName, bool addName) {
  return std::string(DatedPrefixPattern) + NameSuffix(taskName, addName);
}

bool MatchesPattern(std::string_view name, std::string_view pattern) {
  // Greedy matching with one backtrack point: the last "*" seen. Enough for
  // "?" and "*" and linear in practice.
  std::size_t n = 0, p = 0;
  std::size_t starPattern = std::string_view::npos, starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starPattern = p++;
      starName = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || UpperCase1251(pattern[p]) == UpperCase1251(name[n]))) {
      ++p;
      ++n;
    } else if (starPattern != std::string_view::npos) {
      p = starPattern + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool IsRotationCandidate(std::string_view fileName, std::string_view taskName, bool addName) {
  std::size_t fixed = DatedPrefixPattern.size();
  // Here '?' accepts any character, so the dated part need not be digits; the rest must equal the
  // suffix, ignoring case.
  if (fileName.size() < fixed) return false;
  return MatchesPattern(fileName.substr(0, fixed), DatedPrefixPattern) &&
         SameText1251(fileName.substr(fixed), NameSuffix(taskName, addName));
}

std::optional<TDate> ArchiveNameDate(std::string_view fileName, int currentYear) {
  // The prefix itself is not checked; only the six characters after its length must be digits.
  if (fileName.size() < ArchivePrefix.size() + DatePartLength) return std::nullopt;
  std::string_view digits = fileName.substr(ArchivePrefix.size(), DatePartLength);
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // Two-digit years land between currentYear-50 and currentYear+49. With 2031 the window starts at
  // 1981, so "31" first becomes 1931, which is below the start, and then 2031, while "90" stays
  // 1990.
  int windowStart = currentYear - 50;
  int year = windowStart - windowStart % 100 + TwoDigits(digits);
  if (year < windowStart) year += 100;
  TDate date{year, TwoDigits(digits.substr(2)), TwoDigits(digits.substr(4))};
  if (!IsValidDate(date.Year, date.Month, date.Day)) return std::nullopt;
  return date;
}

std::optional<std::string> LeftoverArchiveName(std::string_view fileName) {
  constexpr std::string_view temporary = ".tmp";
  if (!MatchesPattern(fileName, "*" + std::string(temporary))) return std::nullopt;
  std::string_view archive = fileName.substr(0, fileName.size() - temporary.size());
  constexpr std::string_view copy = ".copy";
  // Both "1C8-310307-Main.zip.copy.tmp" and "1C8-310307-Main.zip.42.tmp" yield
  // "1C8-310307-Main.zip"; a trailing dot with no digits after it is not stripped.
  if (MatchesPattern(archive, "*" + std::string(copy))) {
    archive.remove_suffix(copy.size());
  } else if (std::size_t dot = archive.rfind('.'); dot != std::string_view::npos && dot + 1 < archive.size() &&
                                                    archive.find_first_not_of("0123456789", dot + 1) == archive.npos) {
    archive = archive.substr(0, dot);
  }
  const std::string pattern = std::string(DatedPrefixPattern) + "*" + std::string(ArchiveExtension);
  // Whether the day is real does not depend on the century the year is
  // placed in.
  if (!MatchesPattern(archive, pattern) || !ArchiveNameDate(archive, 2000)) return std::nullopt;
  return std::string(archive);
}

bool IsOutdated(const TDate& archiveDate, const TDate& today, int days) {
  std::int64_t archive = DayNumber(archiveDate);
  std::int64_t now = DayNumber(today);
  // Only strictly older than `days` counts: with days 7, an archive eight days back is outdated
  // and one seven days back is not.
  return archive < now - days;
}

}  // namespace ns
