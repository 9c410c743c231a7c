/*
 * Records a start that could not run its tasks as a failed night for each task it names.
 * NamedTasks turns the command-line arguments into distinct stored task names.
 * RecordStartupFailure writes each task's registry key under the task lock, then delivers the
 * report and writes the event.
 */
#include "backup/StartupFailure.h"

#include <windows.h>

#include "backup/LocalClock.h"
#include "backup/Messages.h"
#include "backup/OutcomeEvent.h"
#include "backup/RunLog.h"
#include "backup/TaskLock.h"
#include "backup/TaskStatus.h"
#include "base/CaseFolding.h"
#include "net/Delivery.h"
#include "tasks/TaskStore.h"
#include "win/RegistryKey.h"

namespace ns {

std::vector<std::string> NamedTasks(const std::vector<std::string>& arguments) {
  std::vector<std::string> tasks;
  auto add = [&tasks](const std::string& name) {
    if (name.empty()) return;
    for (const std::string& known : tasks) {
      // SameText1251 finds duplicates, so two arguments that resolve to one task add it once, in
      // the first one's place.
      if (SameText1251(known, name)) return;
    }
    tasks.push_back(name);
  };
  for (const std::string& argument : arguments) {
    if (argument == "*") {
      for (const std::string& name : ListTaskNames()) add(name);
      // Arguments after "*" are never looked at: every task is already in the list.
      break;
    }
    add(StoredTaskName(argument));
  }
  return tasks;
}

void RecordStartupFailure(const std::vector<std::string>& arguments, std::string_view message,
                          const std::string& serversText) {
  std::string log(message);
  // A name without a task has no key to record in; its night failed all the
  // same, and monitoring that reads the event log must see it.
  for (const std::string& argument : arguments) {
    if (argument != "*" && !argument.empty() && StoredTaskName(argument).empty()) {
      WriteOutcomeEvent(TOutcomeEvent::Failed, argument, std::string(MessageTaskNotFound));
    }
  }
  for (const std::string& task : NamedTasks(arguments)) {
    TTaskLock lock;
    // Only a lock held by another instance skips the task; any other result of Take still records
    // the failure.
    if (lock.Take(task) == TTaskLock::TResult::HeldElsewhere) continue;
    TRegistryKey key;
    // The key is opened for setting values, not created: a task whose key is gone gets no record,
    // report or event.
    if (!key.Open(HKEY_CURRENT_USER, TaskKeyPath(task), KEY_SET_VALUE)) continue;
    key.WriteText("StateDateTime", FormatStateDateTime(LocalNow()));
    key.WriteText("State", std::string(StateFailed));
    key.WriteText("Log", log);
    key.Close();
    // The lock is released before delivery, so the task stays locked only while its key is
    // written.
    lock.Release();
    DeliverReport(serversText, task, log);
    WriteOutcomeEvent(TOutcomeEvent::Failed, task, log);
  }
}

}  // namespace ns
