// The probe that sends stretches past the match search as stored blocks:
// data compressed before must be stored, and nothing that deflate can
// shrink may be, whatever kind it is; and the encoder around it must still
// find what a stored stretch has in common with what follows.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "TestData.h"
#include "zip/DeflateEncoder.h"
#include "zip/Inflater.h"
#include "zip/deflate/IncompressibleProbe.h"

namespace ns {
namespace {

using deflate::kProbeChunkSize;
using test::MakeData;
using test::TDataKind;

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out;
  DeflateEncoder encoder(6, [&](const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); }, 1);
  encoder.Write(data.data(), data.size());
  encoder.Finish();
  return out;
}

void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& what) { to.insert(to.end(), what.begin(), what.end()); }

// Words of Cyrillic letters as Windows-1251 codes them, upper and lower case.
std::vector<uint8_t> CyrillicWord(std::mt19937_64& rng) {
  std::vector<uint8_t> word;
  const size_t length = 3 + rng() % 9;
  for (size_t i = 0; i < length; ++i) word.push_back(static_cast<uint8_t>((i == 0 ? 0xC0 : 0xE0) + rng() % 32));
  return word;
}

// Records of a dump's metadata: a header line with a number and a GUID-like
// key, then items naming things in Russian.
std::vector<uint8_t> CyrillicRecords(size_t size, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<std::vector<uint8_t>> vocabulary;
  for (int i = 0; i < 60; ++i) vocabulary.push_back(CyrillicWord(rng));
  std::vector<uint8_t> data;
  for (unsigned record = 1; data.size() < size; ++record) {
    const std::string header = "{RECORD " + std::to_string(record) + ",\"" + std::to_string(rng()) + "\",text}\r\n";
    data.insert(data.end(), header.begin(), header.end());
    for (unsigned item = 0, items = 5 + rng() % 40; item < items; ++item) {
      const std::string open = "<Item id=\"" + std::to_string(item) + "\" name=\"";
      data.insert(data.end(), open.begin(), open.end());
      Append(data, vocabulary[std::min(rng() % 60, rng() % 60)]);
      data.push_back(' ');
      Append(data, vocabulary[rng() % 60]);
      const std::string close = "\" version=\"" + std::to_string(rng() % 9) + "\"/>\r\n";
      data.insert(data.end(), close.begin(), close.end());
    }
  }
  data.resize(size);
  return data;
}

// 8 KiB pages of rows (ids, dates, amounts, a name) with their free space
// and a directory of row offsets at the end, as database files hold them.
std::vector<uint8_t> DatabasePages(size_t size, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<uint8_t> data;
  uint64_t id = 1000;
  while (data.size() < size) {
    std::vector<uint8_t> page(8192, 0);
    page[0] = 'P';
    page[1] = 'G';
    size_t at = 32;
    std::vector<uint16_t> offsets;
    while (at + 64 < 8192 - 2 * (offsets.size() + 1)) {
      offsets.push_back(static_cast<uint16_t>(at));
      id += 1 + rng() % 3;
      const uint64_t fields[3] = {id, 20260000 + rng() % 1232, (rng() % 10000000) * 100};
      for (uint64_t field : fields)
        for (int b = 0; b < 8; ++b) page[at++] = static_cast<uint8_t>(field >> (8 * b));
      const auto name = CyrillicWord(rng);
      page[at++] = static_cast<uint8_t>(name.size());
      for (uint8_t c : name) page[at++] = c;
    }
    for (size_t i = 0; i < offsets.size(); ++i) {
      page[8190 - 2 * i] = static_cast<uint8_t>(offsets[i]);
      page[8191 - 2 * i] = static_cast<uint8_t>(offsets[i] >> 8);
    }
    Append(data, page);
  }
  data.resize(size);
  return data;
}

// What a dump is mostly made of: raw deflate streams of a table's text.
std::vector<uint8_t> DeflateStreams(size_t size, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<uint8_t> data;
  while (data.size() < size) Append(data, Deflate(CyrillicRecords(20000 + rng() % 100000, rng())));
  data.resize(size);
  return data;
}

