/*
 * Maps task names to sub-keys of the store under HKEY_CURRENT_USER and reads and writes their
 * values. Every per-task function checks the name with IsTaskName first, so an invalid name gives
 * false, a closed key or an empty result without touching the registry. A task keeps its launch
 * parameter string in the key's default value and the restore check and copy folder in named
 * values. The store's own values hold the settings shared by all tasks.
 */
#include "tasks/TaskStore.h"

#include "base/CaseFolding.h"
#include "tasks/LaunchParameters.h"
#include "tasks/Settings.h"
#include "win/Registry.h"

namespace ns {

namespace {

// A task name is a single key name: an empty one would name the store itself
// and a backslash would reach into another key.
bool IsTaskName(const std::string& taskName) {
  return !taskName.empty() && taskName.find('\\') == std::string::npos;
}

}  // namespace

std::string TaskKeyPath(const std::string& taskName) {
  // The name is appended unchecked here; the per-task functions below validate it before calling.
  return std::string(TaskStoreKeyPath) + "\\" + taskName;
}

std::vector<std::string> ListTaskNames() {
  TRegistryKey store;
  // Only enumeration and value query rights are asked for; a missing store fails to open and
  // yields an empty list.
  if (!store.Open(HKEY_CURRENT_USER, TaskStoreKeyPath, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE)) {
    return {};
  }
  return store.SubKeyNames();
}

bool TaskExists(const std::string& taskName) {
  return IsTaskName(taskName) && RegistryKeyExists(HKEY_CURRENT_USER, TaskKeyPath(taskName));
}

TRegistryKey OpenOrCreateTask(const std::string& taskName) {
  TRegistryKey key;
  if (IsTaskName(taskName)) key.Create(HKEY_CURRENT_USER, TaskKeyPath(taskName), KEY_READ | KEY_WRITE);
  return key;
}

TRegistryKey OpenTask(const std::string& taskName) {
  TRegistryKey key;
  if (IsTaskName(taskName)) key.Open(HKEY_CURRENT_USER, TaskKeyPath(taskName), KEY_READ);
  return key;
}

bool DeleteTask(const std::string& taskName) {
  return IsTaskName(taskName) && DeleteRegistryTree(HKEY_CURRENT_USER, TaskKeyPath(taskName));
}

std::string StoredTaskName(const std::string& taskName) {
  if (!IsTaskName(taskName)) return {};
  // A linear scan in registry order; the first case-insensitive match wins, and moving it out is
  // fine because the temporary list is dropped after the loop.
  for (std::string& name : ListTaskNames()) {
    if (SameText1251(name, taskName)) return std::move(name);
  }
  return {};
}

std::optional<TStoredTask> LoadTask(const std::string& taskName) {
  TRegistryKey key = OpenTask(taskName);
  if (!key.IsOpen()) return std::nullopt;
  TStoredTask task;
  task.LaunchParameters = key.QueryText("");
  // A missing default value is parsed as an empty string, while LaunchParameters still records
  // that it was missing.
  task.Record = ParseLaunchParameters(task.LaunchParameters.value_or(""), &task.PasswordError);
  // The name comes from the argument, not from the key, so it keeps the caller's letter case.
  task.Record.Name = taskName;
  task.Record.RestoreCheck = ParseRestoreCheck(key.ReadText(RestoreCheckValue));
  task.Record.CopyFolder = key.ReadText(CopyFolderValue);
  return task;
}

TSaveResult SaveTask(const TTaskRecord& record, const std::string& previousName) {
  std::string parameters = ComposeLaunchParameters(record);
  {
    TRegistryKey key = OpenOrCreateTask(record.Name);
    bool written = key.IsOpen() && key.WriteText("", parameters);
    // A setting left at its default leaves no value, as keys written before
    // the setting existed hold none.
    const std::pair<const char*, std::string> extras[] = {
        {RestoreCheckValue, ComposeRestoreCheck(record.RestoreCheck)},
        {CopyFolderValue, record.CopyFolder},
    };
    for (const auto& [value, text] : extras) {
      // Once a write fails, no further value is touched.
      if (!written) break;
      written = text.empty() ? key.DeleteValue(value) : key.WriteText(value, text);
    }
    if (written && !previousName.empty()) {
      // Each of the three values is written even after one fails, because the write comes before
      // `&& written`; the result is false if any of them failed.
      for (const char* value : {"StateDateTime", "State", "Log"}) written = key.WriteText(value, "") && written;
    }
    // The key closes at the end of this scope, before the old key is deleted.
    if (!written) return TSaveResult::NotWritten;
  }
  if (!previousName.empty() && previousName != record.Name && !DeleteTask(previousName)) {
    return TSaveResult::OldNotDeleted;
  }
  return TSaveResult::Saved;
}

unsigned long ReadDesignerTimeoutSeconds() {
  std::string text;
  if (!ReadRegistryString(HKEY_CURRENT_USER, TaskStoreKeyPath, "DesignerTimeout", text)) {
    return DefaultDesignerTimeoutSeconds;
  }
  // A value that is present is parsed, and the parser decides what happens to text that is not a
  // valid number.
  return ParseDesignerTimeoutSeconds(text);
}

std::string ReadRestoreCheckFolder() {
  std::string folder;
  if (!ReadRegistryString(HKEY_CURRENT_USER, TaskStoreKeyPath, "RestoreCheckFolder", folder)) return {};
  return folder;
}

bool ReadServersText(std::string& servers) {
  return ReadRegistryString(HKEY_CURRENT_USER, TaskStoreKeyPath, "Servers", servers);
}

bool WriteServersText(const std::string& servers) {
  return WriteRegistryString(HKEY_CURRENT_USER, TaskStoreKeyPath, "Servers", servers);
}

}  // namespace ns
