// The second copy reads the primary archive under its lock: while another
// process writes that archive, the copy waits for it and then copies what
// that writer left, so the writer never meets a reader it has to fail on.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "ArchiveFolder.h"
#include "ArchiveHolder.h"
#include "backup/ArchiveCopy.h"
#include "backup/Packaging.h"
#include "zip/ZipCheck.h"

namespace ns {
namespace {

using test::TArchiveFolder;

const TDate December6{2026, 12, 6};

uint32_t EntryCrc(const std::string& archive, const std::string& entry) {
  TZipChecker checker(SystemFileSystem(), archive);
  const TZipEntry* found = checker.Find(entry);
  EXPECT_TRUE(found) << archive;
  return found ? found->crc : 0;
}

TEST(CopyUnderLock, TheCopyWaitsForAWriterOfThePrimaryArchiveAndCopiesWhatItLeft) {
  TArchiveFolder folder;
  const std::string next = folder.Path() + "next\\", copies = folder.Path() + "copies\\";
  ASSERT_TRUE(CreateDirectoryA(next.c_str(), nullptr) && CreateDirectoryA(copies.c_str(), nullptr));
  TPackOutcome old = PackDump(folder.Path(), "Daily", false, folder.Dump("Daily", 1000), December6);
  ASSERT_TRUE(old) << old.Failure;
  TPackOutcome written = PackDump(next, "Daily", false, folder.NoisyDump("Daily", 5000), December6);
  ASSERT_TRUE(written) << written.Failure;
  ASSERT_NE(old.Crc, written.Crc);

  UniqueHandle writer = test::HoldArchive(old.Archive, written.Archive, 1500);
  std::optional<std::string> failure =
      CopyDumpEntry(SystemFileSystem(), {old.Archive, "Daily.dt", copies, DumpOrigin("SERVER1", "Daily")});
  EXPECT_EQ(failure, std::nullopt) << failure.value_or("");
  EXPECT_EQ(test::ExitCodeOfHolder(writer), 0u);
  EXPECT_EQ(EntryCrc(copies + "1C8-261206.zip", "Daily.dt"), written.Crc);
}

}  // namespace
}  // namespace ns
