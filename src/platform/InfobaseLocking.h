#pragma once
// Setting and lifting the locks of an exclusive dump (see InfobaseLock.h)
// through the working process's connection of the cluster administration:
// the infobase's description as GetInfoBases lists it, written back with
// UpdateInfoBase, authenticated with the infobase user. Runs on the thread
// that initialised COM (the main thread); never throws.
#include <string>

#include "platform/ConnectionString.h"
#include "platform/InfobaseLock.h"
#include "platform/PlatformInfo.h"

namespace ns {

// A permission code of random bits for one run: it lives in the run's
// memory, the infobase's lock and the designer's command line only.
std::string NewPermissionCode();

// For the server infobase of `logon`: lifts the locks an earlier run of the
// program left, leaves anybody else's exactly as they are, and otherwise
// sets the session start lock (OwnLockMessage, the terms' code) and the
// scheduled jobs lock.
TLockOutcome LockInfobase(const TInfobaseLogon& logon, PlatformVersion version, const TLockTerms& terms);

// Lifts the program's own locks of the server infobase of `logon`. Empty
// when they are lifted or none of the program's is there (someone else's
// is left alone); otherwise why they could not be lifted.
std::string UnlockInfobase(const TInfobaseLogon& logon, PlatformVersion version);

}  // namespace ns
