#include "zip/deflate/IncompressibleProbe.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "zip/deflate/DeflateTables.h"
#include "zip/deflate/MatchFinder.h"

namespace ns::deflate {
namespace {

// Tunables.
// Order-0 entropy, in bits per byte, as measured on a full chunk. Below
// kEntropyThreshold literals alone save enough to pay for a Huffman header
// (1.3 % and more): the chunk is compressed. From kSureEntropy it is as
// uniform as random bytes come (they measure 7.955 with a spread of 0.004
// there: the estimate runs low on a finite sample, by about
// 255 / (2 n ln 2) bits for n bytes, and a threshold for a sample of
// another size moves with it): the chunk is stored unless it repeats
// content before it. In between lie raw deflate streams of small files
// with their headers and names (Java archives), which zip -6 still shrinks
// by a few percent through the names they repeat, and now and then a
// piece of a large deflate stream that gains nothing: a short trial of
// matching within the chunk tells them apart.
// Text sits near 4.5-5, machine code near 6-6.5.
constexpr double kEntropyThreshold = 7.90;
constexpr double kSureEntropy = 7.94;
// The head of a chunk judged compressible is stored with the stored data
// before it while its pieces measure from this on (in the terms of a full
// chunk: about 7.785 on a piece). A piece of random bytes measures 7.81
// there, with one in a hundred below 7.77; set lower, more of the dump's
// compressed tables are stored (-0.09 % in size at 7.90) but the ends of
// the small compressed files of a tar, whose little structure zip -6 still
// finds, are stored as well (+0.004 %).
constexpr double kPieceEntropy = 7.92;
double ThresholdFor(double threshold, size_t sampled) {
  const double lowBy = 255 / (2 * std::log(2.0));
  return threshold + lowBy / kProbeChunkSize - lowBy / double(sampled);
}
// A full chunk is judged by half its bytes first: 32 of its 64 lines of 64
// bytes, picked irregularly so that no layout that repeats every 128 bytes,
// or every other power of two, shows the sample only one of its parts.
// Counting is most of the probe's work, and half the bytes judge random
// data as surely as all of them; the rest is counted only where the half
// leaves the question open.
constexpr size_t kLineSize = 64;
constexpr uint64_t kSampledLines = 0x07F172CAD486E91Eull;
static_assert(kProbeChunkSize == 64 * kLineSize && __builtin_popcountll(kSampledLines) == 32);
// Shorter chunks are left to the compressor: their estimate is too noisy.
constexpr size_t kMinProbeSize = 1024;
// Repeats are looked for after anchor bytes only, which appear at the same
// places of repeated content wherever it lies; uniform data has one every
// 256 bytes on average. The value itself is arbitrary.
constexpr uint8_t kAnchorByte = 0xA7;
// Repeats found covering this share of the chunk (1/32) are worth the match
// search after all.
constexpr unsigned kRepeatShareShift = 5;
// A candidate repeat must be at least this long to count.
constexpr unsigned kMinRepeat = 16;

constexpr int32_t kNoAnchor = -(1 << 30);

// The trial of an open chunk matches every position of it against the
// chunk so far and this much before it, through one table of the latest
// position of each 4-byte hash: the names and headers that recur between
// small compressed files lie close together.
constexpr int32_t kTrialReach = 4096;
constexpr unsigned kTrialHashBits = 13;
constexpr int32_t kTrialHistoryStride = 4;
// Repeats of at least this length count; chance ones in uniform data are
// shorter.
constexpr unsigned kMinTrialRepeat = 6;
// Repeats covering this share of the chunk (1/64) are worth the match
// search: with the little the literals save besides, a block of such
// chunks ends up smaller than stored.
constexpr unsigned kTrialShareShift = 6;

// n * log2(n) for every count a probed stretch of up to this length can
// hold: the entropy sum is then table look-ups, where 256 calls of log2
// per stretch cost as much as counting its bytes.
constexpr size_t kTabulatedSize = kProbeChunkSize;
const std::array<float, kTabulatedSize + 1> kNLog2N = [] {
  std::array<float, kTabulatedSize + 1> table{};
  for (size_t n = 1; n <= kTabulatedSize; ++n) table[n] = static_cast<float>(n * std::log2(double(n)));
  return table;
}();

double NLog2N(uint32_t n) { return n <= kTabulatedSize ? kNLog2N[n] : n * std::log2(double(n)); }

// Byte counts in four histograms, so that runs of equal bytes do not
// serialise on one counter; none can count past 65535.
struct THistogram {
  uint16_t counts[4][256] = {};

  void Count(const uint8_t* p, size_t n) {
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
      const uint32_t v = LoadLe32(p + i);
      ++counts[0][v & 0xFF];
      ++counts[1][(v >> 8) & 0xFF];
      ++counts[2][(v >> 16) & 0xFF];
      ++counts[3][v >> 24];
    }
    for (; i < n; ++i) ++counts[0][p[i]];
  }

  // The order-0 size of the `sampled` bytes counted, in bits per byte: the
  // sum of n * log2(size / n) over the counts, in four partial sums that do
  // not wait on each other.
  double Bits(size_t sampled) const {
    double sums[4] = {};
    for (unsigned b = 0; b < 256; b += 4)
      for (unsigned k = 0; k < 4; ++k)
        sums[k] += NLog2N(counts[0][b + k] + counts[1][b + k] + counts[2][b + k] + counts[3][b + k]);
    return (NLog2N(static_cast<uint32_t>(sampled)) - (sums[0] + sums[1]) - (sums[2] + sums[3])) / double(sampled);
  }
};

}  // namespace

