#include "runtimeCore/binaryCompression.h"

#include "runtimeCore/coreError.h"
#include "runtimeCore/randomNumbers.h"

#include <gtest/gtest.h>
#include <vector>

namespace cvx::runtime {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes randomBytes(std::size_t n, std::uint32_t seed) {
  Mt19937 g;
  g.seed(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(g.next());
  return b;
}

// Repetitive text-like data: words from a small vocabulary with runs and the two special bytes.
Bytes repetitiveBytes(std::size_t n, std::uint32_t seed) {
  Mt19937 g;
  g.seed(seed);
  const Bytes words[] = {{'a', 'b', 'c'},
                         {0xA9},
                         {0xBD},
                         {0xBD, 0xBD, 0xBD},
                         {0xA9, 0xA9},
                         {'h', 'e', 'l', 'l', 'o', ' '},
                         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                         {0xA9, 0xBD}};
  Bytes b;
  while (b.size() < n) {
    const Bytes& w = words[g.next() % std::size(words)];
    b.insert(b.end(), w.begin(), w.end());
  }
  b.resize(n);
  return b;
}

void expectRoundTrip(const Bytes& data) {
  const Bytes packed = compressData(data);
  EXPECT_LE(packed.size(), data.size() + 6);
  EXPECT_EQ(expandData(packed), data) << "size " << data.size();
}

TEST(BinaryCompression, ShortDataIsCopiedAndTwentyFourBytesGetTheHeader) {
  const Bytes short23(23, 7);
  EXPECT_EQ(compressData(short23), short23);
  EXPECT_EQ(expandData(short23), short23);
  const Bytes data24(24, 7);
  const Bytes packed = compressData(data24);
  ASSERT_GE(packed.size(), 24u);
  EXPECT_EQ(packed[0], 'X');
  EXPECT_EQ(packed[2], 24);
  EXPECT_EQ(expandData(packed), data24);
}

TEST(BinaryCompression, LongRunPadsToTwentyFourBytesWithItsRealLength) {
  const Bytes run(1000, 0x41);
  const Bytes packed = compressData(run);
  ASSERT_EQ(packed.size(), 24u);
  EXPECT_EQ(packed[0], 'X');
  EXPECT_EQ(packed[1] & 0x81, 0x01); // LZW, padded
  EXPECT_EQ(packed[2] | packed[3] << 8 | packed[4] << 16 | packed[5] << 24, 1000);
  EXPECT_LT(packed[23], 24);
  EXPECT_GE(packed[23], 6 + 1);
  EXPECT_EQ(expandData(packed), run);
}

TEST(BinaryCompression, HighlyCompressibleDataExpandsFully) {
  const Bytes zeros(3u << 20, 0);
  const Bytes packed = compressData(zeros);
  EXPECT_LT(packed.size(), 4000u);
  EXPECT_EQ(expandData(packed), zeros);
}

TEST(BinaryCompression, RandomDataIsStored) {
  const Bytes data = randomBytes(5000, 1);
  const Bytes packed = compressData(data);
  ASSERT_EQ(packed.size(), data.size() + 6);
  EXPECT_EQ(packed[1], 0);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), packed.begin() + 6));
  EXPECT_EQ(expandData(packed), data);
}

TEST(BinaryCompression, RoundTripsAcrossSizesRunsAndSpecialBytes) {
  for (std::size_t n : {24u, 25u, 30u, 100u, 255u, 256u, 257u, 513u, 4096u, 70000u}) {
    expectRoundTrip(repetitiveBytes(n, static_cast<std::uint32_t>(n)));
    expectRoundTrip(randomBytes(n, static_cast<std::uint32_t>(n)));
  }
  // Runs of every length around the run limits, of the marker, of the escape and of zeros.
  for (std::uint8_t b : {std::uint8_t{0xA9}, std::uint8_t{0xBD}, std::uint8_t{0}, std::uint8_t{'x'}}) {
    for (std::size_t k : {1u, 2u, 3u, 255u, 256u, 257u, 512u, 513u}) {
      Bytes data(10, 'q');
      for (std::size_t i = 0; i < k; ++i) data.push_back(b);
      for (int i = 0; i < 20; ++i) data.push_back('r');
      expectRoundTrip(data);
    }
  }
}

TEST(BinaryCompression, MixedLiteralsAndCodesRoundTrip) {
  // A small alphabet: some strings repeat, many symbols stay literals held in code mode.
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    Mt19937 g;
    g.seed(seed);
    Bytes data;
    while (data.size() < 2000 + seed * 97) {
      const std::uint32_t r = g.next();
      data.push_back(r % 7 == 0 ? static_cast<std::uint8_t>(r >> 8)
                                : static_cast<std::uint8_t>(0xB8 + r % 8));
    }
    expectRoundTrip(data);
  }
}

