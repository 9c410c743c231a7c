#pragma once
// Ends the other users' sessions of a client-server infobase through the
// cluster administration of the platform's COM connector, before an
// exclusive dump. Best effort: it reports nothing and never throws. Runs on
// the thread that initialised COM (the main thread).
#include "platform/ClusterAdministration.h"
#include "platform/ConnectionString.h"
#include "platform/PlatformInfo.h"

namespace ns {

// Disconnects every connection of the server infobase `logon` names on every
// working process of the first cluster of its server's agent, except the
// connections of the COM console, authenticating with the logon's user and
// password. Does nothing for a file infobase or a version that has no
// connector.
void TerminateSessions(const TInfobaseLogon& logon, PlatformVersion version);

}  // namespace ns
