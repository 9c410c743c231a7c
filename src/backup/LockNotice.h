#pragma once
// What the administrator is told when the program could not lift the locks
// it set on an infobase for an exclusive dump: nobody can log on and no
// scheduled job runs until somebody lifts them by hand, so the text says
// exactly what to undo.
#include <string>
#include <string_view>

namespace ns {

// The notice for the infobase `base`, `reason` being why the lifting
// failed; lines end with CR LF, the last one included.
std::string LockLeftNotice(std::string_view base, std::string_view reason);

}  // namespace ns