TEST(BinaryCompression, ExactlyTwentyFourBytesCarryTheExactFlag) {
  // Search short inputs until one compresses to exactly 24 bytes.
  bool found = false;
  for (std::uint32_t seed = 1; seed < 2000 && !found; ++seed) {
    Mt19937 g;
    g.seed(seed);
    Bytes data(24 + g.next() % 40, 'a');
    for (int i = 0; i < 12; ++i) data[g.next() % data.size()] = static_cast<std::uint8_t>(g.next());
    const Bytes packed = compressData(data);
    if (packed.size() != 24 || packed[1] == 0) continue;
    found = true;
    EXPECT_EQ(packed[1] & 0x80, 0x80);
    EXPECT_EQ(expandData(packed), data);
  }
  EXPECT_TRUE(found);
}

TEST(BinaryCompression, DictionaryResetAtFourteenBitsRoundTrips) {
  // Enough varied but compressible data to fill the 14-bit dictionary several times.
  Mt19937 g;
  g.seed(9);
  Bytes data;
  while (data.size() < 600000) data.push_back(static_cast<std::uint8_t>('a' + g.next() % 6));
  const Bytes packed = compressData(data);
  ASSERT_NE(packed[1], 0);
  EXPECT_EQ((packed[1] >> 1 & 7) + 9, 14);
  EXPECT_LT(packed.size(), data.size() / 2);
  EXPECT_EQ(expandData(packed), data);
}

TEST(BinaryCompression, LongRepeatsHitTheStringLimit) {
  // A long period repeated many times drives strings to the 200-symbol limit.
  Bytes period = randomBytes(997, 3);
  Bytes data;
  for (int i = 0; i < 300; ++i) data.insert(data.end(), period.begin(), period.end());
  expectRoundTrip(data);
}

// Known answers written from the format's rules, not produced by our coder.

// "abababab", 0xBD, then "ab" eight times (25 bytes). The coder writes a and b in byte mode,
// then code 257 behind the escape 0xBD, switching to 9-bit code mode; 259; b is held back and
// written in its own 9 bits before the symbol 0xBD, which goes as code 256; then 260, 263, 258,
// 265 and finally 257. 81 bits of codes fill 11 bytes; 6 + 14 bytes are padded to 24 with the
// real length in byte 23.
TEST(BinaryCompression, KnownAnswerForModesEscapeAndCode256) {
  Bytes data = {'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b', 0xBD};
  for (int i = 0; i < 8; ++i) data.insert(data.end(), {'a', 'b'});
  const Bytes expected = {0x58, 0x01, 0x19, 0x00, 0x00, 0x00, 0x61, 0x62, 0xBD, 0x01, 0x07, 0x8A,
                          0x01, 0x48, 0xF0, 0xA0, 0xC0, 0x84, 0x01, 0x01, 0x00, 0x00, 0x00, 0x14};
  const Bytes packed = compressData(data);
  ASSERT_EQ(packed.size(), 24u);
  EXPECT_EQ(Bytes(packed.begin(), packed.begin() + 20), Bytes(expected.begin(), expected.begin() + 20));
  EXPECT_EQ(packed[23], 0x14);
  EXPECT_EQ(expandData(expected), data);
}

// Literal byte values that are neither the run marker 0xA9 nor the escape 0xBD.
std::uint8_t literal(std::size_t i) {
  static const Bytes values = [] {
    Bytes v;
    for (unsigned b = 0; b < 256; ++b)
      if (b != 0xA9 && b != 0xBD) v.push_back(static_cast<std::uint8_t>(b));
    return v;
  }();
  return values[i % values.size()];
}

// Symbols without a repeated pair: the coder finds nothing and writes every symbol in byte mode,
// adding one code per symbol after the first. 255 symbols end at next code 511 (9 bits); the
// 256th adds code 511 and the widest width becomes 10, which only the method byte shows.
TEST(BinaryCompression, KnownAnswerForTheFirstWidthGrowth) {
  for (std::size_t n : {255u, 256u}) {
    Bytes data;
    for (std::size_t i = 0; i < n; ++i) data.push_back(literal(i < 254 ? i : 2 * (i - 254)));
    Bytes expected = {0x58,
                      static_cast<std::uint8_t>(n == 255 ? 0x01 : 0x03),
                      static_cast<std::uint8_t>(n),
                      static_cast<std::uint8_t>(n >> 8),
                      0,
                      0};
    expected.insert(expected.end(), data.begin(), data.end());
    EXPECT_EQ(compressData(data), expected) << n;
  }
}

