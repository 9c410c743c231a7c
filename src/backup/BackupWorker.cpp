#include "backup/BackupWorker.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "backup/ArchiveCopy.h"
#include "backup/ArchiveNaming.h"
#include "backup/DumpCommand.h"
#include "backup/LocalClock.h"
#include "backup/LockNotice.h"
#include "backup/Messages.h"
#include "backup/OutcomeEvent.h"
#include "backup/Packaging.h"
#include "backup/Recording.h"
#include "backup/RestoreCheck.h"
#include "backup/RestoreScratch.h"
#include "backup/RunStage.h"
#include "backup/Rotation.h"
#include "backup/TaskLock.h"
#include "backup/TaskStatus.h"
#include "backup/WorkerLoop.h"
#include "base/Exception.h"
#include "net/Delivery.h"
#include "platform/ConnectionString.h"
#include "platform/InfobaseAddress.h"
#include "platform/InfobaseLocking.h"
#include "platform/PlatformInfo.h"
#include "tasks/LaunchParameters.h"
#include "tasks/TaskName.h"
#include "tasks/TaskStore.h"
#include "win/FileSpace.h"
#include "win/FolderIdentity.h"
#include "win/HiddenProcess.h"
#include "win/TempFolder.h"
#include "win/Win32Error.h"
#include "zip/ZipWriter.h"

