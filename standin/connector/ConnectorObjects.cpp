/*
 * Builds the dispatch objects a caller reaches through CreateConnector. Connect records a session
 * in an infobase's state and hands back an object that ends the session when it is destroyed.
 * ConnectAgent lists the cluster and its working processes, and ConnectWorkingProcess lists and
 * ends an infobase's sessions and rewrites its locks. Every call opens its own TPlatformState, so
 * the state lock is held only for that call, and changes are saved before it returns. Knobs in the
 * state, such as NoClusters, DisconnectFails, UpdateFails, UnlockFails and Reconnects, shape the
 * answers. Authenticate must come before GetWorkingProcesses, and AddAuthentication before any
 * call on an infobase that has a user list.
 */
#include "ConnectorObjects.h"

#include <map>

#include "ConnectionString.h"
#include "PlatformState.h"
#include "StandinError.h"

namespace ns::standin {

namespace {

constexpr const char* kDefaultClusterName = "Локальный кластер";
constexpr long kDefaultClusterPort = 1541;
constexpr const char* kConnectionAppId = "COMConnection";
// The sessions the scheduler starts; only the scheduled jobs lock keeps
// them out.
constexpr const char* kBackgroundJobAppId = "BackgroundJob";

// Unique across the processes that share the state: the process id and a
// count within the process.
std::string NewSessionId() {
  static std::atomic<unsigned> count{0};
  // The pre-increment binds before %, so the third call in process 4242 gives 4242003.
  return std::to_string(GetCurrentProcessId() * 1000ULL + ++count % 1000);
}

long Number(const std::string& text) {
  try {
    // std::stol reads a leading number and ignores what follows, so "1541x" gives 1541; text with
    // no number, or a number out of range, gives 0.
    return std::stol(text);
  } catch (const std::exception&) {
    return 0;
  }
}

template <typename T>
T& ArgumentOf(const VARIANT* argument, const char* expected) {
  // The argument must be an object of this class or one derived from it; anything else fails with
  // the expected kind named in the message.
  T* object = dynamic_cast<T*>(ArgumentObject(argument));
  if (!object) throw EStandinError(std::string("Неверный тип параметра: ожидается ") + expected);
  return *object;
}

// The result of Connect: an open infobase connection. Like the real one it
// is a session of the infobase ("COMConnection") for as long as the object
// lives, so a connection the caller forgets to release keeps an exclusive
// dump from starting.
class TInfobaseConnection : public TDispatchObject {
 public:
  TInfobaseConnection(std::string statePath, TInfobaseAddress address, std::string session)
      : statePath_(std::move(statePath)), address_(std::move(address)), session_(std::move(session)) {
    AddGetter("InfoBase", [this](const TArguments&, VARIANT* result) { ReturnText(result, address_.Text()); });
  }
  ~TInfobaseConnection() override {
    try {
      TPlatformState state(statePath_);
      // The session is matched by its stored line alone, and the state is saved only if that line
      // was still there, for instance not already ended by Disconnect.
      if (RemoveSession(state.Infobase(address_), TSession{session_, "", "", ""})) state.Save();
    } catch (const std::exception&) {
      // The infobase has gone meanwhile; there is nothing left to end.
    }
  }

 private:
  std::string statePath_;
  TInfobaseAddress address_;
  std::string session_;
};

class TCluster : public TDispatchObject {
 public:
  TCluster(const std::string& name, const std::string& host, long port) {
    AddGetter("ClusterName", [name](const TArguments&, VARIANT* result) { ReturnText(result, name); });
    AddGetter("HostName", [host](const TArguments&, VARIANT* result) { ReturnText(result, host); });
    AddGetter("MainPort", [port](const TArguments&, VARIANT* result) { ReturnNumber(result, port); });
  }
};

class TWorkingProcess : public TDispatchObject {
 public:
  TWorkingProcess(const std::string& host, long port) {
    AddGetter("HostName", [host](const TArguments&, VARIANT* result) { ReturnText(result, host); });
    AddGetter("MainPort", [port](const TArguments&, VARIANT* result) { ReturnNumber(result, port); });
  }
};

class TAgentConnection : public TDispatchObject {
 public:
  TAgentConnection(std::string statePath, std::string host) : statePath_(std::move(statePath)), host_(std::move(host)) {
    AddMethod("GetClusters", 0, [this](const TArguments&, VARIANT* result) { GetClusters(result); });
    AddMethod("Authenticate", 3, [this](const TArguments& arguments, VARIANT*) {
      // Only the argument's type is checked; the credentials are checked against the state's
      // single Cluster section whichever cluster is passed.
      ArgumentOf<TCluster>(arguments[0], "кластер");
      TPlatformState state(statePath_);
      CheckAdministrator(state.Cluster(), ArgumentText(arguments[1]), ArgumentText(arguments[2]));
      // Stays set for the rest of this object's life, and GetWorkingProcesses refuses to run
      // without it.
      authenticated_ = true;
    });
    AddMethod("GetWorkingProcesses", 1, [this](const TArguments& arguments, VARIANT* result) {
      ArgumentOf<TCluster>(arguments[0], "кластер");
      GetWorkingProcesses(result);
    });
  }

