// The second copy of a task's dump: only the task's own entry reaches the
// copy folder, carrying its origin; an entry of another origin and an
// archive that cannot be read are left as they are and the copy fails; a
// failed copy leaves the folder as it was; leftovers of cut-off copies of
// any day are collected.
#include "backup/ArchiveCopy.h"

#include <gtest/gtest.h>

#include "TestFolder.h"
#include "zip/EntryName.h"
#include "zip/ZipCheck.h"
#include "zip/ZipWriter.h"

namespace ns {
namespace {

using namespace ns::testing;
using Names = std::vector<std::string>;

class ArchiveCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    archive_ = Pack(folder_.MakeFolder("primary"), {{"Daily.dt", Noise(300000)}, {"Other.dt", Text(1000)}});
    copies_ = folder_.MakeFolder("copies");
    target_ = copies_ + kPathSeparator + "1C8-261211.zip";
  }

  // An archive named as the day's archive in `folder`, holding these files
  // alone.
  std::string Pack(const std::string& folder, const std::map<std::string, std::string>& files) {
    ZipWriter writer;
    writer.ZipName = folder + kPathSeparator + "1C8-261211.zip";
    if (Exists(writer.ZipName)) SystemFileSystem().Remove(writer.ZipName);
    for (const auto& [name, content] : files) writer.FilesList.push_back(folder_.Write(name, content));
    EXPECT_EQ(writer.Zip(), static_cast<int>(files.size()));
    return writer.ZipName;
  }

  TEntryCopyRequest Request(const std::string& origin = Ours) {
    return {archive_, "Daily.dt", copies_, origin};
  }

  // The copy folder's archive: each entry's name and comment; every entry is sound.
  Names Entries() {
    TZipChecker copy(SystemFileSystem(), target_);
    Names entries;
    for (const TZipEntry& entry : copy.Entries()) {
      EXPECT_EQ(copy.Check(entry), std::nullopt) << entry.name;
      entries.push_back(DisplayEntryName(entry.name, entry.flags) + " | " + DisplayEntryComment(entry));
    }
    return entries;
  }

  bool Exists(const std::string& path) { return SystemFileSystem().Status(path).has_value(); }

  inline static const std::string Ours = DumpOrigin("SERVER1", "Daily");
  TTestFolder folder_;
  std::string archive_, copies_, target_;
};

TEST_F(ArchiveCopy, TheCopyHoldsTheTasksEntryAloneWithItsOrigin) {
  // Another task's entry in the day's archive of the copy folder (a task
  // of another name copying there) stays beside ours.
  ZipWriter elsewhere;
  elsewhere.ZipName = target_;
  elsewhere.CopyEntryIn(Pack(folder_.MakeFolder("server2"), {{"Склад.dt", "склад"}}), "Склад.dt", "Склад.dt",
                        DumpOrigin("SERVER2", "Склад"));
  ASSERT_EQ(CopyDumpEntry(SystemFileSystem(), Request()), std::nullopt);
  EXPECT_EQ(Entries(), (Names{"Склад.dt | Nightshelf: SERVER2\\Склад", "Daily.dt | " + Ours}));

  // A second run of the day replaces its own copy, and only that.
  const std::string again = Pack(folder_.MakeFolder("again"), {{"Daily.dt", Text(5000)}, {"Other.dt", "x"}});
  TEntryCopyRequest request = Request();
  request.Archive = again;
  ASSERT_EQ(CopyDumpEntry(SystemFileSystem(), request), std::nullopt);
  EXPECT_EQ(Entries(), (Names{"Склад.dt | Nightshelf: SERVER2\\Склад", "Daily.dt | " + Ours}));
  TZipChecker copy(SystemFileSystem(), target_);
  EXPECT_EQ(copy.Find("Daily.dt")->crc, TZipChecker(SystemFileSystem(), again).Find("Daily.dt")->crc);
  EXPECT_EQ(SystemFileSystem().ListFolder(copies_), (Names{"1C8-261211.zip"}));
}

