#include "backup/RestoreRoom.h"

#include <gtest/gtest.h>

#include <limits>

namespace ns {
namespace {

constexpr uint64_t MB = 1024 * 1024;
constexpr uint64_t GB = 1024 * MB;

TEST(RestoreCheckRoom, TheDumpTheInfobaseAndAQuarterOfItForTheDesigner) {
  const struct {
    const char* what;
    uint64_t dump;
    std::optional<uint64_t> infobase;
    uint64_t room;
  } cases[] = {
      // A file infobase of 40 GB dumped into 4 GB: its own size counts.
      {"file infobase", 4 * GB, 40 * GB, 4 * GB + 40 * GB + 10 * GB},
      // A server infobase's size is not known here: ten times the dump.
      {"server infobase", 4 * GB, std::nullopt, 4 * GB + 40 * GB + 10 * GB},
      // An infobase smaller than its dump (a dump of an empty one) still
      // needs the dump's copy.
      {"tiny file infobase", 2 * MB, 1 * MB, 2 * MB + 1 * MB + MB / 4},
      {"empty dump", 0, std::nullopt, 0},
      {"no size overflows", std::numeric_limits<uint64_t>::max() / 4, std::nullopt,
       std::numeric_limits<uint64_t>::max()},
  };
  for (const auto& c : cases) EXPECT_EQ(RestoreCheckRoom(c.dump, c.infobase), c.room) << c.what;
  // Far above the old rule of twice the dump, which let a check fill the disk.
  EXPECT_GT(RestoreCheckRoom(4 * GB, std::nullopt), 10 * 4 * GB);
}

}  // namespace
}  // namespace ns