 private:
  void GetClusters(VARIANT* result) {
    TPlatformState state(statePath_);
    TIniSection& cluster = state.Cluster();
    std::vector<TDispatchObject*> clusters;
    // With NoClusters on, the list is empty; otherwise it holds one cluster, given the default
    // name or port when Name or Port is missing, and a Port that is not a number gives 0.
    if (!KnobOn(cluster, "NoClusters")) {
      std::string port = cluster.Get("Port");
      clusters.push_back(new TCluster(cluster.Get("Name", kDefaultClusterName), host_,
                                      port.empty() ? kDefaultClusterPort : Number(port)));
    }
    ReturnArray(result, clusters);
  }

  void GetWorkingProcesses(VARIANT* result) {
    if (!authenticated_) throw EStandinError("Администратор кластера не аутентифицирован");
    TPlatformState state(statePath_);
    std::vector<TDispatchObject*> processes;
    for (TIniSection* process : state.Processes()) {
      // One entry for each Process section, in file order; a missing or non-numeric Port shows as
      // 0.
      processes.push_back(new TWorkingProcess(process->Get("Host"), Number(process->Get("Port"))));
    }
    ReturnArray(result, processes);
  }

  std::string statePath_;
  std::string host_;
  bool authenticated_ = false;
};

// An infobase's description as the cluster lists it: its name and its
// locks. Only the properties it was given or listed with are written back
// by UpdateInfoBase.
class TInfoBaseInfo : public TDispatchObject {
 public:
  TInfoBaseInfo() {
    // Every property can be read, but values_ gets a key only when it is loaded or set, which
    // keeps unset properties out of UpdateInfoBase.
    AddText("Name");
    AddText("DeniedMessage");
    AddText("PermissionCode");
    AddBool("SessionsDenied");
    AddBool("ScheduledJobsDenied");
    AddDate("DeniedFrom");
    AddDate("DeniedTo");
  }
  // A description filled from the infobase's section of the state.
  explicit TInfoBaseInfo(const TIniSection& infobase) : TInfoBaseInfo() {
    values_["Name"] = infobase.Get("Name");
    // Every lock key is loaded, empty ones too, so a description taken from GetInfoBases writes
    // all six back, empty values included.
    for (const char* key : kLockKeys) values_[key] = infobase.Get(key);
  }
  std::string Name() const { return Value("Name"); }
  const std::map<std::string, std::string>& Values() const { return values_; }

 private:
  std::string Value(const std::string& key) const {
    auto found = values_.find(key);
    return found == values_.end() ? std::string() : found->second;
  }
  void AddText(const char* key) {
    AddGetter(key, [this, key](const TArguments&, VARIANT* result) { ReturnText(result, Value(key)); });
    AddSetter(key, [this, key](const TArguments& arguments, VARIANT*) { values_[key] = ArgumentText(arguments[0]); });
  }
  void AddBool(const char* key) {
    AddGetter(key, [this, key](const TArguments&, VARIANT* result) {
      // Reads the stored text through KnobOn by way of a one-line section, so "yes" or "1" reads
      // as true and an absent value as false.
      TIniSection probe{"", {{key, Value(key)}}};
      ReturnBool(result, KnobOn(probe, key));
    });
    AddSetter(key, [this, key](const TArguments& arguments, VARIANT*) {
      // Stores "1" or "0", the forms that KnobOn and the lock check in UpdateInfoBase read.
      values_[key] = ArgumentBool(arguments[0]) ? "1" : "0";
    });
  }
  void AddDate(const char* key) {
    AddGetter(key, [this, key](const TArguments&, VARIANT* result) { ReturnDate(result, Value(key)); });
    AddSetter(key, [this, key](const TArguments& arguments, VARIANT*) { values_[key] = ArgumentDate(arguments[0]); });
  }

  std::map<std::string, std::string> values_;
};

// One session of an infobase on a working process, as the cluster lists it.
class TInfoBaseConnection : public TDispatchObject {
 public:
  TInfoBaseConnection(std::string infobase, TSession session, std::string host)
      : infobase_(std::move(infobase)), session_(std::move(session)) {
    AddGetter("AppID", [this](const TArguments&, VARIANT* result) { ReturnText(result, session_.AppID); });
    // ConnID is the numeric session id; an Id that is not a number shows as 0.
    AddGetter("ConnID", [this](const TArguments&, VARIANT* result) { ReturnNumber(result, Number(session_.Id)); });
    AddGetter("HostName", [host](const TArguments&, VARIANT* result) { ReturnText(result, host); });
  }
  const std::string& Infobase() const { return infobase_; }
  const TSession& Session() const { return session_; }

