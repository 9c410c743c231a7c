#include "platform/InfobaseLock.h"

namespace ns {

TLockHolder WhoHoldsTheLocks(const TFoundLocks& locks) {
  if (!locks.SessionsDenied && !locks.ScheduledJobsDenied) return TLockHolder::Nobody;
  // Both locks are set and lifted together; a run whose lifting half
  // failed leaves its message beside whichever lock is still on.
  return locks.DeniedMessage == OwnLockMessage ? TLockHolder::ThisProgram : TLockHolder::SomeoneElse;
}

std::string PermissionCodeText(std::uint64_t randomBits) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string text(16, '0');
  for (char& digit : text) {
    digit = Digits[randomBits & 0xF];
    randomBits >>= 4;
  }
  return text;
}

}  // namespace ns