size_t TIncompressibleProbe::AnchorSlot(const uint8_t* anchor) {
  // The eight bytes after the anchor may reach into the buffer's padding.
  return (LoadLe64(anchor + 1) * 0x9E3779B97F4A7C15ull) >> (64 - kAnchorBits);
}

void TIncompressibleProbe::Reset() {
  std::fill(std::begin(anchors_), std::end(anchors_), kNoAnchor);
}

bool TIncompressibleProbe::IsIncompressible(const uint8_t* base, int32_t pos, size_t size) {
  byStatistics_ = false;
  if (size < kMinProbeSize) return false;
  THistogram histogram;
  auto countLines = [&](const uint8_t* p, uint64_t lines) {
    for (; lines != 0; lines &= lines - 1)
      histogram.Count(p + static_cast<size_t>(__builtin_ctzll(lines)) * kLineSize, kLineSize);
  };
  enum class TVerdict { Compressible, Open, Uniform };
  auto judge = [&](size_t sampled) {
    const double bits = histogram.Bits(sampled);
    if (bits < ThresholdFor(kEntropyThreshold, sampled)) return TVerdict::Compressible;
    return bits >= ThresholdFor(kSureEntropy, sampled) ? TVerdict::Uniform : TVerdict::Open;
  };
  const uint8_t* p = base + pos;
  TVerdict verdict;
  if (size == kProbeChunkSize) {
    countLines(p, kSampledLines);
    verdict = judge(kProbeChunkSize / 2);
    if (verdict == TVerdict::Open) {
      countLines(p, ~kSampledLines);
      verdict = judge(kProbeChunkSize);
    }
  } else {
    histogram.Count(p, size);
    verdict = judge(size);
  }
  byStatistics_ = verdict == TVerdict::Compressible;
  if (byStatistics_ || (verdict == TVerdict::Open && RepeatsWithin(base, pos, size))) {
    // A later chunk may still repeat this one.
    Remember(base, pos, pos + static_cast<int32_t>(size));
    return false;
  }
  return !HasRepeats(base, pos, size);
}

size_t TIncompressibleProbe::UniformHead(const uint8_t* base, int32_t pos, size_t size) const {
  if (!byStatistics_) return 0;
  size_t head = 0;
  for (; head + 2 * kProbePieceSize <= size; head += kProbePieceSize) {
    THistogram histogram;
    histogram.Count(base + pos + head, kProbePieceSize);
    if (histogram.Bits(kProbePieceSize) < ThresholdFor(kPieceEntropy, kProbePieceSize)) break;
  }
  return head;
}

void TIncompressibleProbe::Remember(const uint8_t* base, int32_t from, int32_t to) {
  const uint8_t* p = base + from;
  const uint8_t* const end = base + to;
  while (const void* q = std::memchr(p, kAnchorByte, static_cast<size_t>(end - p))) {
    const uint8_t* anchor = static_cast<const uint8_t*>(q);
    anchors_[AnchorSlot(anchor)] = static_cast<int32_t>(anchor - base);
    p = anchor + 1;
  }
}

bool TIncompressibleProbe::RepeatsWithin(const uint8_t* base, int32_t pos, size_t size) {
  const int32_t from = std::max(0, pos - kTrialReach);
  const int32_t end = pos + static_cast<int32_t>(size);
  // Positions as offsets from `from`, plus one: zero is an empty slot.
  uint16_t latest[1u << kTrialHashBits] = {};
  static_assert(kTrialReach + kProbeChunkSize < 0xFFFF);
  auto hash = [base](int32_t at) { return (LoadLe32(base + at) * 0x1E35A7BDu) >> (32 - kTrialHashBits); };
  // Every kTrialHistoryStride-th position before the chunk: a repeat of
  // them is found a few bytes late, which the trial can afford.
  for (int32_t at = from; at < pos; at += kTrialHistoryStride) latest[hash(at)] = static_cast<uint16_t>(at - from + 1);
  size_t repeated = 0;
  for (int32_t at = pos; at + int32_t(kMinTrialRepeat) <= end;) {
    uint16_t& entry = latest[hash(at)];
    const int32_t candidate = from + entry - 1;
    entry = static_cast<uint16_t>(at - from + 1);
    if (candidate >= from) {
      const unsigned len = MatchLength(base + candidate, base + at, 0, static_cast<unsigned>(std::min(end - at, int32_t(kMaxMatch))));
      if (len >= kMinTrialRepeat) {
        repeated += len;
        if ((repeated << kTrialShareShift) >= size) return true;
        at += static_cast<int32_t>(len);
        continue;
      }
    }
    ++at;
  }
  return false;
}

bool TIncompressibleProbe::HasRepeats(const uint8_t* base, int32_t pos, size_t size) {
  const uint8_t* p = base + pos;
  const uint8_t* const end = p + size;
  size_t repeated = 0;
  while (p < end) {
    const uint8_t* q = static_cast<const uint8_t*>(std::memchr(p, kAnchorByte, static_cast<size_t>(end - p)));
    if (q == nullptr) break;
    const int32_t at = static_cast<int32_t>(q - base);
    int32_t& slot = anchors_[AnchorSlot(q)];
    const int32_t prev = slot;
    slot = at;
    p = q + 1;
    if (at - prev > int32_t(kWindowSize)) continue;
    const unsigned len = MatchLength(base + prev, q, 0, static_cast<unsigned>(std::min<ptrdiff_t>(end - q, kMaxMatch)));
    if (len < kMinRepeat) continue;
    repeated += len;
    if ((repeated << kRepeatShareShift) >= size) {
      // The chunk is compressed: the rest of its anchors are entered too,
      // or a third copy of it would find only the first, often out of reach.
      Remember(base, at + 1, static_cast<int32_t>(end - base));
      return true;
    }
    p = q + len;
  }
  return false;
}

}  // namespace ns::deflate
