/*
 * Works out the room a restore check needs, with additions and multiplications that stop at the
 * 64-bit maximum instead of wrapping around.
 */
#include "backup/RestoreRoom.h"

#include <limits>

namespace ns {

namespace {

constexpr uint64_t Most = std::numeric_limits<uint64_t>::max();

uint64_t Add(uint64_t a, uint64_t b) { return a > Most - b ? Most : a + b; }

uint64_t Multiply(uint64_t a, uint64_t b) { return b != 0 && a > Most / b ? Most : a * b; }

}  // namespace

uint64_t RestoreCheckRoom(uint64_t dumpBytes, std::optional<uint64_t> infobaseBytes) {
  const uint64_t infobase = infobaseBytes ? *infobaseBytes : Multiply(dumpBytes, ServerInfobasePerDump);
  // A 100-byte dump with no known infobase size gives 100 + 1000 + 1000/4 = 1350 bytes.
  return Add(Add(dumpBytes, infobase), infobase / 4);
}

}  // namespace ns