 private:
  std::string infobase_;
  TSession session_;
};

class TWorkingProcessConnection : public TDispatchObject {
 public:
  TWorkingProcessConnection(std::string statePath, std::string address, bool first)
      : statePath_(std::move(statePath)), address_(std::move(address)), first_(first) {
    AddMethod("AddAuthentication", 2, [this](const TArguments& arguments, VARIANT*) {
      // The pair is only stored here; it is checked against the infobase's user list by each later
      // GetInfoBaseConnections and UpdateInfoBase.
      user_ = ArgumentText(arguments[0]);
      password_ = ArgumentText(arguments[1]);
    });
    AddMethod("CreateInfoBaseInfo", 0,
              [](const TArguments&, VARIANT* result) { ReturnObject(result, new TInfoBaseInfo); });
    AddMethod("GetInfoBaseConnections", 1, [this](const TArguments& arguments, VARIANT* result) {
      GetInfoBaseConnections(ArgumentOf<TInfoBaseInfo>(arguments[0], "описание информационной базы").Name(),
                             result);
    });
    AddMethod("Disconnect", 1, [this](const TArguments& arguments, VARIANT*) {
      Disconnect(ArgumentOf<TInfoBaseConnection>(arguments[0], "соединение"));
    });
    AddMethod("GetInfoBases", 0, [this](const TArguments&, VARIANT* result) { GetInfoBases(result); });
    AddMethod("UpdateInfoBase", 1, [this](const TArguments& arguments, VARIANT*) {
      UpdateInfoBase(ArgumentOf<TInfoBaseInfo>(arguments[0], "описание информационной базы"));
    });
  }

 private:
  void GetInfoBaseConnections(const std::string& name, VARIANT* result) {
    TPlatformState state(statePath_);
    TIniSection& infobase = state.ServerInfobase(name);
    try {
      CheckCredentials(infobase, user_, password_);
    } catch (const EStandinError&) {
      // A wrong user or password is reported as missing rights on the infobase, not as a failed
      // logon.
      throw EStandinError("Недостаточно прав пользователя на информационную базу " + name);
    }
    std::string host = address_.substr(0, address_.find(':'));
    std::vector<TDispatchObject*> connections;
    for (const TSession& session : Sessions(infobase)) {
      // Sessions stored without a process are listed only by the connection to the first working
      // process.
      if (RunsOn(session, address_, first_)) connections.push_back(new TInfoBaseConnection(name, session, host));
    }
    ReturnArray(result, connections);
  }

  void Disconnect(const TInfoBaseConnection& connection) {
    TPlatformState state(statePath_);
    TIniSection& infobase = state.ServerInfobase(connection.Infobase());
    // With DisconnectFails on, the call fails before anything changes.
    if (KnobOn(infobase, "DisconnectFails")) {
      throw EStandinError("Не удалось завершить соединение " + connection.Session().Id +
                          ": рабочий процесс не отвечает");
    }
    // A session that is already gone, ended by an earlier Disconnect or by its connection object,
    // is an error.
    if (!RemoveSession(infobase, connection.Session())) {
      throw EStandinError("Соединение " + connection.Session().Id + " не найдено");
    }
    // Reconnect runs before Save, so any session it starts is written in the same save as the
    // removal.
    Reconnect(infobase);
    state.Save();
  }

  // The knob "Reconnects=<AppID>,…": a user logs on again, the scheduler
  // starts a background job, as soon as the last session of that kind has
  // ended, unless the infobase's lock keeps it out.
  static void Reconnect(TIniSection& infobase) {
    std::string kinds = infobase.Get("Reconnects");
    // Entries are not trimmed, so "COMConnection, BackgroundJob" names " BackgroundJob", and empty
    // entries are skipped.
    for (size_t begin = 0; begin < kinds.size();) {
      size_t end = kinds.find(',', begin);
      if (end == std::string::npos) end = kinds.size();
      std::string appId = kinds.substr(begin, end - begin);
      begin = end + 1;
      if (appId.empty()) continue;
      bool running = false;
      for (const TSession& session : Sessions(infobase)) running = running || SameText(session.AppID, appId);
      // Background jobs answer to the scheduled jobs lock; every other kind answers to the session
      // start lock.
      bool denied = SameText(appId, kBackgroundJobAppId) ? ScheduledJobsDenied(infobase) : SessionStartDenied(infobase);
      // With Reconnects "BackgroundJob", ending the last BackgroundJob session while the scheduled
      // jobs lock is off appends a Session line "<new id>,BackgroundJob". That line has no
      // process, so it counts as running on the first working process.
      if (!running && !denied) infobase.Lines.push_back({"Session", NewSessionId() + "," + appId});
    }
  }