// Builds a compressed binary by hand: header, then items packed least significant bit first.
class HandStream {
public:
  HandStream(std::uint8_t method, std::uint32_t length)
      : bytes_{0x58,
               method,
               static_cast<std::uint8_t>(length),
               static_cast<std::uint8_t>(length >> 8),
               static_cast<std::uint8_t>(length >> 16),
               static_cast<std::uint8_t>(length >> 24)} {}
  HandStream& item(std::uint32_t value, unsigned width) {
    pending_ |= std::uint64_t{value} << pendingBits_;
    for (pendingBits_ += width; pendingBits_ >= 8; pendingBits_ -= 8, pending_ >>= 8)
      bytes_.push_back(static_cast<std::uint8_t>(pending_));
    return *this;
  }
  HandStream& literals(std::size_t first, std::size_t count) {
    for (std::size_t i = first; i < first + count; ++i) item(literal(i), 8);
    return *this;
  }
  Bytes bytes() {
    Bytes result = bytes_;
    if (pendingBits_ != 0) result.push_back(static_cast<std::uint8_t>(pending_));
    return result;
  }

private:
  Bytes bytes_;
  std::uint64_t pending_ = 0;
  unsigned pendingBits_ = 0;
};

Bytes literalRun(std::size_t first, std::size_t count) {
  Bytes b;
  for (std::size_t i = first; i < first + count; ++i) b.push_back(literal(i));
  return b;
}

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

// Each literal after the first enters a code. After 254 literals the next code is 510 and codes
// are 9 bits wide; after 255 it is 511 and they are 10 bits. At the widest width the dictionary
// starts again: the item after it is a lone symbol, and 257 is then the first new pair.
TEST(BinaryExpansion, KnownAnswersForWidthGrowthCode256AndTheReset) {
  const std::uint8_t l0 = literal(0), l1 = literal(1);
  struct Case {
    const char* name;
    Bytes stream;
    Bytes expected;
  };
  const Case cases[] = {
      {"code 257 in 9 bits after 254 literals",
       HandStream(0x03, 256).literals(0, 254).item(0xBD, 8).item(257, 9).bytes(),
       join({literalRun(0, 254), {l0, l1}})},
      {"code 257 in 10 bits after 255 literals, then code 256",
       HandStream(0x03, 258).literals(0, 255).item(0xBD, 8).item(257, 10).item(256, 10).bytes(),
       join({literalRun(0, 255), {l0, l1, 0xBD}})},
      {"back to byte mode with the escape in code width",
       HandStream(0x01, 30).literals(0, 24).item(0xBD, 8).item(257, 9).item(0xBD, 9).literals(24, 4).bytes(),
       join({literalRun(0, 24), {l0, l1}, literalRun(24, 4)})},
      {"the code being defined repeats the previous string and its first symbol",
       HandStream(0x01, 24).literals(0, 22).item(0xBD, 8).item(257 + 21, 9).bytes(),
       join({literalRun(0, 22), {literal(21), literal(21)}})},
      {"reset when the dictionary fills at the widest width 9",
       HandStream(0x01, 259).literals(0, 255).literals(300, 2).item(0xBD, 8).item(257, 9).bytes(),
       join({literalRun(0, 255), literalRun(300, 2), literalRun(300, 2)})},
      {"reset when the dictionary fills at 14 bits",
       HandStream(0x0B, 16131).literals(0, 16127).literals(300, 2).item(0xBD, 8).item(257, 9).bytes(),
       join({literalRun(0, 16127), literalRun(300, 2), literalRun(300, 2)})},
  };
  for (const Case& c : cases) {
    try {
      EXPECT_EQ(expandData(c.stream), c.expected) << c.name;
    } catch (const CoreError& e) {
      ADD_FAILURE() << c.name << ": error " << static_cast<int>(e.code());
    }
  }
}

TEST(BinaryExpansion, CodesBeyondTheNextFreeCodeAreCorrupt) {
  for (std::uint32_t code : {259u, 300u, 511u}) {
    // 28 bytes is what the stream would give if the code were read as the one being defined.
    const Bytes stream =
        HandStream(0x01, 28).literals(0, 2).item(0xBD, 8).item(code, 9).item(0xBD, 9).literals(2, 24).bytes();
    try {
      expandData(stream);
      ADD_FAILURE() << code;
    } catch (const CoreError& e) {
      EXPECT_EQ(e.code(), ErrorCode::corruptCompressedStream) << code;
    }
  }
}

