// The stand-in COM connector driven as the program drives it: created from
// its ProgID, called late-bound by name, its errors read from EXCEPINFO, and
// the cluster administration walked the way the session termination walks
// it, with the outcome read back from the shared state file.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "IniFile.h"
#include "StandinTestSupport.h"

namespace ns::standin::test {
namespace {

// Two working processes; "trade" has sessions on both, "salary" one of its own.
std::string Cluster(const std::string& knobs = "") {
  // Knobs are spliced in after the Admin line, so they land in the [Cluster] section before the
  // first [Process]. Admin holds user:password, and the two processes are srv1:1560 and srv2:1561.
  return "[Cluster]\r\nName=Main\r\nServer=srv1\r\nAdmin=Admin:secret\r\n" + knobs +
         "[Process]\r\nHost=srv1\r\nPort=1560\r\n"
         "[Process]\r\nHost=srv2\r\nPort=1561\r\n";
}
// Users are name:password pairs. Sessions are id,AppID with an optional host:port, so session 5
// names no process. Of the five sessions, one is a console.
const std::string kTrade =
    "[Infobase]\r\nName=trade\r\nUser=Admin:secret\r\nUser=Кладовщик:склад\r\n"
    "Session=1,1CV8C,srv1:1560\r\n"
    "Session=2,COMConsole,srv1:1560\r\n"
    "Session=3,Designer,srv2:1561\r\n"
    "Session=4,BackgroundJob,srv2:1561\r\n"
    "Session=5,1CV8C\r\n";
// Salary has one session on srv1 and no users, so tests can show that work on trade leaves it
// alone and that it opens without credentials.
const std::string kSalary = "[Infobase]\r\nName=salary\r\nSession=9,1CV8C,srv1:1560\r\n";

// The ProgID parameter runs every test against both connector registrations given in
// INSTANTIATE_TEST_SUITE_P at the end.
class ConnectorTest : public ::testing::TestWithParam<const char*> {
 protected:
  // apartment_ is built with the fixture, before SetUp, and destroyed after TearDown, so the
  // connector is created and released while it exists.
  void SetUp() override { connector_ = CreateConnector(GetParam()); }
  void TearDown() override {
    // The guard skips Release when no connector was stored, so a fixture without one is not
    // released.
    if (connector_) connector_->Release();
  }

  // Ends the infobase's sessions as the program does before an exclusive
  // dump: the infobase user's credentials for the agent first, then empty
  // ones; every working process; every connection but the consoles.
  void TerminateSessions(const std::string& infobase, const std::string& user, const std::string& password) {
    // The agent is always reached on srv1, and the first cluster it lists is used.
    TVariant agent = Call(connector_, "ConnectAgent", Args("srv1"));
    TVariant clusters = Call(agent.Object(), "GetClusters");
    std::vector<TVariant> clusterList = Elements(clusters);
    // A fatal assertion in a void helper returns only from the helper, so the calling test goes on
    // after it.
    ASSERT_FALSE(clusterList.empty());
    IDispatch* cluster = clusterList[0].Object();
    // If the infobase user's credentials fail, the call is retried with empty ones. A failure of
    // that retry leaves the helper as ECallFailed.
    try {
      Call(agent.Object(), "Authenticate", Args(ObjectArgument(cluster), user, password));
    } catch (const ECallFailed&) {
      Call(agent.Object(), "Authenticate", Args(ObjectArgument(cluster), "", ""));
    }
    // The processes are listed only after an Authenticate call has succeeded, as
    // AgentChecksTheClusterAdministrator shows.
    TVariant processes = Call(agent.Object(), "GetWorkingProcesses", Args(ObjectArgument(cluster)));
    for (const TVariant& process : Elements(processes)) {
      // Gives for example "srv2:1561", the host:port form that ConnectWorkingProcess takes.
      std::string address =
          Get(process.Object(), "HostName").Text() + ":" + Get(process.Object(), "MainPort").Text();
      TVariant connection = Call(connector_, "ConnectWorkingProcess", Args(address));
      // Each process connection gets the infobase user's credentials, because
      // GetInfoBaseConnections refuses without them.
      Call(connection.Object(), "AddAuthentication", Args(user, password));
      // The description carries only the Name, and the infobase is looked up by that name.
      TVariant info = Call(connection.Object(), "CreateInfoBaseInfo");
      Put(info.Object(), "Name", TVariant(infobase));
      TVariant sessions = Call(connection.Object(), "GetInfoBaseConnections", Args(ObjectArgument(info.Object())));
      for (const TVariant& session : Elements(sessions)) {
        // With kTrade, process srv1 lists sessions 1, 2 and 5 and process srv2 lists 3 and 4.
        // Every one except 2 is disconnected.
        if (Get(session.Object(), "AppID").Text() == "COMConsole") continue;
        // A failing Disconnect throws out of both loops, so every later session and process is
        // left untouched.
        Call(connection.Object(), "Disconnect", Args(ObjectArgument(session.Object())));
      }
    }
  }

