#pragma once
// A run cut off by the end of the Windows session (a log off, a shutdown):
// Windows ends the program as soon as its window has answered, whatever the
// worker is doing, so the window records the run's end itself before it lets
// the process go.
#include <string>

namespace ns {

// Records the task as failed with MessageRunCutOff and then `notice` (CR LF
// ended lines, or nothing) as its log ("StateDateTime", "State", "Log" in
// its existing key) and writes a failed night's event. Never throws: the
// session ends all the same.
void RecordCutOffRun(const std::string& taskName, const std::string& notice) noexcept;

}  // namespace ns