TEST(BinaryExpansion, RejectsMalformedInput) {
  struct Case {
    const char* what;
    Bytes data;
    ErrorCode code;
  };
  Bytes good = compressData(repetitiveBytes(3000, 5));
  ASSERT_NE(good[1], 0);
  Bytes truncated(good.begin(), good.begin() + good.size() / 2);
  Bytes badWidth = good;
  badWidth[1] = 0x0F; // widest 16
  Bytes noLzwBit = good;
  noLzwBit[1] = 0x02;
  Bytes badLetter(30, 0);
  badLetter[0] = 'Y';
  Bytes shortLength = good;
  shortLength[2] = 10;
  shortLength[3] = shortLength[4] = shortLength[5] = 0;
  Bytes earlierMethod(30, 0);
  earlierMethod[1] = 5;
  Bytes earlierWidth(30, 0);
  earlierWidth[1] = 0x72; // LZW, widest 16
  earlierWidth[2] = 10;
  Bytes hugeLength = good; // a few bytes cannot stand for 4 GB
  hugeLength[2] = hugeLength[3] = hugeLength[4] = hugeLength[5] = 0xFF;
  Bytes hugeStored = hugeLength;
  hugeStored[1] = 0;
  Bytes bit7NotAt24 = good;
  bit7NotAt24[1] |= 0x80;
  const Case cases[] = {
      {"truncated stream", truncated, ErrorCode::corruptCompressedStream},
      {"width above 14", badWidth, ErrorCode::corruptCompressedStream},
      {"method without LZW bit", noLzwBit, ErrorCode::corruptCompressedStream},
      {"unknown first byte", badLetter, ErrorCode::malformedCompressedBinary},
      {"length below 24", shortLength, ErrorCode::corruptCompressedStream},
      {"earlier form, unknown method", earlierMethod, ErrorCode::unknownCompressionMethod},
      {"earlier form, width above 14", earlierWidth, ErrorCode::unknownCompressionMethod},
      {"length beyond what the stream can hold", hugeLength, ErrorCode::corruptCompressedStream},
      {"stored length beyond the data", hugeStored, ErrorCode::corruptCompressedStream},
      {"exact-length flag on a longer binary", bit7NotAt24, ErrorCode::corruptCompressedStream},
  };
  for (const Case& c : cases) {
    try {
      expandData(c.data);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const CoreError& e) {
      EXPECT_EQ(e.code(), c.code) << c.what;
    }
  }
}

TEST(BinaryExpansion, CorruptedStreamsNeverCrash) {
  const Bytes original = repetitiveBytes(5000, 11);
  const Bytes good = compressData(original);
  Mt19937 g;
  g.seed(4);
  for (int i = 0; i < 300; ++i) {
    Bytes bad = good;
    bad[6 + g.next() % (bad.size() - 6)] ^= static_cast<std::uint8_t>(1 + g.next() % 255);
    try {
      const Bytes out = expandData(bad);
      EXPECT_EQ(out.size(), original.size());
    } catch (const CoreError& e) {
      EXPECT_EQ(e.code(), ErrorCode::corruptCompressedStream);
    }
  }
}

TEST(BinaryExpansion, ReadsTheEarlierForm) {
  // Stored: 0, method 0, length 26, then the bytes.
  Bytes stored = {0, 0, 26, 0};
  for (int i = 0; i < 26; ++i) stored.push_back(static_cast<std::uint8_t>(i));
  EXPECT_EQ(expandData(stored), Bytes(stored.begin() + 4, stored.end()));
  // Run-length only, padded to 24 bytes: the last byte counts the padding bytes, itself included.
  Bytes runs = {0, 1, 38, 0, 0xA9, 29, 'z', 'a', 'b', 0xA9, 0, 'c', 'd', 'e', 'f', 'g'};
  const std::size_t real = runs.size();
  runs.resize(24, 0xEE);
  runs[23] = static_cast<std::uint8_t>(24 - real);
  Bytes expected(30, 'z');
  for (const char* p = "ab\xA9"
                       "cdefg";
       *p; ++p)
    expected.push_back(static_cast<std::uint8_t>(*p));
  EXPECT_EQ(expandData(runs), expected);
  // Stored with length 0: an empty result.
  EXPECT_EQ(expandData(Bytes(24, 0)), Bytes());
}

} // namespace
} // namespace cvx::runtime