TEST_F(ArchiveCopy, AFailedCopyLeavesTheFolderAsItWas) {
  auto madeBy = [&](const std::string& origin) {
    return [this, origin] {
      ZipWriter other;
      other.ZipName = target_;
      other.CopyEntryIn(Pack(folder_.MakeFolder("other"), {{"Daily.dt", "theirs"}}), "Daily.dt", "Daily.dt", origin);
    };
  };
  const struct {
    const char* what;
    std::function<void()> before;
    std::function<void(TFaultyFileSystem&, TEntryCopyRequest&)> fault;
    std::string reason;  // what the reason holds
  } cases[] = {
      {"a copy folder that is missing", nullptr,
       [&](TFaultyFileSystem&, TEntryCopyRequest& r) { r.CopyFolder = folder_.Path("нет такого"); }, "не найден"},
      {"a full disk", nullptr, [](TFaultyFileSystem& fs, TEntryCopyRequest&) { fs.writeBudget = 4096; }, ""},
      {"a copy damaged on its way", nullptr,
       [&](TFaultyFileSystem& fs, TEntryCopyRequest&) {
         fs.damaged = target_ + ".tmp";
         fs.xorAt[1000] = 0x10;
       },
       ""},
      {"the same task on another computer", madeBy(DumpOrigin("SERVER2", "Daily")), nullptr,
       "не этим заданием на этом компьютере (Nightshelf: SERVER2\\Daily)"},
      {"another task of this computer under that name", madeBy(DumpOrigin("SERVER1", "Daily2")), nullptr,
       "(Nightshelf: SERVER1\\Daily2)"},
      {"an entry another tool wrote", madeBy(""), nullptr, "(источник не указан)"},
      {"an archive that cannot be read", [&] { folder_.Write("copies" + std::string(1, kPathSeparator) + "1C8-261211.zip", "not an archive"); },
       nullptr, " не читается ("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (Exists(target_)) SystemFileSystem().Remove(target_);
    if (c.before) c.before();
    const std::optional<std::string> before = Exists(target_) ? std::optional(ReadAll(target_)) : std::nullopt;
    TFaultyFileSystem fs;
    TEntryCopyRequest request = Request();
    if (c.fault) c.fault(fs, request);
    auto reason = CopyDumpEntry(fs, request);
    ASSERT_TRUE(reason.has_value());
    EXPECT_NE(reason->find(c.reason), std::string::npos) << *reason;
    if (before) {
      EXPECT_EQ(ReadAll(target_), *before);
      EXPECT_NE(reason->find("оставлен как есть"), std::string::npos) << *reason;
    } else {
      EXPECT_FALSE(Exists(target_));
    }
    EXPECT_EQ(SystemFileSystem().ListFolder(copies_), before ? Names{"1C8-261211.zip"} : Names{});
  }
}

TEST_F(ArchiveCopy, LeftoversOfCopiesCutOffOnAnyDayAreCollected) {
  const Names leftovers{"1C8-261201.zip.copy.tmp", "1C8-261130-Weekly.zip.tmp", "1C8-261129.zip.3.tmp"};
  const Names others{"1C8-261128.zip.tmp", "1C8-abcdef.zip.tmp", "notes.tmp", "1C8-261127.zip"};
  for (const auto& name : leftovers) folder_.Write("copies" + std::string(1, kPathSeparator) + name, "cut off");
  for (const auto& name : others) folder_.Write("copies" + std::string(1, kPathSeparator) + name, "other");
  // A writer at work on that archive right now.
  auto busy = SystemFileSystem().TryLock(ZipWriter::LockPath(copies_ + kPathSeparator + "1C8-261128.zip"));
  ASSERT_TRUE(busy);
  ASSERT_EQ(CopyDumpEntry(SystemFileSystem(), Request()), std::nullopt);
  Names left = SystemFileSystem().ListFolder(copies_);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (Names{"1C8-261127.zip", "1C8-261128.zip.lock", "1C8-261128.zip.tmp", "1C8-261211.zip",
                         "1C8-abcdef.zip.tmp", "notes.tmp"}));
}

}  // namespace
}  // namespace ns