  // The empty overload ends the recursion below.
  static std::vector<TVariant> Args() { return {}; }
  template <typename... Rest>
  static std::vector<TVariant> Args(TVariant first, Rest... rest) {
    std::vector<TVariant> arguments;
    arguments.push_back(std::move(first));
    for (TVariant& more : Args(std::move(rest)...)) arguments.push_back(std::move(more));
    return arguments;
  }
  template <typename... Rest>
  static std::vector<TVariant> Args(const char* first, Rest... rest) {
    return Args(TVariant(std::string(first)), std::move(rest)...);
  }
  template <typename... Rest>
  static std::vector<TVariant> Args(const std::string& first, Rest... rest) {
    return Args(TVariant(first), std::move(rest)...);
  }

  // Returns "" when the connection opens, or else the EXCEPINFO description. A fixed placeholder
  // replaces an empty description so a failure is never read as "".
  std::string Connect(const std::string& connectionString) {
    try {
      TVariant connection = Call(connector_, "Connect", Args(connectionString));
      connection.Object();
      return "";
    } catch (const ECallFailed& failure) {
      // DISP_E_EXCEPTION is the IDispatch::Invoke result that signals a filled EXCEPINFO, which is
      // the only place the description comes from.
      EXPECT_EQ(failure.Result, DISP_E_EXCEPTION);
      return failure.Description.empty() ? "(no description)" : failure.Description;
    }
  }

