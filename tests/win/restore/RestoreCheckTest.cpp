// The restore check as the worker runs it, against the stand-in platform:
// a sound dump is loaded, and each way it can fail — the archive's entry
// damaged after it was written, a dump the designer refuses, a designer that
// hangs or leaves no log, two designer runs that together outlast the one
// time limit, no room for the infobase the dump makes — says so in the lines
// for the task's log. No scratch file outlives a check, and what a check cut
// off left behind is collected, while a live check's place is left alone.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "ArchiveHolder.h"
#include "StandinTestSupport.h"
#include "backup/Messages.h"
#include "backup/Packaging.h"
#include "backup/RestoreCheck.h"
#include "backup/RestoreScratch.h"
#include "win/TempFolder.h"

namespace ns {
namespace {

using standin::test::DesignerCommand;
using standin::test::kStatePath;
using standin::test::MakeFileInfobase;
using standin::test::PathExists;
using standin::test::ReadFileBytes;
using standin::test::RunHidden;
using standin::test::ScratchFolder;
using standin::test::WriteFileBytes;

constexpr uint64_t Plenty = uint64_t(1) << 40;

std::string Line(std::string_view text) { return std::string(text) + "\r\n"; }

class RestoreCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Blanks and Cyrillic letters in the folder the check loads in: every
    // path is quoted.
    folder_ = ScratchFolder("Restore Check");
    loadFolder_ = folder_ + "\\Загрузка проверки";
    CreateDirectoryA(loadFolder_.c_str(), nullptr);
    WriteFileBytes(kStatePath, "");
  }
  void TearDown() override { WriteFileBytes(kStatePath, ""); }

  // A dump of an infobase with this description, written by the designer
  // and packed as the worker packs it; the request that checks it.
  TRestoreCheckRequest Packed(const std::string& description) {
    std::string source = folder_ + "\\Source Base";
    MakeFileInfobase(source, 1000, "[Infobase]\r\nSize=300000\r\n" + description);
    std::string dump = folder_ + "\\Daily.dt";
    DeleteFileA(dump.c_str());
    std::string log = folder_ + "\\Dump.log";
    EXPECT_EQ(RunHidden(DesignerCommand("V83.Application") + " CONFIG /F" + source + " /DumpIB" + dump + " /Out" + log)
                  .ExitCode,
              0u)
        << ReadFileBytes(log);
    TPackOutcome packed = PackDump(folder_, "Daily", false, dump, {2026, 12, 11});
    EXPECT_TRUE(packed.Packed) << packed.Failure;
    TRestoreCheckRequest request;
    request.Executable = DesignerCommand("V83.Application");
    request.Archive = packed.Archive;
    request.EntryName = "Daily.dt";
    request.ScratchRoot = RestoreScratchRoot(loadFolder_);
    request.TimeLimitMs = 60000;
    request.FreeBytes = Plenty;
    return request;
  }

  void ExpectNoScratchLeft() const {
    EXPECT_FALSE(PathExists(RestoreScratchRoot(loadFolder_))) << "the check's folder was left behind";
  }

  std::string folder_;
  std::string loadFolder_;
};

// Inverts one byte in the middle of the archive's only entry's data.
void DamageArchive(const std::string& archive) {
  std::string bytes = ReadFileBytes(archive);
  bytes[bytes.size() / 2] ^= 0x5A;
  WriteFileBytes(archive, bytes);
}

