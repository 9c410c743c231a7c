#include "platform/SessionTermination.h"

#include <windows.h>
#include <oaidl.h>

#include "platform/Connector.h"
#include "win/ComPtr.h"
#include "win/Dispatch.h"
#include "win/SafeArray.h"
#include "win/Variant.h"

namespace ns {

namespace {

// Connections of the COM console are the administrator's own tools and are
// left running.
constexpr const char* SparedApplication = "COMConsole";

void DisconnectOnWorkingProcess(const TComPtr<IDispatch>& connection, const std::string& infobase) {
  TVariant description = CallFunction(connection, "CreateInfoBaseInfo");
  PutProperty(description.Object(), "Name", TVariant(infobase));
  TVariantArray sessions(CallFunction(connection, "GetInfoBaseConnections", {description}));
  for (long i = 0; i < sessions.Count(); ++i) {
    TVariant session = sessions.At(i);
    if (GetProperty(session.Object(), "AppID").Text() == SparedApplication) continue;
    CallProcedure(connection, "Disconnect", {session});
  }
}

}  // namespace

void TerminateSessions(const TInfobaseLogon& logon, PlatformVersion version) {
  std::string infobase = ServerInfobaseName(logon.Base);
  // A file infobase has no sessions the cluster knows of.
  if (infobase.empty()) return;
  TComPtr<IDispatch> connector;
  try {
    if (!CreateConnector(connector, version)) return;
    VisitWorkingProcesses(connector, logon, [&infobase](const TComPtr<IDispatch>& connection) {
      DisconnectOnWorkingProcess(connection, infobase);
      return false;
    });
  } catch (...) {
    // Best effort: the dump goes ahead whatever became of the sessions.
  }
  connector.reset();
}

}  // namespace ns
