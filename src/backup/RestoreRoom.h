#pragma once
// The room a restore check needs where it loads: the dump copied out of the
// archive, the infobase loaded from it, and the designer's own temporary
// files beside them. A dump is compressed; the infobase made of it is
// several times its size, and a check that fills the disk halfway through a
// load hurts the server it runs on far more than a check not made.
#include <cstdint>
#include <optional>

namespace ns {

// How many times the dump a server infobase is taken to be when loaded: the
// platform's dumps shrink an infobase's data about five to ten times.
inline constexpr uint64_t ServerInfobasePerDump = 10;

// The bytes a check of a dump of `dumpBytes` needs: the dump, plus the
// infobase (`infobaseBytes` when the task's infobase is a file infobase
// whose size is known, otherwise ServerInfobasePerDump times the dump), plus
// a quarter of the infobase for the designer's temporary files. Never
// overflows: a sum past what 64 bits hold is the most they hold.
uint64_t RestoreCheckRoom(uint64_t dumpBytes, std::optional<uint64_t> infobaseBytes);

}  // namespace ns
