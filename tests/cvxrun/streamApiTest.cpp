/*
 * Checks the stream exports against buffer providers written in the test. The output test compares
 * the raw words of a stream with the values its virtual slots return while bytes spill from one
 * 16-byte buffer into the next. The input test feeds text in small blocks, so that lines, strings
 * and pushed-back characters meet buffer boundaries. Both providers outlive the streams' use of
 * them, as a stream keeps the provider's address in word 1.
 */
#include "cvxrun/streamExports.h"
#include "runtimeTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cvx::runtime::test {
namespace {

using ThisCallWord = std::uint32_t(CVX_THISCALL*)(void*);

// Calls virtual slot `slot` of an object through its virtual table, as a foreign caller would.
std::uint32_t callSlot(void* object, int slot) {
  void** table = *static_cast<void***>(object);
  return reinterpret_cast<ThisCallWord>(table[slot])(object);
}

// Hands out a fresh zeroed 16-byte buffer per request and keeps them all. Growing the outer vector
// moves the inner ones without relocating their bytes, so pointers already given to the stream
// stay valid.
class FixedBuffers final : public BufferProvider {
public:
  void CVX_THISCALL nextBuffer(std::uint8_t** start, std::uint32_t* size) override {
    buffers.emplace_back(16, 0);
    *start = buffers.back().data();
    *size = 16;
  }
  void CVX_THISCALL nextBufferAgain(std::uint8_t** start, std::uint32_t* size) override {
    nextBuffer(start, size);
  }
  std::vector<std::vector<std::uint8_t>> buffers;
};

TEST(StreamApi, OutputStreamsHaveTheirSevenWordLayout) {
  FixedBuffers provider;
  api::ROutputStreamImpl* stream = api::InitWrite(&provider);
  auto* words = reinterpret_cast<std::uint32_t*>(stream);
  EXPECT_EQ(words[1], reinterpret_cast<std::uint32_t>(&provider));
  EXPECT_EQ(words[2], 0u);
  EXPECT_EQ(words[3], 0u);
  EXPECT_EQ(words[5], 0u);
  EXPECT_EQ(words[6] & 0xFF, 1u);
  const char text[] = "twenty bytes of text";
  api::writeBytes2Stream(stream, text, 20);
  // 20 bytes fill the first buffer with 16 and leave 4 in the second, hence position 4 below.
  ASSERT_EQ(provider.buffers.size(), 2u);
  EXPECT_EQ(std::memcmp(provider.buffers[0].data(), text, 16), 0);
  EXPECT_EQ(std::memcmp(provider.buffers[1].data(), text + 16, 4), 0);
  EXPECT_EQ(callSlot(stream, 2), 4u);  // position
  EXPECT_EQ(callSlot(stream, 1), 16u); // buffer size
  EXPECT_EQ(callSlot(stream, 0), reinterpret_cast<std::uint32_t>(provider.buffers[1].data()));
  EXPECT_EQ(words[4], 4u);
}

class TextSource final : public ReadOnlyBufferProvider {
public:
  TextSource(std::u16string text, std::size_t block) : text_(std::move(text)), block_(block) {}
  void CVX_THISCALL nextBuffer(const std::uint8_t** start, std::uint32_t* size) override {
    // The block size counts characters, while the reported size is in bytes. Once the text is used
    // up, n is 0 and the stream receives an empty buffer, which marks its end.
    const std::size_t n = std::min(block_, text_.size() - next_);
    *start = reinterpret_cast<const std::uint8_t*>(text_.data() + next_);
    *size = static_cast<std::uint32_t>(2 * n);
    next_ += n;
  }
  void CVX_THISCALL nextBufferAgain(const std::uint8_t** start, std::uint32_t* size) override {
    nextBuffer(start, size);
  }

private:
  std::u16string text_;
  std::size_t block_;
  std::size_t next_ = 0;
};

TEST(StreamApi, ReadingPrimitives) {
  // Blocks of 3 split the text as "ab\r", "\ncd", "\nxy" and "z", so the first line's CR and LF
  // arrive in different buffers.
  TextSource source(u"ab\r\ncd\nxyz", 3);
  api::RInputStreamImpl* stream = api::InitInputParser(&source);
  auto* words = reinterpret_cast<std::uint32_t*>(stream);
  EXPECT_EQ(words[1], reinterpret_cast<std::uint32_t>(&source));
  EXPECT_EQ(words[3], 0u); // no buffer yet
  EXPECT_EQ(std::u16string(api::ParseLine(stream)), u"ab");
  EXPECT_EQ(std::u16string(api::ParseLine(stream)), u"cd");
  EXPECT_EQ(api::ParseChar(stream), u'x');
  api::ungetChar(stream);
  // Starts again at the pushed-back x and crosses into the last block. Five characters are asked
  // for but three remain, and the short string is returned without an error.
  EXPECT_EQ(std::u16string(api::ParseString(stream, 5)), u"xyz");
  const TrappedError end = trapped([&] { api::ParseChar(stream); });
  EXPECT_EQ(end.code, 319u);
  EXPECT_EQ(end.description, u"Unexpected end of stream");
  // Unlike ParseChar, reading bytes at the end does not raise. It gives an empty binary whose size
  // word is 4, the word itself.
  const auto* empty = static_cast<const std::uint32_t*>(api::ParseBytes(stream, 4));
  EXPECT_EQ(empty[-1], 4u);
  EXPECT_EQ(static_cast<const std::uint32_t*>(api::ParseBytes(stream, 0))[-1], 4u);

  TextSource blocks(u"abcd", 2);
  api::RInputStreamImpl* chars = api::InitInputParser(&blocks);
  api::ParseChar(chars);
  api::ParseChar(chars);
  api::ParseChar(chars); // a new buffer
  // Steps back over c to the start of the second buffer. The next step would need the previous
  // buffer, so it raises 320.
  api::ungetChar(chars);
  EXPECT_EQ(trapped([&] { api::ungetChar(chars); }).code, 320u);
}

} // namespace
} // namespace cvx::runtime::test