// The share of the chunks of `data` that the probe would store.
double StoredShare(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> buffer(data);
  buffer.resize(data.size() + 32, 0);
  deflate::TIncompressibleProbe probe;
  probe.Reset();
  size_t stored = 0, chunks = 0;
  for (size_t pos = 0; pos < data.size(); pos += kProbeChunkSize, ++chunks)
    stored += probe.IsIncompressible(buffer.data(), static_cast<int32_t>(pos),
                                     std::min(kProbeChunkSize, data.size() - pos));
  return double(stored) / double(chunks);
}

TEST(IncompressibleProbe, StoresDataCompressedBeforeAndNothingThatCompresses) {
  constexpr size_t kSize = 1 << 20;
  struct TCase {
    const char* name;
    std::vector<uint8_t> data;
    double minStored, maxStored;
  };
  const TCase cases[] = {
      {"random bytes", MakeData(TDataKind::Random, kSize, 1), 0.99, 1.0},
      {"raw deflate streams", DeflateStreams(kSize, 2), 0.95, 1.0},
      {"text", MakeData(TDataKind::Text, kSize, 3), 0.0, 0.0},
      {"Windows-1251 records", CyrillicRecords(kSize, 4), 0.0, 0.0},
      {"database pages", DatabasePages(kSize, 5), 0.0, 0.0},
      {"machine code", MakeData(TDataKind::Code, kSize, 6), 0.0, 0.0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const double share = StoredShare(c.data);
    EXPECT_GE(share, c.minStored);
    EXPECT_LE(share, c.maxStored);
  }
}

TEST(IncompressibleProbe, AChunkAfterStoredDataGivesUpItsUniformHead) {
  // Stored data, then a chunk that begins with more of it and goes on with
  // a record of text: whole pieces of the head go with the stored data. A
  // chunk compressible for repeating what came before gives up nothing.
  using deflate::kProbePieceSize;
  struct TCase {
    const char* name;
    size_t uniform;   // bytes of the stored data's kind at the chunk's start
    bool repeated;    // those bytes and the rest repeat the chunk before
    size_t expected;  // the head UniformHead gives up
  };
  const TCase cases[] = {
      {"text from the start", 0, false, 0},
      {"half a piece of stored data", kProbePieceSize / 2, false, 0},
      {"one piece and a half", kProbePieceSize * 3 / 2, false, kProbePieceSize},
      {"three pieces", 3 * kProbePieceSize, false, 3 * kProbePieceSize},
      {"never the last piece", 3 * kProbePieceSize + 300, false, 3 * kProbePieceSize},
      {"a repeat of the chunk before", kProbeChunkSize, true, 0},
  };
  const auto before = DeflateStreams(kProbeChunkSize, 31);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> chunk;
    if (c.repeated) {
      chunk = before;
    } else {
      chunk = MakeData(TDataKind::Random, c.uniform, 32);
      Append(chunk, CyrillicRecords(kProbeChunkSize - c.uniform, 33));
    }
    std::vector<uint8_t> buffer(before);
    Append(buffer, chunk);
    buffer.resize(buffer.size() + 32, 0);
    deflate::TIncompressibleProbe probe;
    probe.Reset();
    ASSERT_TRUE(probe.IsIncompressible(buffer.data(), 0, kProbeChunkSize));
    ASSERT_FALSE(probe.IsIncompressible(buffer.data(), kProbeChunkSize, kProbeChunkSize));
    EXPECT_EQ(probe.UniformHead(buffer.data(), kProbeChunkSize, kProbeChunkSize), c.expected);
  }
}

std::vector<uint8_t> Inflate(const std::vector<uint8_t>& stream) {
  std::vector<uint8_t> decoded;
  const TInflateResult r = InflateBuffer(stream.data(), stream.size(), decoded);
  EXPECT_TRUE(r.ok) << r.error;
  return decoded;
}