TEST_F(RestoreCheckTest, OutcomeOfEachWayTheCheckCanGo) {
  const struct {
    const char* what;
    const char* description;  // of the infobase that is dumped
    const char* knobs;        // the stand-in's load knobs
    std::function<void(TRestoreCheckRequest&)> change;
    TRestoreVerdict verdict;
    std::string linesBegin;
    const char* linesHold;  // somewhere in the lines after their beginning
  } cases[] = {
      {"a sound dump", "", "", nullptr, TRestoreVerdict::Loaded, Line(MessageRestoreLoaded), ""},
      {"the archive's entry damaged after it was read back", "", "[Restore]\r\nHang=1\r\n",
       [](TRestoreCheckRequest& request) { DamageArchive(request.Archive); }, TRestoreVerdict::Failed,
       Line(MessageRestoreFailed) + Line(MessageRestoreUnreadable), "the data"},
      {"a dump the designer refuses", "DamagedDump=1\r\n", "", nullptr, TRestoreVerdict::Failed,
       Line(MessageRestoreFailed), "Файл выгрузки поврежден"},
      {"a designer that hangs", "", "[Restore]\r\nHang=1\r\n",
       [](TRestoreCheckRequest& request) { request.TimeLimitMs = 3000; }, TRestoreVerdict::Failed,
       Line(MessageRestoreFailed) + std::string(MessageRestoreStopped), ""},
      {"a load that fails without a log", "", "[Restore]\r\nFailExit=3\r\nNoLog=1\r\n", nullptr,
       TRestoreVerdict::Failed, Line(MessageRestoreFailed) + Line(MessageRestoreLeftNoLog), ""},
      {"two designer runs that each fit the limit but not together", "",
       "[Restore]\r\nCreateSlow=5000\r\nSlow=5000\r\n",
       [](TRestoreCheckRequest& request) { request.TimeLimitMs = 8000; }, TRestoreVerdict::Failed,
       Line(MessageRestoreFailed), MessageRestoreStopped.data()},
      {"no room for the server infobase ten times the dump", "", "",
       [](TRestoreCheckRequest& request) { request.FreeBytes = 2000000; }, TRestoreVerdict::Skipped,
       std::string(MessageRestoreNoRoom), "свободно 1 МБ)"},
      {"room for twice the dump but not for the file infobase it came from", "", "",
       [](TRestoreCheckRequest& request) {
         request.InfobaseBytes = 64 << 20;
         request.FreeBytes = 32 << 20;
       },
       TRestoreVerdict::Skipped, std::string(MessageRestoreNoRoom), "(нужно 81 МБ, свободно 32 МБ)"},
      {"a folder for the checks that does not exist", "", "",
       [](TRestoreCheckRequest& request) { request.FreeBytes.reset(); }, TRestoreVerdict::Failed,
       Line(MessageRestoreFailed) + std::string(MessageRestoreFolderUnusable), loadFolder_.c_str()},
      {"room for the file infobase it came from", "", "",
       [](TRestoreCheckRequest& request) {
         request.InfobaseBytes = 16 << 20;
         request.FreeBytes = 21 << 20;
       },
       TRestoreVerdict::Loaded, Line(MessageRestoreLoaded), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TRestoreCheckRequest request = Packed(c.description);
    WriteFileBytes(kStatePath, c.knobs);
    if (c.change) c.change(request);
    const TRestoreCheckOutcome outcome = CheckByRestore(request);
    EXPECT_EQ(outcome.Verdict, c.verdict) << outcome.Lines;
    EXPECT_EQ(outcome.Lines.substr(0, c.linesBegin.size()), c.linesBegin) << outcome.Lines;
    EXPECT_NE(outcome.Lines.find(c.linesHold, c.linesBegin.size()), std::string::npos) << outcome.Lines;
    EXPECT_EQ(outcome.Lines.substr(outcome.Lines.size() - 2), "\r\n");
    ExpectNoScratchLeft();
    // The archive the check read stays as it was written.
    EXPECT_TRUE(PathExists(request.Archive));
    WriteFileBytes(kStatePath, "");
  }
}

TEST_F(RestoreCheckTest, LeftoversOfChecksCutOffGoAndALiveCheckStays) {
  const std::string root = RestoreScratchRoot(loadFolder_);
  std::optional<TRestoreScratch> live;
  live.emplace(root);
  WriteFileBytes(live->Dump(), "the dump a check is loading now");
  // A check killed with its place and its lock, and one cut off between
  // removing its place and its lock.
  const std::string killed = root + "\\00000000deadbeef";
  CreateDirectoryA(killed.c_str(), nullptr);
  CreateDirectoryA((killed + "\\Infobase").c_str(), nullptr);
  WriteFileBytes(killed + "\\Infobase\\1Cv8.1CD", "stale");
  WriteFileBytes(killed + ".lock", "");
  const std::string unlocked = root + "\\0000000012345678";
  CreateDirectoryA(unlocked.c_str(), nullptr);
  WriteFileBytes(unlocked + "\\Dump.dt", "stale");
  // What is not a place of a check is not the collection's.
  WriteFileBytes(root + "\\notes.txt", "the administrator's");

  CollectRestoreLeftovers(root);
  for (const std::string& gone : {killed, killed + ".lock", unlocked}) {
    EXPECT_FALSE(PathExists(gone)) << gone;
  }
  EXPECT_EQ(ReadFileBytes(live->Dump()), "the dump a check is loading now");
  EXPECT_EQ(ReadFileBytes(root + "\\notes.txt"), "the administrator's");

  // Once over, a check leaves nothing of its own.
  live.reset();
  DeleteFileA((root + "\\notes.txt").c_str());
  CollectRestoreLeftovers(root);
  ExpectNoScratchLeft();
}

// Another process writes the archive as the check begins: the check waits
// for it and proves what that writer left, rather than read an archive that
// is being replaced under it.
TEST_F(RestoreCheckTest, TheCheckWaitsForAWriterOfTheArchiveAndProvesWhatItLeft) {
  TRestoreCheckRequest request = Packed("");
  const std::string sound = folder_ + "\\Sound.zip";
  ASSERT_TRUE(CopyFileA(request.Archive.c_str(), sound.c_str(), FALSE));
  DamageArchive(request.Archive);
  UniqueHandle writer = test::HoldArchive(request.Archive, sound, 1500);
  const TRestoreCheckOutcome outcome = CheckByRestore(request);
  EXPECT_EQ(outcome.Verdict, TRestoreVerdict::Loaded) << outcome.Lines;
  EXPECT_EQ(test::ExitCodeOfHolder(writer), 0u);
}

}  // namespace
}  // namespace ns