  TComApartment apartment_;
  IDispatch* connector_ = nullptr;
};

// Each case either opens or fails with a message that contains the expected text.
TEST_P(ConnectorTest, ConnectOpensOnlyExistingInfobasesWithValidCredentials) {
  WriteFileBytes(kStatePath, Cluster() + kTrade);
  std::string folder = ScratchFolder("connect");
  // The second user's password holds ';'. Unquoted in a connection string it ends the value, so
  // that case is expected to fail.
  MakeFileInfobase(folder + "\\File Base", 1000, "[Infobase]\r\nUser=Admin:\r\nUser=Кладовщик:с;клад\r\n");
  MakeFileInfobase(folder + "\\Open Base", 1000, "");
  struct TCase {
    std::string ConnectionString;
    std::string Error;  // empty: opens
  } cases[] = {
      {"File=" + folder + "\\File Base;Usr=Admin;Pwd=", ""},
      {"File='" + folder + "\\File Base';Usr='Admin';Pwd=", ""},
      {"File=" + folder + "\\Open Base;Usr=;Pwd=", ""},
      {"File=" + folder + "\\File Base;Usr=Admin;Pwd=x", "Идентификация пользователя не выполнена"},
      {"File=" + folder + "\\File Base;Usr=Кладовщик;Pwd=с;клад", "Идентификация пользователя не выполнена"},
      {"File=" + folder + "\\Missing;Usr=Admin;Pwd=", "Файл базы данных не обнаружен"},
      {"Srvr=srv1;Ref=trade;Usr=Кладовщик;Pwd=склад", ""},
      {"Srvr=SRV1;Ref=TRADE;Usr=admin;Pwd=secret", ""},
      {"Srvr=srv1;Ref=trade;Usr=Admin;Pwd=", "Идентификация пользователя не выполнена"},
      {"Srvr=srv1;Ref=missing;Usr=Admin;Pwd=secret", "не зарегистрирована"},
      {"Srvr=srv9;Ref=trade;Usr=Admin;Pwd=secret", "не обнаружен"},
      {"Srvr=srv1;Usr=Admin;Pwd=secret", "Не указано имя информационной базы"},
  };
  // For refusals only a substring is checked, and the full text is streamed on mismatch. The
  // server cases show that server, infobase and user names match case-insensitively.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.ConnectionString);
    std::string error = Connect(c.ConnectionString);
    if (c.Error.empty()) {
      EXPECT_EQ(error, "");
    } else {
      EXPECT_NE(error.find(c.Error), std::string::npos) << error;
    }
  }
}

// Covers a server and a file infobase. While a connection is held, the designer's exclusive dump
// is refused; once it is released, the dump succeeds.
TEST_P(ConnectorTest, AnOpenConnectionIsASessionUntilReleased) {
  WriteFileBytes(kStatePath, Cluster() + "[Infobase]\r\nName=free\r\n");
  std::string folder = ScratchFolder("open connection");
  MakeFileInfobase(folder + "\\Base", 1000, "");
  // The V83 designer is used whichever connector the parameter names.
  std::string designer = DesignerCommand("V83.Application") + " CONFIG ";
  std::string output = " /DumpIB" + folder + "\\d.dt /Out" + folder + "\\d.log";
  struct TCase {
    std::string ConnectionString, DesignerKey;
  } cases[] = {{"Srvr=srv1;Ref=free;Usr=;Pwd=", "/Ssrv1\\free"}, {"File=" + folder + "\\Base;Usr=;Pwd=", "/F" + folder + "\\Base"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.ConnectionString);
    {
      TVariant connection = Call(connector_, "Connect", Args(c.ConnectionString));
      // Index 1 holds 'S' for "/S...", so only the server case checks the cluster state for the
      // connection's session.
      if (c.DesignerKey[1] == 'S') {
        std::vector<std::string> sessions = ServerSessions("free");
        ASSERT_EQ(sessions.size(), 1u);
        // An open connection is listed as a COMConnection session on the first process.
        EXPECT_NE(sessions[0].find(",COMConnection,srv1:1560"), std::string::npos) << sessions[0];
      }
      // The connection is still in scope here, so the designer finds the infobase held and writes
      // the exclusive-mode refusal to the log.
      EXPECT_NE(RunHidden(designer + c.DesignerKey + output).ExitCode, 0u) << "the connection holds the infobase";
      EXPECT_NE(ReadFileBytes(folder + "\\d.log").find("монопольного"), std::string::npos);
    }
    // The block above has ended and the connection is released, so the same command now dumps.
    EXPECT_EQ(RunHidden(designer + c.DesignerKey + output).ExitCode, 0u) << ReadFileBytes(folder + "\\d.log");
  }
  // No session is left behind by either case.
  EXPECT_TRUE(ServerSessions("free").empty());
}

// Only trade's console session survives, and salary's session on the same process is untouched.
TEST_P(ConnectorTest, TerminationEndsEveryNonConsoleSessionOfTheInfobaseOnEveryProcess) {
  WriteFileBytes(kStatePath, Cluster() + kTrade + kSalary);
  TerminateSessions("trade", "Admin", "secret");
  EXPECT_EQ(ServerSessions("trade"), std::vector<std::string>{"2,COMConsole,srv1:1560"});
  EXPECT_EQ(ServerSessions("salary"), std::vector<std::string>{"9,1CV8C,srv1:1560"});

  // The designer started afterwards sees the infobase free.
  std::string folder = ScratchFolder("after termination");
  // The designer version is matched to the connector version under test.
  TRunOutcome outcome = RunHidden(DesignerCommand(GetParam() == std::string("V82.COMConnector") ? "V82.Application"
                                                                                              : "V83.Application") +
                                  " CONFIG /Ssrv1\\trade /NAdmin /Psecret /DumpIB" + folder + "\\t.dt /Out" + folder +
                                  "\\t.log");
  EXPECT_EQ(outcome.ExitCode, 0u) << ReadFileBytes(folder + "\\t.log");
}

// Walks the authentication rules: nothing is listed before Authenticate, and a wrong password and
// empty credentials are refused.
TEST_P(ConnectorTest, AgentChecksTheClusterAdministrator) {
  WriteFileBytes(kStatePath, Cluster() + kTrade);
  TVariant agent = Call(connector_, "ConnectAgent", Args("srv1"));
  TVariant clusters = Call(agent.Object(), "GetClusters");
  std::vector<TVariant> list = Elements(clusters);
  ASSERT_EQ(list.size(), 1u);
  IDispatch* cluster = list[0].Object();
  EXPECT_EQ(Get(cluster, "ClusterName").Text(), "Main");
  // Listing processes before any successful Authenticate is refused.
  EXPECT_THROW(Call(agent.Object(), "GetWorkingProcesses", Args(ObjectArgument(cluster))), ECallFailed)
      << "nothing is listed before authentication";
  try {
    Call(agent.Object(), "Authenticate", Args(ObjectArgument(cluster), "Admin", "wrong"));
    ADD_FAILURE() << "a wrong password is accepted";
  } catch (const ECallFailed& failure) {
    EXPECT_EQ(failure.Result, DISP_E_EXCEPTION);
    EXPECT_NE(failure.Description.find("Администратор кластера не аутентифицирован"), std::string::npos);
  }
  // Empty credentials are refused by default, in contrast to AdminEmptyOnly=1 below.
  EXPECT_THROW(Call(agent.Object(), "Authenticate", Args(ObjectArgument(cluster), "", "")), ECallFailed);
  // "admin" matches the stored "Admin", so the administrator's name is compared
  // case-insensitively.
  Call(agent.Object(), "Authenticate", Args(ObjectArgument(cluster), "admin", "secret"));
  TVariant processes = Call(agent.Object(), "GetWorkingProcesses", Args(ObjectArgument(cluster)));
  std::vector<TVariant> processList = Elements(processes);
  ASSERT_EQ(processList.size(), 2u);
  EXPECT_EQ(Get(processList[1].Object(), "HostName").Text(), "srv2");
  // MainPort is an integer variant, not a string, and Text renders it as "1561".
  EXPECT_EQ(Get(processList[1].Object(), "MainPort").get()->vt, VT_I4);
  EXPECT_EQ(Get(processList[1].Object(), "MainPort").Text(), "1561");
  // A process not listed in the state file cannot be connected.
  EXPECT_THROW(Call(connector_, "ConnectWorkingProcess", Args("srv3:1560")), ECallFailed);
}

TEST_P(ConnectorTest, AgentThatAcceptsOnlyEmptyCredentials) {
  // With AdminEmptyOnly=1, real credentials fail and only the empty pair gets through.
  WriteFileBytes(kStatePath, Cluster("AdminEmptyOnly=1\r\n") + kTrade);
  TVariant agent = Call(connector_, "ConnectAgent", Args("srv1"));
  TVariant clusters = Call(agent.Object(), "GetClusters");
  IDispatch* cluster = Elements(clusters)[0].Object();
  EXPECT_THROW(Call(agent.Object(), "Authenticate", Args(ObjectArgument(cluster), "Admin", "secret")), ECallFailed);
  // The program's fallback gets through, and the termination goes on.
  TerminateSessions("trade", "Admin", "secret");
  EXPECT_EQ(ServerSessions("trade"), std::vector<std::string>{"2,COMConsole,srv1:1560"});
}

// NoClusters=1 makes GetClusters return an array with no elements instead of failing.
TEST_P(ConnectorTest, EmptyClusterArray) {
  WriteFileBytes(kStatePath, Cluster("NoClusters=1\r\n") + kTrade);
  TVariant agent = Call(connector_, "ConnectAgent", Args("srv1"));
  TVariant clusters = Call(agent.Object(), "GetClusters");
  ASSERT_EQ(clusters.get()->vt, VT_ARRAY | VT_VARIANT);
  // Starting both bounds at 1 means bound calls that fail to write them cannot pass the checks.
  LONG lower = 1, upper = 1;
  SafeArrayGetLBound(clusters.get()->parray, 1, &lower);
  SafeArrayGetUBound(clusters.get()->parray, 1, &upper);
  // A zero-element SAFEARRAY has lower bound 0 and upper bound -1.
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(upper, -1);
  LONG index = 0;
  TVariant element;
  // Index 0 of the empty array is out of range, so nothing can be read as a cluster.
  EXPECT_EQ(SafeArrayGetElement(clusters.get()->parray, &index, element.get()), DISP_E_BADINDEX);
}

TEST_P(ConnectorTest, FailingDisconnectLeavesTheSession) {
  // DisconnectFails is appended after kTrade, so it lands in trade's [Infobase] section, the last
  // one.
  WriteFileBytes(kStatePath, Cluster() + kTrade + "DisconnectFails=1\r\n");
  try {
    TerminateSessions("trade", "Admin", "secret");
    ADD_FAILURE() << "Disconnect did not fail";
  } catch (const ECallFailed& failure) {
    EXPECT_EQ(failure.Result, DISP_E_EXCEPTION);
    EXPECT_NE(failure.Description.find("Не удалось завершить соединение"), std::string::npos);
  }
  // All five sessions remain, since the first Disconnect call already fails and ends the walk.
  EXPECT_EQ(ServerSessions("trade").size(), 5u);
}

// A wrong Admin password makes the listing fail, and the call succeeds after credentials of
// another valid infobase user are added.
TEST_P(ConnectorTest, InfobaseConnectionsNeedTheInfobaseUsersCredentials) {
  WriteFileBytes(kStatePath, Cluster() + kTrade);
  TVariant connection = Call(connector_, "ConnectWorkingProcess", Args("srv1:1560"));
  Call(connection.Object(), "AddAuthentication", Args("Admin", "wrong"));
  TVariant info = Call(connection.Object(), "CreateInfoBaseInfo");
  Put(info.Object(), "Name", TVariant(std::string("trade")));
  EXPECT_EQ(Get(info.Object(), "Name").Text(), "trade");
  EXPECT_THROW(Call(connection.Object(), "GetInfoBaseConnections", Args(ObjectArgument(info.Object()))),
               ECallFailed);
  Call(connection.Object(), "AddAuthentication", Args("Кладовщик", "склад"));
  TVariant sessions = Call(connection.Object(), "GetInfoBaseConnections", Args(ObjectArgument(info.Object())));
  std::vector<std::string> appIds;
  // On srv1 the list holds sessions 1, 2 and 5, in the order of the state file.
  for (const TVariant& session : Elements(sessions)) appIds.push_back(Get(session.Object(), "AppID").Text());
  // Session 5 names no process and so runs on the first one.
  EXPECT_EQ(appIds, (std::vector<std::string>{"1CV8C", "COMConsole", "1CV8C"}));
}

// A boolean argument as the program passes one.
TVariant Bool(bool value) {
  // Builds a VT_BOOL variant whose true value is VARIANT_TRUE (-1), as automation expects, not 1.
  TVariant variant;
  variant.get()->vt = VT_BOOL;
  variant.get()->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return variant;
}

// Now, moved by `hours`, as an automation date.
TVariant HoursFromNow(int hours) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  TVariant variant;
  variant.get()->vt = VT_DATE;
  SystemTimeToVariantTime(&now, &variant.get()->date);
  variant.get()->date += hours / 24.0;
  return variant;
}

