#include "platform/InfobaseLocking.h"

#include <windows.h>
#include <bcrypt.h>
#include <oaidl.h>

#include <exception>
#include <optional>

#include "base/CaseFolding.h"
#include "platform/ClusterAdministration.h"
#include "platform/Connector.h"
#include "win/ComError.h"
#include "win/ComPtr.h"
#include "win/Dispatch.h"
#include "win/SafeArray.h"
#include "win/Variant.h"

namespace ns {

namespace {

// The clocks of this computer and of the cluster's server may differ: the
// lock begins this long before now and ends this long after the limit.
constexpr double ClockMarginDays = 1.0 / 24;
constexpr double SecondsPerDay = 24 * 60 * 60;

// The infobase's description as the cluster lists it, and the connection
// that takes it back.
struct TListedInfobase {
  TComPtr<IDispatch> Connection;
  TComPtr<IDispatch> Description;
};

// Walks the working processes to the first that lists the infobase.
// Returns nothing for a file infobase or a version without a connector.
template <typename Work>
std::string WithListedInfobase(const TInfobaseLogon& logon, PlatformVersion version, Work work) {
  std::string name = ServerInfobaseName(logon.Base);
  if (name.empty()) return {};
  TComPtr<IDispatch> connector;
  try {
    if (!CreateConnector(connector, version)) return {};
    std::optional<TListedInfobase> listed;
    VisitWorkingProcesses(connector, logon, [&](const TComPtr<IDispatch>& connection) {
      TVariantArray infobases(CallFunction(connection, "GetInfoBases"));
      for (long i = 0; i < infobases.Count(); ++i) {
        TComPtr<IDispatch> description = infobases.At(i).Object();
        if (SameText1251(GetProperty(description, "Name").Text(), name)) {
          listed = TListedInfobase{connection, description};
          return true;
        }
      }
      return false;
    });
    if (!listed) return "информационная база " + name + " не найдена в кластере";
    work(*listed);
    return {};
  } catch (const std::exception& error) {
    return error.what();
  }
}

TFoundLocks ReadLocks(const TComPtr<IDispatch>& description) {
  TFoundLocks locks;
  locks.SessionsDenied = GetProperty(description, "SessionsDenied").Bool();
  locks.DeniedMessage = GetProperty(description, "DeniedMessage").Text();
  locks.ScheduledJobsDenied = GetProperty(description, "ScheduledJobsDenied").Bool();
  return locks;
}

void WriteLifted(const TListedInfobase& listed) {
  PutProperty(listed.Description, "SessionsDenied", TVariant(false));
  PutProperty(listed.Description, "ScheduledJobsDenied", TVariant(false));
  PutProperty(listed.Description, "DeniedMessage", TVariant(""));
  PutProperty(listed.Description, "PermissionCode", TVariant(""));
  CallProcedure(listed.Connection, "UpdateInfoBase", {TVariant(listed.Description)});
}

DATE LocalNow() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  DATE date = 0;
  SystemTimeToVariantTime(&now, &date);
  return date;
}

}  // namespace

std::string NewPermissionCode() {
  std::uint64_t bits = 0;
  NTSTATUS status = BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&bits), sizeof bits,
                                    BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (status < 0) ThrowComError(HRESULT_FROM_NT(status), "BCryptGenRandom");
  return PermissionCodeText(bits);
}

TLockOutcome LockInfobase(const TInfobaseLogon& logon, PlatformVersion version, const TLockTerms& terms) {
  TLockOutcome outcome;
  outcome.Failure = WithListedInfobase(logon, version, [&](const TListedInfobase& listed) {
    outcome.Found = WhoHoldsTheLocks(ReadLocks(listed.Description));
    if (outcome.Found == TLockHolder::SomeoneElse) return;
    if (outcome.Found == TLockHolder::ThisProgram) {
      // Its code died with the run that made it: nobody could get in.
      WriteLifted(listed);
      outcome.LeftoverLifted = true;
    }
    DATE now = LocalNow();
    PutProperty(listed.Description, "SessionsDenied", TVariant(true));
    PutProperty(listed.Description, "DeniedMessage", TVariant(OwnLockMessage));
    PutProperty(listed.Description, "PermissionCode", TVariant(terms.PermissionCode));
    PutProperty(listed.Description, "DeniedFrom", TVariant::FromDate(now - ClockMarginDays));
    PutProperty(listed.Description, "DeniedTo",
                TVariant::FromDate(now + terms.HoldSeconds / SecondsPerDay + ClockMarginDays));
    PutProperty(listed.Description, "ScheduledJobsDenied", TVariant(true));
    CallProcedure(listed.Connection, "UpdateInfoBase", {TVariant(listed.Description)});
    outcome.Set = true;
  });
  return outcome;
}

std::string UnlockInfobase(const TInfobaseLogon& logon, PlatformVersion version) {
  return WithListedInfobase(logon, version, [](const TListedInfobase& listed) {
    // Someone who took the infobase over meanwhile keeps it.
    if (WhoHoldsTheLocks(ReadLocks(listed.Description)) == TLockHolder::ThisProgram) WriteLifted(listed);
  });
}

}  // namespace ns
