#pragma once
// Whether two paths name one folder as the file system sees it. Text says
// little: "D:\Backup\.", a mapped drive and "\\host\D$\Backup" all name
// "D:\Backup"; the volume's serial number and the folder's file id do not
// change with the spelling.
#include <optional>
#include <string>

namespace ns {

// True when both paths open as the same folder, false when they open as two;
// empty when either cannot be opened (missing, no right to read it), when
// the two are not the same by what can be known.
std::optional<bool> SameFolderOnDisk(const std::string& a, const std::string& b);

}  // namespace ns