  void GetInfoBases(VARIANT* result) {
    TPlatformState state(statePath_);
    std::vector<TDispatchObject*> infobases;
    for (TIniSection* infobase : state.ServerInfobases()) infobases.push_back(new TInfoBaseInfo(*infobase));
    ReturnArray(result, infobases);
  }

  void UpdateInfoBase(const TInfoBaseInfo& info) {
    TPlatformState state(statePath_);
    TIniSection& infobase = state.ServerInfobase(info.Name());
    try {
      CheckCredentials(infobase, user_, password_);
    } catch (const EStandinError&) {
      throw EStandinError("Недостаточно прав пользователя на информационную базу " + info.Name());
    }
    const std::map<std::string, std::string>& values = info.Values();
    auto liftsLock = [&](const char* key) {
      auto value = values.find(key);
      // A lock counts as lifted when it is on now and the description carries any value but "1":
      // SessionsDenied=1 in the state with "0" in the description lifts it, while a description
      // without that key does not.
      return KnobOn(infobase, key) && value != values.end() && value->second != "1";
    };
    // UpdateFails refuses every update and UnlockFails only one that lifts a lock; either refuses
    // before anything is written.
    if (KnobOn(infobase, "UpdateFails") ||
        (KnobOn(infobase, "UnlockFails") && (liftsLock("SessionsDenied") || liftsLock("ScheduledJobsDenied")))) {
      throw EStandinError("Не удалось записать параметры информационной базы " + info.Name() +
                          ": рабочий процесс не отвечает");
    }
    for (const char* key : kLockKeys) {
      auto value = values.find(key);
      // Only the lock keys the description carries are written, and Name is never written back.
      if (value != values.end()) infobase.Set(key, value->second);
    }
    state.Save();
  }

  std::string statePath_;
  std::string address_;
  bool first_;
  std::string user_;
  std::string password_;
};

class TConnector : public TDispatchObject {
 public:
  explicit TConnector(std::string statePath) : statePath_(std::move(statePath)) {
    AddMethod("Connect", 1, [this](const TArguments& arguments, VARIANT* result) {
      TConnectionString connection = ParseConnectionString(ArgumentText(arguments[0]));
      TPlatformState state(statePath_);
      TIniSection& infobase = state.Infobase(connection.Address);
      // The checks come before the session line is appended, so a refused Connect leaves the state
      // as it was.
      CheckCredentials(infobase, connection.User, connection.Password);
      CheckSessionStart(infobase, connection.PermissionCode);
      std::string session = NewSessionId() + "," + kConnectionAppId;
      std::vector<TIniSection*> processes = state.Processes();
      // A server session is placed on the first working process, as in
      // "4242001,COMConnection,srv:1560"; a file session, or a cluster without processes, gets no
      // process part.
      if (!connection.Address.IsFile && !processes.empty()) session += "," + ProcessAddress(*processes.front());
      infobase.Lines.push_back({"Session", session});
      state.Save();
      ReturnObject(result, new TInfobaseConnection(statePath_, connection.Address, session));
    });
    AddMethod("ConnectAgent", 1, [this](const TArguments& arguments, VARIANT* result) {
      std::string host = WithoutProtocol(ArgumentText(arguments[0]));
      TPlatformState(statePath_).CheckServer(host);
      ReturnObject(result, new TAgentConnection(statePath_, host.substr(0, host.find(':'))));
    });
    AddMethod("ConnectWorkingProcess", 1, [this](const TArguments& arguments, VARIANT* result) {
      std::string address = WithoutProtocol(ArgumentText(arguments[0]));
      TPlatformState state(statePath_);
      std::vector<TIniSection*> processes = state.Processes();
      for (size_t i = 0; i < processes.size(); ++i) {
        // A probe session whose process is the requested address reuses the matching in RunsOn,
        // host without regard to case and port exactly; because first is false, an empty address
        // matches nothing.
        TSession probe{"", "", "", address};
        if (RunsOn(probe, ProcessAddress(*processes[i]), false)) {
          // The connection keeps the process's own "host:port" from the state, and only index 0
          // counts as the first process.
          ReturnObject(result, new TWorkingProcessConnection(statePath_, ProcessAddress(*processes[i]), i == 0));
          return;
        }
      }
      throw EStandinError("Рабочий процесс не обнаружен: " + address);
    });
  }

 private:
  static std::string WithoutProtocol(const std::string& address) {
    return address.compare(0, 6, "tcp://") == 0 ? address.substr(6) : address;
  }

  std::string statePath_;
};

}  // namespace

TDispatchObject* CreateConnector(const std::string& statePath) { return new TConnector(statePath); }

}  // namespace ns::standin
