// The binary form of terms: the bytes that toBinary writes and binary2Term reads back, the form
// in which the chain database and binary streams keep terms. It carries no type information;
// reader and writer walk the same type library. All numbers are little-endian:
//
//   string, symbol       UTF-16 units and a zero unit      string8       bytes and a zero byte
//   character            2 bytes                           binary        size word (length + 4), data
//   1-, 2-, 4-byte integral  the low bytes of the value    real          the IEEE double (size 8) or single
//   pointer, handle, enumeration, other arrow, interface, union          4 bytes: the word
//   fact database, predicate value  8 bytes: both words    64-bit        8 bytes, low word first
//   list                 4-byte count N, then the N heads  compound      4-byte functor number, arguments
//   functorless          the arguments                     aligned       the fields' values in order
//   fact term            as compound                       inline array  the element (an inline string
//                                                                        as a text, without padding)
//   any                  4-byte type library, then the value in that library
//
// The reader takes outside input: every count and size is checked against the bytes that remain
// before anything is allocated, nesting is followed on an explicit stack, and every word that
// the run time would later dereference (type libraries of `any` values, objects, fact-database
// values, predicate code) passes the validator first.
#pragma once

#include "inputStream.h"
#include "outputStream.h"
#include "termValidator.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cvx::runtime {

// Where the reader takes its bytes from.
class BinarySource {
public:
  // Copies up to `count` bytes; fewer only at the end of the input.
  virtual std::uint32_t read(std::uint8_t* into, std::uint32_t count) = 0;
  // The bytes that remain, when the source knows them; unknownRemaining otherwise.
  virtual std::uint64_t remaining() const = 0;
  static constexpr std::uint64_t unknownRemaining = ~std::uint64_t{0};

protected:
  ~BinarySource() = default;
};

class ByteSpanSource final : public BinarySource {
public:
  explicit ByteSpanSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint32_t read(std::uint8_t* into, std::uint32_t count) override;
  std::uint64_t remaining() const override { return bytes_.size() - position_; }

private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

class StreamByteSource final : public BinarySource {
public:
  explicit StreamByteSource(InputStream& stream) : stream_(stream) {}
  std::uint32_t read(std::uint8_t* into, std::uint32_t count) override {
    return stream_.readInto(into, count);
  }
  std::uint64_t remaining() const override { return unknownRemaining; }

private:
  InputStream& stream_;
};

// What the reader throws for bad data: the input ended inside a value, or it holds something
// that no term of the domain writes.
struct BadBinaryData {
  bool endOfInput;
};

// Appends the binary form of the term to the stream.
void writeBinaryTerm(OutputStream& out, TermMemory memory, TermAllocator& allocator, TermAddress library,
                     TermWord term);
// The binary form of the term as bytes.
std::vector<std::uint8_t> termToBinaryBytes(TermMemory memory, TermAllocator& allocator, TermAddress library,
                                            TermWord term);

// Reads one term of the library from the source; throws BadBinaryData, and CoreError for a value
// out of its domain's range (302, only with range checks), an unsupported descriptor (339) and
// an inline string that does not fit (330).
TermWord readBinaryTerm(BinarySource& source, TermMemory memory, TermAllocator& allocator,
                        const TermValidator& validator, TermAddress library, bool rangeChecks);

// The whole of `data` as one term, range checks on: bad data is error 304 with the domain's
// qualified name and the data's text for messages.
TermWord binaryToTerm(TermMemory memory, TermAllocator& allocator, const TermValidator& validator,
                      TermAddress library, std::span<const std::uint8_t> data);
// As binaryToTerm, but nothing for every error.
std::optional<TermWord> tryBinaryToTerm(TermMemory memory, TermAllocator& allocator,
                                        const TermValidator& validator, TermAddress library,
                                        std::span<const std::uint8_t> data);
// One term in binary form from the stream's position, range checks off: the end of the input
// inside the term is error 319, other bad data error 304.
TermWord readBinaryTermFromStream(InputStream& stream, TermMemory memory, TermAllocator& allocator,
                                  const TermValidator& validator, TermAddress library);

// The text that messages show for binary data: "$[" and the first ten bytes as upper-case hex
// pairs separated by ",", " ... " when there are more, "]".
std::string binaryMessageText(std::span<const std::uint8_t> data);
// The qualified name of the library's domain in UTF-8, for message arguments.
std::string domainNameText(TermMemory memory, TermAddress library);

} // namespace cvx::runtime