// The name match ignores case. "(no infobase)" marks a missing section, apart from the "" a
// missing key gives.
std::string InfobaseValue(const std::string& infobase, const std::string& key) {
  TIniFile state = TIniFile::Parse(ReadFileBytes(kStatePath));
  for (TIniSection* section : state.Named("Infobase")) {
    if (SameText(section->Get("Name"), infobase)) return section->Get(key);
  }
  return "(no infobase)";
}

// Listing the infobases works with a wrong password, but writing trade's description back needs
// its user's password.
TEST_P(ConnectorTest, LocksAreWrittenThroughTheListedDescriptionWithTheInfobaseUsersCredentials) {
  WriteFileBytes(kStatePath, Cluster() + kTrade + kSalary);
  TVariant connection = Call(connector_, "ConnectWorkingProcess", Args("srv1:1560"));
  Call(connection.Object(), "AddAuthentication", Args("Admin", "wrong"));
  TVariant infobases = Call(connection.Object(), "GetInfoBases");
  IDispatch* trade = nullptr;
  for (const TVariant& info : Elements(infobases)) {
    if (Get(info.Object(), "Name").Text() == "trade") trade = info.Object();
  }
  ASSERT_NE(trade, nullptr);
  // Trade starts with no lock.
  EXPECT_EQ(Get(trade, "SessionsDenied").get()->boolVal, VARIANT_FALSE);
  Put(trade, "SessionsDenied", Bool(true));
  Put(trade, "DeniedMessage", TVariant(std::string("Обслуживание базы")));
  Put(trade, "PermissionCode", TVariant(std::string("K-4711")));
  Put(trade, "DeniedFrom", HoursFromNow(-1));
  Put(trade, "DeniedTo", HoursFromNow(1));
  Put(trade, "ScheduledJobsDenied", Bool(true));
  // The refused update leaves the state file without a SessionsDenied key.
  EXPECT_THROW(Call(connection.Object(), "UpdateInfoBase", Args(ObjectArgument(trade))), ECallFailed);
  EXPECT_EQ(InfobaseValue("trade", "SessionsDenied"), "") << "refused without the infobase user's password";

  // With Admin:secret added, the same description is written.
  Call(connection.Object(), "AddAuthentication", Args("Admin", "secret"));
  Call(connection.Object(), "UpdateInfoBase", Args(ObjectArgument(trade)));
  EXPECT_EQ(InfobaseValue("trade", "SessionsDenied"), "1");
  EXPECT_EQ(InfobaseValue("trade", "ScheduledJobsDenied"), "1");
  EXPECT_EQ(InfobaseValue("trade", "PermissionCode"), "K-4711");
  // 19 characters fit the "YYYY-MM-DD HH:MM:SS" form that the DesignerTest state files use for
  // DeniedFrom and DeniedTo.
  EXPECT_EQ(InfobaseValue("trade", "DeniedFrom").size(), 19u) << InfobaseValue("trade", "DeniedFrom");
  // Listed again, the description holds what was written.
  for (const TVariant& info : Elements(Call(connection.Object(), "GetInfoBases"))) {
    bool isTrade = Get(info.Object(), "Name").Text() == "trade";
    EXPECT_EQ(Get(info.Object(), "ScheduledJobsDenied").get()->boolVal, isTrade ? VARIANT_TRUE : VARIANT_FALSE);
    EXPECT_EQ(Get(info.Object(), "DeniedMessage").Text(), isTrade ? "Обслуживание базы" : "");
  }

  // New sessions need the code while the lock is in force; other infobases
  // do not.
  EXPECT_EQ(Connect("Srvr=srv1;Ref=trade;Usr=Admin;Pwd=secret"),
            "Начало сеанса с информационной базой запрещено. Обслуживание базы");
  // A wrong code is refused and the stored code is let in, while salary has no lock and no users.
  EXPECT_NE(Connect("Srvr=srv1;Ref=trade;Usr=Admin;Pwd=secret;UC=K-4712"), "");
  EXPECT_EQ(Connect("Srvr=srv1;Ref=trade;Usr=Admin;Pwd=secret;UC=K-4711"), "");
  EXPECT_EQ(Connect("Srvr=srv1;Ref=salary"), "");
  // A lock whose time is over keeps nobody out.
  Put(trade, "DeniedTo", HoursFromNow(-1));
  Call(connection.Object(), "UpdateInfoBase", Args(ObjectArgument(trade)));
  EXPECT_EQ(Connect("Srvr=srv1;Ref=trade;Usr=Admin;Pwd=secret"), "");
}

