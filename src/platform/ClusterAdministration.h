#pragma once
// The way into the cluster administration of the platform's COM connector
// that the ending of sessions and the infobase's locks share: the agent of
// the infobase's server, its first cluster, and a connection to each of its
// working processes, authenticated with the infobase user. Runs on the
// thread that initialised COM (the main thread).
#include <windows.h>
#include <oaidl.h>

#include <functional>
#include <string>

#include "platform/ConnectionString.h"
#include "win/ComPtr.h"

namespace ns {

// How the cluster agent of this computer is asked: "localhost" reaches it on
// every Windows whatever the computer is called.
inline constexpr const char* ClusterAgentHost = "localhost";

// The computer whose cluster agent is asked for the clusters of a server
// infobase: the infobase's own server (without the cluster's port, the
// agent has its own), or ClusterAgentHost when that server is this
// computer.
std::string ClusterAgentAddress(const std::string& base);

// Calls `visit` with a connection to each working process of the first
// cluster of the agent of `logon`'s server, in the cluster's order, each
// connection authenticated with the logon's user and password, until
// `visit` returns true. The agent is asked with the same user and password
// first and with empty ones after a refusal. Any other failure throws
// EComError.
void VisitWorkingProcesses(const TComPtr<IDispatch>& connector, const TInfobaseLogon& logon,
                           const std::function<bool(const TComPtr<IDispatch>& connection)>& visit);

}  // namespace ns
