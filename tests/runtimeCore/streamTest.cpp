/*
 * Runs output and input streams over small hand-made buffer providers, so that texts, line ends
 * and single code units fall across buffer boundaries. A stream asks its provider for the next
 * buffer when the current one is used up; for input, an empty buffer means the end. The writing
 * tests compare what the buffers collected with what was written, and the reading tests use
 * errorOf to check the errors at the end of input. A provider has to outlive its stream and the
 * buffers it hands out.
 */
#include "runtimeCore/coreError.h"
#include "runtimeCore/fastStringTarget.h"
#include "runtimeCore/inputStream.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cvx::runtime {
namespace {

// Hands out buffers of a fixed small size and records everything written into them.
class SmallBuffers : public BufferProvider {
public:
  explicit SmallBuffers(std::uint32_t size) : size_(size) {}
  // Adding a buffer may move the vectors inside the outer one, but their heap storage stays where
  // it is, so pointers handed out earlier remain valid. The filler 0xEE makes bytes that were not
  // written stand out.
  void CVX_THISCALL nextBuffer(std::uint8_t** start, std::uint32_t* size) override {
    buffers_.emplace_back(size_, 0xEE);
    *start = buffers_.back().data();
    *size = size_;
  }
  void CVX_THISCALL nextBufferAgain(std::uint8_t** start, std::uint32_t* size) override {
    nextBuffer(start, size);
  }
  // Takes earlier buffers in full and only the first lastUsed bytes of the newest one. This relies
  // on the stream filling a buffer completely before it asks for another.
  std::vector<std::uint8_t> joined(std::uint32_t lastUsed) const {
    std::vector<std::uint8_t> all;
    for (std::size_t i = 0; i < buffers_.size(); ++i)
      all.insert(all.end(), buffers_[i].begin(),
                 buffers_[i].begin() + (i + 1 == buffers_.size() ? lastUsed : size_));
    return all;
  }

private:
  std::uint32_t size_;
  std::vector<std::vector<std::uint8_t>> buffers_;
};

TEST(OutputStream, WritesCrossBufferBoundariesWithoutLossOrRepeats) {
  for (std::uint32_t bufferSize : {1u, 7u, 8u, 13u, 64u}) {
    SmallBuffers provider(bufferSize);
    OutputStream stream(provider);
    std::vector<std::uint8_t> expected;
    for (std::size_t n : {1u, 3u, 7u, 8u, 9u, 20u, 100u, 2u}) {
      std::vector<std::uint8_t> block(n);
      // Each byte holds its own position in the output. The blocks total 150 bytes, so no value
      // repeats and a lost or doubled byte shifts the rest visibly.
      for (std::size_t i = 0; i < n; ++i) block[i] = static_cast<std::uint8_t>(expected.size() + i);
      stream.writeBytes(block.data(), n);
      expected.insert(expected.end(), block.begin(), block.end());
    }
    // The position counts within the current buffer: with 64-byte buffers, 150 bytes fill two and
    // leave 22 in the third.
    EXPECT_EQ(provider.joined(stream.position()), expected) << "buffer size " << bufferSize;
  }
}

TEST(OutputStream, ProviderWithoutRoomDropsInsteadOfOverrunning) {
  class OneBuffer : public BufferProvider {
  public:
    // Gives its 10 bytes once and afterwards a null pointer with size 0, the way a provider
    // reports that it has no room.
    void CVX_THISCALL nextBuffer(std::uint8_t** start, std::uint32_t* size) override {
      *start = given_ ? nullptr : storage;
      *size = given_ ? 0 : 10;
      given_ = true;
    }
    void CVX_THISCALL nextBufferAgain(std::uint8_t** start, std::uint32_t* size) override {
      nextBuffer(start, size);
    }
    std::uint8_t storage[10] = {};

  private:
    bool given_ = false;
  } provider;
  OutputStream stream(provider);
  const std::uint8_t bytes[30] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // Ten of the 30 bytes fit and the rest must be dropped. The second write checks that the stream
  // can still be called after that.
  stream.writeBytes(bytes, 30);
  stream.writeBytes(bytes, 3);
  EXPECT_EQ(provider.storage[9], 10);
}

TEST(FastStringTarget, ChunksJoinIntoTheWrittenText) {
  struct Case {
    std::size_t characters;
    std::size_t extraChunks;
  };
  // Characters take two bytes and the inline chunk holds 1000, so 500 characters just fit and the
  // 501st needs an extra chunk. 1200 characters are 2400 bytes, which need two.
  for (const Case c : {Case{0, 0}, Case{1, 0}, Case{500, 0}, Case{501, 1}, Case{1200, 2}}) {
    FastStringTarget target;
    OutputStream stream(target);
    std::u16string text;
    for (std::size_t i = 0; i < c.characters; ++i) text.push_back(char16_t(u'a' + i % 26));
    stream.writeText(text);
    EXPECT_EQ(target.text(stream), text) << c.characters;
    EXPECT_EQ(target.extraChunks(), c.extraChunks) << c.characters;
  }
  // Exactly 1000 bytes fill the inline chunk; the 1001st byte starts a second chunk.
  FastStringTarget target;
  OutputStream stream(target);
  const std::vector<std::uint8_t> bytes(1000, 'x');
  stream.writeBytes(bytes.data(), bytes.size());
  EXPECT_EQ(target.extraChunks(), 0u);
  stream.writeBytes("y", 1);
  EXPECT_EQ(target.extraChunks(), 1u);
}

TEST(FastStringTarget, CharacterZeroDoesNotTruncateTheText) {
  FastStringTarget target;
  OutputStream stream(target);
  // Joined from pieces because a literal with a zero inside would end at that zero when converted
  // from a pointer.
  const std::u16string text = std::u16string(u"ab") + u'\0' + u"cd";
  stream.writeText(text);
  stream.writeChar(u'\0');
  stream.writeChar(u'e');
  EXPECT_EQ(target.text(stream), text + u'\0' + u'e');
}

// Hands out a text in blocks of a given number of characters.
class BlockSource : public ReadOnlyBufferProvider {
public:
  BlockSource(std::u16string text, std::size_t block) : text_(std::move(text)), block_(block) {}
  void CVX_THISCALL nextBuffer(const std::uint8_t** start, std::uint32_t* size) override {
    // At the end of the text n becomes 0, and the resulting empty buffer tells the stream that the
    // input is over. Sizes are handed out in bytes, hence the doubling below.
    const std::size_t n = std::min(block_, text_.size() - next_);
    *start = reinterpret_cast<const std::uint8_t*>(text_.data() + next_);
    *size = static_cast<std::uint32_t>(n * 2);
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

ErrorCode errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const CoreError& e) {
    return e.code();
  }
  // Means that the call threw nothing.
  return ErrorCode{0};
}

TEST(InputStream, LinesEndAtLineFeedCarriageReturnOrTheirPair) {
  // With 1 or 3 characters per block, the first carriage return ends one block and its line feed
  // starts the next, so the pair must be recognised across the boundary.
  for (std::size_t block : {1u, 2u, 3u, 100u}) {
    BlockSource source(u"ab\r\ncd\n\nef\rgh\r\n\r\nlast", block);
    InputStream stream(source);
    // A pair counts as one line end: "\r\n\r\n" after "gh" gives one empty line, not three. The
    // last line needs no terminator, and only the call after it raises the end-of-stream error.
    const std::u16string expected[] = {u"ab", u"cd", u"", u"ef", u"gh", u"", u"last"};
    for (const auto& line : expected) EXPECT_EQ(stream.parseLine(), line) << "block " << block;
    EXPECT_EQ(errorOf([&] { stream.parseLine(); }), ErrorCode::unexpectedEndOfStream);
  }
}

TEST(InputStream, StringsBytesCharactersAndPutBack) {
  StringSource source(u"xyz");
  InputStream stream(source);
  // Asking for 5 characters when 3 are left returns those 3. The error comes when nothing at all
  // is left, while parseBytes then returns an empty result instead.
  EXPECT_EQ(stream.parseString(5), u"xyz");
  EXPECT_EQ(errorOf([&] { stream.parseString(5); }), ErrorCode::unexpectedEndOfStream);
  EXPECT_TRUE(stream.parseBytes(4).empty());
  EXPECT_EQ(errorOf([&] { stream.parseChar(); }), ErrorCode::unexpectedEndOfStream);

  BlockSource blocks(u"abcd", 2);
  InputStream chars(blocks);
  EXPECT_EQ(chars.parseChar(), u'a');
  chars.unget();
  EXPECT_EQ(chars.parseChar(), u'a');
  EXPECT_EQ(chars.parseChar(), u'b');
  EXPECT_EQ(chars.parseChar(), u'c'); // new buffer
  chars.unget();
  // Putting back works within the current buffer only. After "c" is returned the position is at
  // the start of the second block, and "b" belongs to the one before.
  EXPECT_EQ(errorOf([&] { chars.unget(); }), ErrorCode::illegalUngetChar);
}

// A count far beyond the input reads what there is: the result grows with the bytes that
// arrive, and twice a count above 2^31 characters is still a count, not a wrapped one.
TEST(InputStream, CountsBeyondTheInputReadWhatThereIs) {
  for (const std::uint32_t count : {6u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
    BlockSource strings(u"abcdef", 4);
    InputStream stringStream(strings);
    EXPECT_EQ(stringStream.parseString(count), u"abcdef") << count;
    EXPECT_EQ(errorOf([&] { stringStream.parseString(count); }), ErrorCode::unexpectedEndOfStream);

    BlockSource bytes(u"abcdef", 4);
    InputStream byteStream(bytes);
    // Six characters are 12 bytes, so a count of 6 is met in full and the larger ones stop at 12.
    EXPECT_EQ(byteStream.parseBytes(count).size(), std::min<std::uint32_t>(count, 12)) << count;
  }
  StringSource empty(u"");
  InputStream emptyStream(empty);
  // Asking for nothing succeeds even at the end of the input.
  EXPECT_EQ(emptyStream.parseString(0), u"");
}

// Hands out bytes in blocks of a given number of bytes.
class ByteBlockSource : public ReadOnlyBufferProvider {
public:
  // Keeps a reference to the bytes, so the vector must outlive the source.
  ByteBlockSource(const std::vector<std::uint8_t>& bytes, std::size_t block) : bytes_(bytes), block_(block) {}
  void CVX_THISCALL nextBuffer(const std::uint8_t** start, std::uint32_t* size) override {
    const std::size_t n = std::min(block_, bytes_.size() - next_);
    *start = bytes_.data() + next_;
    *size = static_cast<std::uint32_t>(n);
    next_ += n;
  }
  void CVX_THISCALL nextBufferAgain(const std::uint8_t** start, std::uint32_t* size) override {
    nextBuffer(start, size);
  }

private:
  const std::vector<std::uint8_t>& bytes_;
  std::size_t block_;
  std::size_t next_ = 0;
};

// After an odd number of bytes, code units straddle the blocks; none may be lost. 42 bytes leave
// no 1-byte block (which the provider contract reads as the end) for any block size used here.
TEST(InputStream, CodeUnitsSplitAcrossBuffersAreJoined) {
  std::vector<std::uint8_t> bytes(42);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(0x30 + i);
  for (std::size_t block = 2; block <= 9; ++block)
    for (std::uint32_t skip : {1u, 3u, 5u, 7u}) {
      ByteBlockSource source(bytes, block);
      InputStream stream(source);
      // Reading an odd number of bytes first puts the stream off the two-byte grid of the blocks.
      EXPECT_EQ(stream.parseBytes(skip), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + skip));
      std::u16string expected;
      // Joins byte pairs with the low byte first, starting at the skipped offset. An odd number of
      // bytes remains, so the final one has no partner and is left out of the expected text.
      for (std::size_t i = skip; i + 1 < bytes.size(); i += 2)
        expected.push_back(static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8));
      std::u16string got;
      while (const std::optional<char16_t> c = stream.read()) got.push_back(*c);
      EXPECT_EQ(got, expected) << "block " << block << ", skip " << skip;
    }
  ByteBlockSource source(bytes, 8);
  InputStream stream(source);
  stream.parseBytes(1);
  EXPECT_EQ(stream.parseString(8).size(), 8u) << "strings read across the split too";
  // One byte and 8 characters take 17 bytes, so the next unit is made of bytes 17 and 18.
  EXPECT_EQ(stream.parseChar(), static_cast<char16_t>(bytes[17] | bytes[18] << 8));
}

