/*
 * Finds the cluster agent that serves a server infobase and walks the working processes of its
 * first cluster. ClusterAgentAddress picks the agent's host, and VisitWorkingProcesses connects to
 * it and authenticates. It then hands a connection to each working process to the visitor until
 * the visitor stops. Every COM call goes through the connector the caller passes in. Failures
 * other than the first authentication refusal reach the caller.
 */
#include "platform/ClusterAdministration.h"

#include "platform/InfobaseAddress.h"
#include "win/Dispatch.h"
#include "win/SafeArray.h"
#include "win/Variant.h"

namespace ns {

namespace {

// The agent may accept only an empty administrator: the infobase user's
// credentials are tried first, then the empty ones; the second refusal ends
// the whole operation.
void AuthenticateAtAgent(const TComPtr<IDispatch>& agent, const TVariant& cluster,
                         const TInfobaseLogon& logon) {
  try {
    CallProcedure(agent, "Authenticate",
                  {cluster, TVariant(logon.User), TVariant(logon.Password)});
  } catch (...) {
    // A refusal of the empty credentials is not caught and ends the caller's whole operation.
    CallProcedure(agent, "Authenticate", {cluster, TVariant(""), TVariant("")});
  }
}

std::string OwnComputerName(COMPUTER_NAME_FORMAT format) {
  char name[256] = {};
  DWORD size = sizeof name;
  // On success the size holds the name's length without the terminating null; a failure gives an
  // empty name.
  return GetComputerNameExA(format, name, &size) ? std::string(name, size) : std::string();
}

}  // namespace

std::string ClusterAgentAddress(const std::string& base) {
  std::string_view host = InfobaseServerHost(base);
  // An address with no server part asks this computer's agent.
  if (host.empty()) return ClusterAgentHost;
  std::string netbios = OwnComputerName(ComputerNameNetBIOS);
  std::string dns = OwnComputerName(ComputerNameDnsHostname);
  std::string full = OwnComputerName(ComputerNameDnsFullyQualified);
  // The host is compared with the NetBIOS, DNS and fully qualified names, so any of these
  // spellings of this computer reaches the local agent.
  if (NamesThisComputer(host, {netbios, dns, full})) return ClusterAgentHost;
  return std::string(host);
}

void VisitWorkingProcesses(const TComPtr<IDispatch>& connector, const TInfobaseLogon& logon,
                           const std::function<bool(const TComPtr<IDispatch>& connection)>& visit) {
  TComPtr<IDispatch> agent =
      CallFunction(connector, "ConnectAgent", {TVariant(ClusterAgentAddress(logon.Base))}).Object();
  TVariant cluster = TVariantArray(CallFunction(agent, "GetClusters")).At(0);
  AuthenticateAtAgent(agent, cluster, logon);
  TVariantArray processes(CallFunction(agent, "GetWorkingProcesses", {cluster}));
  for (long i = 0; i < processes.Count(); ++i) {
    // Each process's objects are released before the next one is taken.
    TComPtr<IDispatch> process = processes.At(i).Object();
    std::string port = GetProperty(process, "MainPort").Text();
    std::string host = GetProperty(process, "HostName").Text();
    TComPtr<IDispatch> connection =
        CallFunction(connector, "ConnectWorkingProcess", {TVariant(host + ":" + port)}).Object();
    CallProcedure(connection, "AddAuthentication", {TVariant(logon.User), TVariant(logon.Password)});
    // A true result stops the walk: later processes are never connected.
    if (visit(connection)) return;
  }
}

}  // namespace ns