namespace ns {

namespace {

// A connection closed a moment ago (the test's, or a session just ended) is
// released by the platform only after a while; the next step waits for it.
constexpr DWORD PauseBeforeConnectionTestMs = 1000;
constexpr DWORD PauseBeforeDesignerMs = 1000;
// The longest path the system's ANSI file functions take, and so the
// longest one the designer gets.
constexpr size_t MaxPathLength = MAX_PATH - 1;

// The task being processed; fresh for every task.
struct TTaskRun {
  TStoredTask Stored;
  const TTaskRecord& Task() const { return Stored.Record; }
  // A key without a default value reads as an empty string, which names no
  // infobase: such a task fails with that message rather than being passed
  // over as if it did not exist.
  std::string LaunchParameters() const { return Stored.LaunchParameters.value_or(std::string()); }
  std::string TaskKey;
  std::string DumpFile;
  std::string DesignerLog;
  bool Succeeded = false;
  std::string Message;
  // Set once the dump is packed.
  std::string Archive;
  TDumpMark Packed;
  // A dump that did not reach the archive is the only copy of this backup:
  // it stays in the temporary folder until the task runs again.
  bool KeepDump = false;
  // What the restore check and the second copy add to the log.
  std::string AddedLines;
  // The infobase and user the run logs on with; for an exclusive dump of a
  // server infobase also the code of the run's session start lock, which is
  // kept nowhere else than here, in the lock and on the designer's command
  // line.
  TInfobaseLogon Logon;
  // The run's locks are on the infobase and are to be lifted.
  bool HoldsLocks = false;
  // What the administrator must be told beyond the run's own log: locks
  // the program set and could not lift. It is added to the log, and so to
  // the report and the event; a notice by other means would carry this text.
  std::string Alert;
  // Told to the host as the run goes on; cleared when it goes.
  std::unique_ptr<TRunStage> Stage;
  TTaskLock Lock;
};

// A designer that ends well after writing an empty file, or none, has not
// dumped the infobase.
bool HoldsDump(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  return GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) &&
         (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && (data.nFileSizeHigh | data.nFileSizeLow) != 0;
}

// Empty when the file is gone or was never there; else the system's reason.
std::string DeleteStaleFile(const std::string& path) {
  if (DeleteFileA(path.c_str())) return {};
  DWORD error = GetLastError();
  if (error == ERROR_FILE_NOT_FOUND) return {};
  std::string text = SystemErrorText(error);
  return text.empty() ? SystemErrorCodeLine(error) : text;
}

// The name the copies of this computer's tasks carry as their origin.
std::string ComputerName() {
  char name[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = sizeof name;
  return GetComputerNameA(name, &size) ? std::string(name, size) : std::string();
}

class TWorker {
 public:
  explicit TWorker(const TWorkerContext& context) : context_(context) {}

  // False when the task failed or could not be found.
  bool RunTask(const std::string& queuedName) {
    TTaskRun run;
    if (!Begin(run, queuedName)) {
      // The scheduler still names a task that was renamed or deleted: a
      // night without its backup, which monitoring must see.
      WriteOutcomeEvent(TOutcomeEvent::Failed, queuedName, std::string(MessageTaskNotFound));
      return false;
    }
    Process(run);
    return run.Succeeded;
  }

 private:
  // False when no task of that name exists.
  bool Begin(TTaskRun& run, const std::string& queuedName);
  void Process(TTaskRun& run);
  // The steps up to the dump. Each returns false with the run failed when
  // the task cannot go on.
  bool Dump(TTaskRun& run);
  bool CheckSettings(TTaskRun& run);
  bool CheckPathLengths(TTaskRun& run);
  bool PrepareInfobase(TTaskRun& run);
  void LockInfobase(TTaskRun& run);
  void LiftLocks(TTaskRun& run);
  bool DeleteStaleFiles(TTaskRun& run);
  bool RunDesigner(TTaskRun& run);
  void Pack(TTaskRun& run);
  void ProveByRestore(TTaskRun& run);
  void CopyToSecondFolder(TTaskRun& run);

  bool Fail(TTaskRun& run, std::string_view message) {
    run.Succeeded = false;
    run.Message = message;
    return false;
  }
  void Refresh() { context_.Host->TaskListChanged(); }

  const TWorkerContext& context_;
};

bool TWorker::Begin(TTaskRun& run, const std::string& queuedName) {
  // The name as typed on a command line may differ in letter case from the
  // key; the dump, its archive entry and the archive take the key's spelling,
  // so that both spellings land in one entry and rotate together.
  std::string name = StoredTaskName(queuedName);
  if (name.empty()) return false;
  std::optional<TStoredTask> stored = LoadTask(name);
  if (!stored) return false;
  run.Stored = std::move(*stored);
  run.TaskKey = TaskKeyPath(name);
  // The queue ignores letter case: this is the queued entry.
  context_.Queue->SetStatus(name, StatusRunning);
  Refresh();
  return true;
}

void TWorker::Process(TTaskRun& run) {
  const TTaskRecord& task = run.Task();
  // Before anything of the task is touched: its temporary files, its
  // infobase's sessions, its recorded outcome and its archives belong to
  // whoever holds the task.
  if (run.Lock.Take(task.Name) == TTaskLock::TResult::HeldElsewhere) {
    Fail(run, MessageRunningElsewhere);
    context_.Queue->SetStatus(task.Name, StatusElsewhere);
    DeliverReport(context_.ServersText->Get(), task.Name, run.Message);
    Refresh();
    return;
  }
  run.Stage = std::make_unique<TRunStage>(*context_.Host, task.Name);
  // Whatever task left them: the check that made them may never run again.
  CollectRestoreLeftovers();
  try {
    Dump(run);
  } catch (const Exception& error) {
    // The program's own errors speak for themselves.
    Fail(run, error.what());
  } catch (const std::exception& error) {
    Fail(run, std::string(MessageProgramError) + error.what());
  }
  // Whichever way the dump ended: users get back in while the dump is packed.
  LiftLocks(run);
  if (run.Succeeded && !HoldsDump(run.DumpFile)) Fail(run, MessageDumpNotCreated);
  Pack(run);
  ProveByRestore(run);
  CopyToSecondFolder(run);
  if (!run.Alert.empty()) {
    // A locked infobase stops everybody's work in the morning: the night
    // is not a success, whatever became of its archive.
    run.Succeeded = false;
    run.AddedLines += run.Alert;
  }
  RecordOutcome(*context_.Queue, task.Name, run.TaskKey, run.Succeeded, run.Message,
                run.KeepDump ? std::string() : run.DumpFile, run.DesignerLog, run.AddedLines);
  if (task.Days > 0 && !task.DumpIB.empty()) {
    RotateArchives(task.DumpIB, task.Name, task.AddName, task.Days, {DumpToSpare(ReadCheckRecord(run.TaskKey)), {}});
  }
  run.Stage.reset();
  run.Lock.Release();
  DeliverReport(context_.ServersText->Get(), task.Name, run.Message);
  // A packed archive whose restore check or copy failed is told apart from a
  // night without a backup.
  TOutcomeEvent event = run.Succeeded            ? TOutcomeEvent::Succeeded
                        : !run.Archive.empty() ? TOutcomeEvent::CopyOrCheckFailed
                                                 : TOutcomeEvent::Failed;
  WriteOutcomeEvent(event, task.Name, run.Message);
  Refresh();
}

bool TWorker::Dump(TTaskRun& run) {
  run.Stage->Dumping();
  return CheckSettings(run) && CheckPathLengths(run) && PrepareInfobase(run) && DeleteStaleFiles(run) &&
         RunDesigner(run);
}

bool TWorker::CheckSettings(TTaskRun& run) {
  const TTaskRecord& task = run.Task();
  // A name typed into the registry by hand that no file can carry: said at
  // once, rather than by the designer after the connection test.
  if (std::string fault = TaskNameFault(task.Name); !fault.empty()) return Fail(run, fault);
  // A value typed with a "/" was cut there; run with what is left, a
  // folder "D:/Backup" would send the archives, and their rotation, to D:\.
  if (std::string cut = CutValueFragment(run.LaunchParameters()); !cut.empty()) {
    return Fail(run, std::string(MessageBadLaunchParameters) + "\r\n" + std::string(MessageValueCut) + cut);
  }
  if (!NamesInfobase(run.LaunchParameters())) return Fail(run, MessageBadLaunchParameters);
  // A stored password that does not decode would log on as somebody else.
  if (!run.Stored.PasswordError.empty()) return Fail(run, run.Stored.PasswordError);
  if (!InstalledPlatforms.Found(task.Version)) return Fail(run, MessagePlatformNotInstalled);
  run.DumpFile = TempFilePath(task.Name + ".dt");
  run.DesignerLog = TempFilePath(task.Name + ".log");
  if (task.DumpIB.empty()) return Fail(run, MessageNoArchiveFolder);
  return true;
}

bool TWorker::CheckPathLengths(TTaskRun& run) {
  const TTaskRecord& task = run.Task();
  // A longer path would be cut short on its way, and the files written
  // somewhere else. The archive's writer makes names a little longer still
  // beside it. Known before the dump, so no hour is spent on it in vain.
  const std::pair<std::string, size_t> paths[] = {
      {run.DumpFile, 0},
      {run.DesignerLog, 0},
      {ArchiveFileName(task.DumpIB, LocalNow().Date, task.Name, task.AddName), ZipWriter::kLongestSuffix},
  };
  for (const auto& [path, room] : paths) {
    if (path.size() + room > MaxPathLength) return Fail(run, std::string(MessagePathTooLong) + "\r\n" + path);
  }
  return true;
}

bool TWorker::PrepareInfobase(TTaskRun& run) {
  const TTaskRecord& task = run.Task();
  Sleep(PauseBeforeConnectionTestMs);
  run.Logon = TInfobaseLogon{task.Base, task.User, task.Password};
  // Locked before anything else opens a session: a lock an earlier run left
  // would refuse even the connection test.
  if (task.Exclusively && !ServerInfobaseName(task.Base).empty()) LockInfobase(run);
  if (!context_.Host->TestConnection(run.Logon, task.Version)) return Fail(run, MessageConnectionFailed);
  if (task.Exclusively) context_.Host->EndSessions(run.Logon, task.Version);
  return true;
}

void TWorker::LockInfobase(TTaskRun& run) {
  const TTaskRecord& task = run.Task();
  // The locks outlast the designer's limit by a margin only: should nobody
  // lift them, the session start lock ends on its own.
  TLockTerms terms{NewPermissionCode(), ReadDesignerTimeoutSeconds()};
  TLockOutcome outcome = context_.Host->LockInfobase(run.Logon, task.Version, terms);
  if (outcome.LeftoverLifted) (run.AddedLines += MessageLeftoverLockLifted) += "\r\n";
  if (outcome.Found == TLockHolder::SomeoneElse) (run.AddedLines += MessageAlreadyLocked) += "\r\n";
  if (!outcome.Failure.empty()) {
    if (outcome.Found == TLockHolder::ThisProgram && !outcome.LeftoverLifted) {
      // An earlier run's lock whose code nobody knows any more.
      run.Alert = LockLeftNotice(task.Base, outcome.Failure);
    } else {
      ((run.AddedLines += MessageLockNotSet) += outcome.Failure) += "\r\n";
    }
  }
  if (!outcome.Set) return;
  run.HoldsLocks = true;
  run.Logon.PermissionCode = terms.PermissionCode;
}

void TWorker::LiftLocks(TTaskRun& run) {
  if (!run.HoldsLocks) return;
  run.HoldsLocks = false;
  std::string failure = context_.Host->UnlockInfobase(run.Logon, run.Task().Version);
  if (!failure.empty()) run.Alert = LockLeftNotice(run.Task().Base, failure);
}

bool TWorker::DeleteStaleFiles(TTaskRun& run) {
  // A dump or log left by a run that was cut off (a power loss, a killed
  // process) must not pass for this run's: a designer that writes nothing
  // would otherwise have yesterday's dump packed as today's. One that cannot
  // be deleted (held open, read-only) stops the task.
  for (const std::string& stale : {run.DumpFile, run.DesignerLog}) {
    std::string reason = DeleteStaleFile(stale);
    if (!reason.empty()) {
      return Fail(run, std::string(MessageStaleFileNotDeleted) + "\r\n" + stale + "\r\n" + reason);
    }
  }
  return true;
}

bool TWorker::RunDesigner(TTaskRun& run) {
  const TTaskRecord& task = run.Task();
  std::string commandLine =
      DesignerCommandLine(InstalledPlatforms.Executable(task.Version),
                          BuildDesignerArguments(task.Base, task.User, task.Password, run.DumpFile, run.DesignerLog,
                                                 run.Logon.PermissionCode));
  Sleep(PauseBeforeDesignerMs);
  DWORD startError = 0;
  switch (RunHiddenAndWait(commandLine, ReadDesignerTimeoutSeconds() * 1000, &startError)) {
    case TRunResult::Succeeded:
      run.Succeeded = true;
      return true;
    case TRunResult::TimedOut:
      return Fail(run, MessageDesignerStopped);
    case TRunResult::NotStarted:
      // A command line too long for Windows, a designer removed since the
      // platform was found: the system's reason is all there is to report.
      return Fail(run, std::string(MessageDesignerNotStarted) + "\r\n" + SystemErrorText(startError));
    case TRunResult::Failed:
      // The designer's own log becomes the report.
      run.Succeeded = false;
      return false;
  }
  return false;
}

void TWorker::Pack(TTaskRun& run) {
  if (!run.Succeeded) return;
  const TTaskRecord& task = run.Task();
  TPackingProgress progress(SystemFileSystem(), *run.Stage, run.DumpFile);
  const TDate today = LocalNow().Date;
  if (std::optional<TDumpMark> passed = ReadCheckRecord(run.TaskKey).Passed) {
    KeepPassedDump(task.DumpIB, task.Name, task.AddName, today, *passed);
  }
  TPackOutcome packing = PackDump(task.DumpIB, task.Name, task.AddName, run.DumpFile, today, progress);
  if (packing.Packed) {
    run.Archive = packing.Archive;
    run.Packed = {today, packing.Crc};
    return;
  }
  Fail(run, std::string(MessageArchiveNotCreated) + "\r\n" + packing.Failure);
  run.KeepDump = true;
}

void TWorker::ProveByRestore(TTaskRun& run) {
  const TTaskRecord& task = run.Task();
  if (!run.Succeeded || !IsRestoreCheckDue(task.RestoreCheck, IsoWeekday(LocalNow().Date))) return;
  run.Stage->CheckingByRestore();
  TRestoreCheckRequest request;
  request.Executable = InstalledPlatforms.Executable(task.Version);
  request.Archive = run.Archive;
  request.EntryName = task.Name + ".dt";
  const std::string loadFolder = RestoreLoadFolder();
  request.ScratchRoot = RestoreScratchRoot(loadFolder);
  request.TimeLimitMs = ReadDesignerTimeoutSeconds() * 1000;
  if (IsFileInfobase(task.Base)) request.InfobaseBytes = FileBytes(task.Base + "\\1Cv8.1CD");
  request.FreeBytes = FreeBytesAt(loadFolder);
  TRestoreCheckOutcome outcome = CheckByRestore(request);
  run.AddedLines += outcome.Lines;
  if (outcome.Verdict != TRestoreVerdict::Skipped) {
    WriteCheckRecord(run.TaskKey, AfterCheck(ReadCheckRecord(run.TaskKey), run.Packed,
                                             outcome.Verdict == TRestoreVerdict::Loaded));
  }
  // The archive and its entry stay: a dump the platform cannot load is
  // still the night's only dump.
  if (outcome.Verdict == TRestoreVerdict::Failed) run.Succeeded = false;
}

void TWorker::CopyToSecondFolder(TTaskRun& run) {
  const TTaskRecord& task = run.Task();
  // A dump that did not reach the archive has no archive to copy; one that
  // did is copied even when its restore check failed: it is the night's dump.
  if (run.Archive.empty() || task.CopyFolder.empty()) return;
  run.Stage->Copying();
  const std::string origin = DumpOrigin(ComputerName(), task.Name);
  std::optional<std::string> failure;
  // Under another spelling ("D:\Backup\.", a mapped drive, "\\host\D$\Backup")
  // the copy would be written over the archive it copies.
  if (SameFolderOnDisk(task.CopyFolder, task.DumpIB).value_or(false)) {
    failure = "каталог копии " + task.CopyFolder + " — это каталог архива " + task.DumpIB + "; копия не сделана";
  } else {
    failure = CopyDumpEntry(SystemFileSystem(), {run.Archive, DumpEntryName(task.Name), task.CopyFolder, origin});
  }
  if (!failure) {
    if (task.Days > 0) {
      RotateArchives(task.CopyFolder, task.Name, task.AddName, task.Days,
                     {DumpToSpare(ReadCheckRecord(run.TaskKey)), origin});
    }
    return;
  }
  run.Succeeded = false;
  run.AddedLines += std::string(MessageCopyFailed) + task.CopyFolder + ":\r\n" + *failure + "\r\n" +
                    std::string(MessagePrimaryArchiveSound) + run.Archive + "\r\n";
}

}  // namespace

DWORD WINAPI BackupWorker(void* parameter) {
  std::unique_ptr<TWorkerContext> context(static_cast<TWorkerContext*>(parameter));
  TWorker worker(*context);
  WalkRunQueue(*context->Queue, *context->Host,
               [&worker](const std::string& taskName) { return worker.RunTask(taskName); });
  return 0;
}

}  // namespace ns
