/*
 * Records a run that the end of the Windows session cut off: the task's existing key gets the
 * time, the failed state and the log, and then a failed night's event is written.
 */
#include "backup/CutOffRun.h"

#include <windows.h>

#include "backup/LocalClock.h"
#include "backup/Messages.h"
#include "backup/OutcomeEvent.h"
#include "backup/RunLog.h"
#include "backup/TaskStatus.h"
#include "tasks/TaskStore.h"
#include "win/RegistryKey.h"

namespace ns {

void RecordCutOffRun(const std::string& taskName, const std::string& notice) noexcept {
  try {
    const std::string log = notice.empty() ? std::string(MessageRunCutOff) : std::string(MessageRunCutOff) + "\r\n" + notice;
    TRegistryKey key;
    // The key is opened for writing only. A task whose key cannot be opened still gets its event.
    if (key.Open(HKEY_CURRENT_USER, TaskKeyPath(taskName), KEY_SET_VALUE)) {
      key.WriteText("StateDateTime", FormatStateDateTime(LocalNow()));
      key.WriteText("State", std::string(StateFailed));
      key.WriteText("Log", log);
    }
    WriteOutcomeEvent(TOutcomeEvent::Failed, taskName, log);
  } catch (...) {
  }
}

}  // namespace ns