TEST(IncompressibleProbe, TheCompressiblePartOfAMixStillCompresses) {
  // A dump's records: raw deflate streams between metadata in Windows-1251.
  std::vector<uint8_t> data;
  size_t stored = 0, records = 0, recordsAlone = 0;
  std::mt19937_64 rng(11);
  while (data.size() < 3 * 1024 * 1024) {
    const auto streams = DeflateStreams(30000 + rng() % 150000, rng());
    Append(data, streams);
    stored += streams.size();
    const auto text = CyrillicRecords(5000 + rng() % 40000, rng());
    Append(data, text);
    records += text.size();
    recordsAlone += Deflate(text).size();
  }
  const auto stream = Deflate(data);
  EXPECT_TRUE(Inflate(stream) == data);
  // The streams cost what storing them costs, and the records are
  // compressed: on their own they shrink to under a third of their size,
  // stored they would cost it all.
  ASSERT_LT(recordsAlone, records / 3);
  EXPECT_LE(stream.size(), stored + stored / 1000 + records / 3);
}

TEST(IncompressibleProbe, AStoredStretchIsFoundWhereItRepeats) {
  // The same compressed file twice in a tar, with headers and another file
  // between them: the second copy is within reach of the first.
  std::vector<uint8_t> data = MakeData(TDataKind::Text, 1500, 21);
  const auto file = MakeData(TDataKind::Random, 12000, 22);
  Append(data, file);
  Append(data, MakeData(TDataKind::Text, 600, 23));
  Append(data, MakeData(TDataKind::Random, 9000, 24));
  Append(data, MakeData(TDataKind::Text, 600, 25));
  Append(data, file);
  const size_t once = data.size() - file.size();
  for (size_t offset : {size_t(0), size_t(48000), (size_t(1) << 20) - 8000}) {
    // Also with the first copy in the stream's first block and the second
    // past it, and across a segment's start, with the first copy in its
    // window.
    std::vector<uint8_t> input = MakeData(TDataKind::Random, offset, 26);
    Append(input, data);
    const auto stream = Deflate(input);
    EXPECT_TRUE(Inflate(stream) == input);
    EXPECT_LE(stream.size(), offset + once + once / 50) << "at " << offset;
  }
}

TEST(IncompressibleProbe, AThirdCopyIsFoundWhenTheFirstIsOutOfReach) {
  // A small compressed file three times in a tar (icons of one theme in
  // several packages): the third copy is too far from the first for a
  // match, but close to the second. Repeats are looked for after the
  // probe's anchor byte, here every 512 bytes of the file and nowhere else.
  constexpr uint8_t kAnchor = 0xA7;
  auto random = [](size_t size, uint64_t seed) {
    auto bytes = MakeData(TDataKind::Random, size, seed);
    for (uint8_t& b : bytes) b = b == kAnchor ? 0 : b;
    return bytes;
  };
  auto file = random(2 * kProbeChunkSize, 51);
  for (size_t at = 100; at < file.size(); at += 512) file[at] = kAnchor;
  // The second copy is judged by its first repeat in each chunk; the third
  // is placed so that its first chunk holds the rest of the file's first
  // anchors and, at its very end, the second chunk's first one.
  const size_t second = 6 * kProbeChunkSize;
  const size_t third = 10 * kProbeChunkSize - 196;
  std::vector<uint8_t> data = file;
  Append(data, random(second - data.size(), 52));
  Append(data, file);
  Append(data, random(third - data.size(), 53));
  Append(data, file);
  Append(data, random(13 * kProbeChunkSize - data.size(), 54));
  data.resize(data.size() + 32, 0);
  deflate::TIncompressibleProbe probe;
  probe.Reset();
  for (size_t pos = 0; pos < 13 * kProbeChunkSize; pos += kProbeChunkSize) {
    const bool stored = probe.IsIncompressible(data.data(), static_cast<int32_t>(pos), kProbeChunkSize);
    if (pos >= third && pos < third + file.size()) {
      EXPECT_FALSE(stored) << "the chunk at " << pos;
    }
  }
}

}  // namespace
}  // namespace ns