TEST_P(ConnectorTest, UpdateKnobsRefuseTheWholeUpdateOrOnlyTheLifting) {
  // Appended after kTrade, these lines and the knob land in trade's section, so trade starts
  // locked with message "m".
  const std::string locked = "SessionsDenied=1\r\nScheduledJobsDenied=1\r\nDeniedMessage=m\r\n";
  struct TCase {
    const char* What;
    std::string Knobs;
    bool LiftFails, MessageFails;
  } cases[] = {
      {"no knob", "", false, false},
      {"UnlockFails", "UnlockFails=1\r\n", true, false},
      {"UpdateFails", "UpdateFails=1\r\n", true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    WriteFileBytes(kStatePath, Cluster() + kTrade + locked + c.Knobs);
    TVariant connection = Call(connector_, "ConnectWorkingProcess", Args("srv1:1560"));
    Call(connection.Object(), "AddAuthentication", Args("Admin", "secret"));
    TVariant info = Call(connection.Object(), "CreateInfoBaseInfo");
    Put(info.Object(), "Name", TVariant(std::string("trade")));
    // The fresh description holds only Name and DeniedMessage, so the first update tries to change
    // the message alone.
    Put(info.Object(), "DeniedMessage", TVariant(std::string("n")));
    // Turns the update's outcome into a bool, because UnlockFails lets one update through and
    // refuses the other.
    auto update = [&] {
      try {
        Call(connection.Object(), "UpdateInfoBase", Args(ObjectArgument(info.Object())));
        return true;
      } catch (const ECallFailed&) {
        return false;
      }
    };
    // UpdateFails refuses every update, so the message stays "m". UnlockFails lets the message
    // through.
    EXPECT_EQ(update(), !c.MessageFails);
    EXPECT_EQ(InfobaseValue("trade", "DeniedMessage"), c.MessageFails ? "m" : "n");
    // Lifting both locks is refused under either knob, and then both flags stay "1".
    Put(info.Object(), "SessionsDenied", Bool(false));
    Put(info.Object(), "ScheduledJobsDenied", Bool(false));
    EXPECT_EQ(update(), !c.LiftFails);
    EXPECT_EQ(InfobaseValue("trade", "SessionsDenied"), c.LiftFails ? "1" : "0");
    EXPECT_EQ(InfobaseValue("trade", "ScheduledJobsDenied"), c.LiftFails ? "1" : "0");
  }
}

// Users log on again and the scheduler starts its jobs as soon as their
// sessions are ended; each lock keeps out its own kind.
TEST_P(ConnectorTest, EndedSessionsComeBackUnlessALockKeepsThemOut) {
  struct TCase {
    std::string Locks;
    std::vector<std::string> Left;
  } cases[] = {
      {"", {"COMConsole", "1CV8C", "BackgroundJob"}},
      {"SessionsDenied=1\r\n", {"COMConsole", "BackgroundJob"}},
      {"ScheduledJobsDenied=1\r\n", {"COMConsole", "1CV8C"}},
      {"SessionsDenied=1\r\nScheduledJobsDenied=1\r\n", {"COMConsole"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Locks);
    WriteFileBytes(kStatePath, Cluster() + kTrade + "Reconnects=1CV8C,BackgroundJob\r\n" + c.Locks);
    TerminateSessions("trade", "Admin", "secret");
    std::vector<std::string> left;
    for (std::string session : ServerSessions("trade")) {
      // Strips the id, so "2,COMConsole,srv1:1560" becomes "COMConsole,srv1:1560" and then
      // "COMConsole".
      session.erase(0, session.find(',') + 1);
      left.push_back(session.substr(0, session.find(',')));
    }
    // The expected lists hold one session per returning AppID after the console, though two 1CV8C
    // sessions were ended.
    EXPECT_EQ(left, c.Left);
  }
}

// Connections opened and released at once from several threads, each with a
// connector of its own: every session added is removed again and none of
// the others is lost, which holds only if every read-modify-write of the
// state is done under the lock.
TEST_P(ConnectorTest, ConcurrentConnectionsLoseNoUpdate) {
  WriteFileBytes(kStatePath, Cluster() + kTrade);
  // The snapshot taken before the threads run must match the state after them.
  std::vector<std::string> before = ServerSessions("trade");
  std::string progId = GetParam();
  std::atomic<int> failures{0};
  auto work = [&progId, &failures] {
    // COM is initialized per thread, so each worker joins the multithreaded apartment and leaves
    // it itself.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IDispatch* connector = CreateConnector(progId);
    // Four threads run 25 connections each, 100 in all. Each returned connection is a temporary
    // that goes at the end of its statement.
    for (int i = 0; i < 25; ++i) {
      try {
        Call(connector, "Connect", Args("Srvr=srv1;Ref=trade;Usr=Admin;Pwd=secret"));
      } catch (const ECallFailed&) {
        ++failures;
      }
    }
    connector->Release();
    CoUninitialize();
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) threads.emplace_back(work);
  for (std::thread& thread : threads) thread.join();
  // The atomic counter collects failed Connect calls from all threads.
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(ServerSessions("trade"), before);
}

INSTANTIATE_TEST_SUITE_P(Versions, ConnectorTest, ::testing::Values("V82.COMConnector", "V83.COMConnector"));

}  // namespace
}  // namespace ns::standin::test
