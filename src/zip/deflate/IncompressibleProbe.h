#pragma once
// Tells cheaply whether a stretch of input would gain nothing from deflate:
// random data and data compressed before. Such stretches are stored, and the
// match search never sees them.
#include <cstddef>
#include <cstdint>

namespace ns::deflate {

// Input is classified in stretches of this size. 4 KiB separates the
// records of a dump from the compressed data between them closely enough,
// while the order-0 estimate is still sound.
constexpr size_t kProbeChunkSize = 4096;
// A chunk's head is weighed apart in pieces of this size (UniformHead).
constexpr size_t kProbePieceSize = 1024;

class TIncompressibleProbe {
 public:
  void Reset();

  // [pos, pos + size) of the segment buffer `base`, at most one chunk.
  // True when its byte statistics are nearly uniform and no repeated
  // content shows within the window (near uniform ones are tried for
  // repeats close by as well). Chunks are to be passed in ascending
  // order.
  bool IsIncompressible(const uint8_t* base, int32_t pos, size_t size);

  // Takes [from, to) of `base` in as content that later chunks may repeat,
  // without judging it: the window before the first chunk.
  void Remember(const uint8_t* base, int32_t from, int32_t to);

  // After IsIncompressible judged the chunk [pos, pos + size) compressible
  // by its byte statistics (not by its repeats): how many bytes at its
  // start, in whole pieces of kProbePieceSize, look as uniform as stored
  // data, at most all pieces but the last. Where stored data runs into
  // compressible data (the end of a table compressed before, then a dump's
  // record of text), those bytes are best stored with what precedes them:
  // coded with the text's codes they cost more than stored, and the match
  // search spends on them what it spends on text.
  size_t UniformHead(const uint8_t* base, int32_t pos, size_t size) const;

 private:
  bool HasRepeats(const uint8_t* base, int32_t pos, size_t size);
  static bool RepeatsWithin(const uint8_t* base, int32_t pos, size_t size);
  static size_t AnchorSlot(const uint8_t* anchor);

  static constexpr unsigned kAnchorBits = 12;
  int32_t anchors_[1u << kAnchorBits];
  bool byStatistics_ = false;  // the last chunk judged was compressible by its statistics
};

}  // namespace ns::deflate