TEST(InputStream, OddByteCountIsAnInvalidString) {
  class OddBytes : public ReadOnlyBufferProvider {
  public:
    // Delivers three bytes once, which is one whole character and half of another, and then
    // reports the end.
    void CVX_THISCALL nextBuffer(const std::uint8_t** start, std::uint32_t* size) override {
      *start = data;
      *size = given ? 0 : 3;
      given = true;
    }
    void CVX_THISCALL nextBufferAgain(const std::uint8_t** start, std::uint32_t* size) override {
      nextBuffer(start, size);
    }
    std::uint8_t data[3] = {'a', 0, 'b'};
    bool given = false;
  } source;
  InputStream stream(source);
  try {
    stream.parseString(4);
    ADD_FAILURE();
  } catch (const CoreError& e) {
    EXPECT_EQ(e.code(), ErrorCode::invalidTermImage);
    EXPECT_EQ(e.arguments().at(0), "::string");
    // The error shows all the bytes read, including those of the complete first character.
    EXPECT_EQ(e.arguments().at(1), "$[61,00,62]");
  }
}

TEST(InputStream, ContextTextCoversTenCharactersAroundThePosition) {
  std::u16string text;
  for (int i = 0; i < 50; ++i) text.push_back(char16_t(u'A' + i % 26));
  StringSource source(text);
  InputStream stream(source);
  // Before the first read there is no text around the position to show.
  EXPECT_EQ(stream.contextText(), u"");
  stream.parseChar();
  stream.parseChar(); // position 4 bytes
  // The position is at character 2, so the ten characters before it are cut to two and ten follow,
  // making 12.
  EXPECT_EQ(stream.contextText(), text.substr(0, 12));
  for (int i = 0; i < 20; ++i) stream.parseChar();
  // 22 characters have been read, so the window runs from character 12 up to 32.
  EXPECT_EQ(stream.contextText(), text.substr(12, 20));
  // A position set past the buffer shows the buffer's last ten characters.
  stream.setPosition(200);
  EXPECT_EQ(stream.contextText(), text.substr(40));
}

} // namespace
} // namespace cvx::runtime
