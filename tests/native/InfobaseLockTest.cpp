/*
 * Checks how WhoHoldsTheLocks sorts found locks: only a denial carrying exactly OwnLockMessage
 * belongs to this program, any other denial belongs to someone else, and a message with no denial
 * is nobody's. Also checks that PermissionCodeText spells all 64 bits as sixteen hex digits.
 */
#include "platform/InfobaseLock.h"

#include <gtest/gtest.h>

namespace ns {
namespace {

TEST(InfobaseLock, TheMessageTellsWhoseLocksTheyAre) {
  const std::string own(OwnLockMessage);
  const struct {
    TFoundLocks locks;
    TLockHolder holder;
  } cases[] = {
      {{false, "", false}, TLockHolder::Nobody},
      // A message alone locks nothing.
      {{false, own, false}, TLockHolder::Nobody},
      {{true, own, true}, TLockHolder::ThisProgram},
      // A run whose lifting failed halfway.
      {{false, own, true}, TLockHolder::ThisProgram},
      {{true, own, false}, TLockHolder::ThisProgram},
      {{true, "Обновление конфигурации", true}, TLockHolder::SomeoneElse},
      {{true, "", false}, TLockHolder::SomeoneElse},
      {{false, "", true}, TLockHolder::SomeoneElse},
      // Only the exact message is the program's.
      {{true, own + " ", true}, TLockHolder::SomeoneElse},
  };
  for (const auto& c : cases) {
    // The streamed fields name the failing case, since the rows of the table carry no names.
    EXPECT_EQ(WhoHoldsTheLocks(c.locks), c.holder)
        << c.locks.SessionsDenied << " '" << c.locks.DeniedMessage << "' " << c.locks.ScheduledJobsDenied;
  }
}

TEST(InfobaseLock, PermissionCodeSpellsEveryBitInHexadecimal) {
  EXPECT_EQ(PermissionCodeText(0), "0000000000000000");
  // The lowest nibble comes first, so a value ending in 3210 is spelled starting with 0123.
  EXPECT_EQ(PermissionCodeText(0xFEDCBA9876543210ULL), "0123456789ABCDEF");
}

}  // namespace
}  // namespace ns
