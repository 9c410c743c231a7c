#pragma once
// The locks an exclusive dump puts on a server infobase: the session start
// lock (users who try to log on are told OwnLockMessage; only the
// designer started with the run's permission code gets in) and the
// scheduled jobs lock (the scheduler starts no background job). Without them
// users log on again and scheduled jobs start new sessions the moment the
// old ones are ended, and the designer finds the infobase in use.
#include <cstdint>
#include <string>
#include <string_view>

namespace ns {

// What users are told while the program holds the lock, and how the program
// knows a lock of its own that a run cut off left behind.
inline constexpr std::string_view OwnLockMessage = "Выполняется резервное копирование";

// The locks as the infobase's description in the cluster holds them.
struct TFoundLocks {
  bool SessionsDenied = false;
  std::string DeniedMessage;
  bool ScheduledJobsDenied = false;
};

enum class TLockHolder {
  Nobody,
  // Left by an earlier run of this program: its message is the program's own.
  ThisProgram,
  // The administrator's own: left exactly as found.
  SomeoneElse,
};

TLockHolder WhoHoldsTheLocks(const TFoundLocks& locks);

struct TLockTerms {
  std::string PermissionCode;
  // The longest the locks may be needed: the designer's time limit. The
  // session start lock ends on its own a while after it, should nobody be
  // left to lift it.
  unsigned long HoldSeconds = 0;
};

struct TLockOutcome {
  // Whose locks the infobase had when the run came.
  TLockHolder Found = TLockHolder::Nobody;
  // An earlier run's locks were lifted.
  bool LeftoverLifted = false;
  // This run's locks are in place.
  bool Set = false;
  // Why this run's locks are not in place (nor an earlier run's lifted,
  // when that failed); empty when they are, or when someone else's locks
  // were found.
  std::string Failure;
};

// A permission code made of random bits: sixteen upper-case hexadecimal
// digits, which no command line or connection string takes apart.
std::string PermissionCodeText(std::uint64_t randomBits);

}  // namespace ns
