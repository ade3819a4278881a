// The run time's buffered input stream: UTF-16 code units (two bytes each) read from the blocks
// that a read-only buffer provider hands out. The term text reader, the binary-form reader and
// the line, string, byte and character reads of programs go through it. Errors: 319 at an
// unexpected end, 320 for a put-back at the start of a buffer, 301 for an odd byte count.
//
// On i386 the classes have the binary layout that the foundation library uses: a read-only
// provider is {virtual table: next buffer, a second operation}; a stream is five words {virtual
// table, provider, buffer size, buffer start, position} with the virtual operations buffer start,
// buffer size, position and set position.
#pragma once

#include "outputStream.h" // CVX_THISCALL

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::runtime {

class ReadOnlyBufferProvider {
public:
  // Hands out the next block of input; a size below 2 means the end of the input.
  virtual void CVX_THISCALL nextBuffer(const std::uint8_t** start, std::uint32_t* size) = 0;
  // An operation that the run time does not call.
  virtual void CVX_THISCALL nextBufferAgain(const std::uint8_t** start, std::uint32_t* size) = 0;

protected:
  ~ReadOnlyBufferProvider() = default;
};

// Hands out a whole text (without terminator) once, then reports the end.
class StringSource final : public ReadOnlyBufferProvider {
public:
  explicit StringSource(std::u16string_view text)
      : text_(reinterpret_cast<const std::uint8_t*>(text.data())),
        bytes_(static_cast<std::uint32_t>(text.size() * sizeof(char16_t))) {}
  void CVX_THISCALL nextBuffer(const std::uint8_t** start, std::uint32_t* size) override {
    *start = text_;
    *size = bytes_;
    bytes_ = 0;
  }
  void CVX_THISCALL nextBufferAgain(const std::uint8_t** start, std::uint32_t* size) override {
    nextBuffer(start, size);
  }

private:
  const std::uint8_t* text_;
  std::uint32_t bytes_;
};

class InputStream final {
public:
  explicit InputStream(ReadOnlyBufferProvider& provider) : provider_(&provider) {}
  // A stream whose first buffer is already given.
  InputStream(ReadOnlyBufferProvider& provider, const std::uint8_t* start, std::uint32_t size)
      : provider_(&provider), size_(size), start_(start) {}
  InputStream(const InputStream&) = delete;
  InputStream& operator=(const InputStream&) = delete;

  // The next code unit, or nothing at the end of the input.
  std::optional<char16_t> read();
  // Moves back one character; error 320 at the start of a buffer.
  void unget();
  // One code unit; error 319 at the end of the input.
  char16_t parseChar();
  // Up to `count` bytes; fewer at the end of the input (no error).
  std::vector<std::uint8_t> parseBytes(std::uint32_t count);
  // Copies up to `count` bytes across buffers into `into`; fewer only at the end of the input.
  std::uint32_t readInto(std::uint8_t* into, std::uint32_t count);
  // Up to `count` characters; error 319 when nothing at all could be read, 301 for an odd
  // number of bytes.
  std::u16string parseString(std::uint32_t count);
  // One line without its end: a line ends at LF, CR, a CR LF pair or NUL; error 319 when the
  // input ended before any character.
  std::u16string parseLine();
  // The text of the current buffer from 10 characters before the position to 10 after it.
  std::u16string contextText() const;
  // The context text; at the end of the input, where no buffer is left to show, the text that
  // was read last (a name that ended the input), so that a message still says what it was.
  std::u16string contextTextOr(std::u16string_view readLast) const;

  // The operations of the binary layout; the first, second and fourth fetch the first buffer
  // when there is none yet.
  virtual const std::uint8_t* CVX_THISCALL bufferStart() {
    fetchFirst();
    return start_;
  }
  virtual std::uint32_t CVX_THISCALL bufferSize() {
    fetchFirst();
    return size_;
  }
  virtual std::uint32_t CVX_THISCALL position() const { return position_; }
  virtual void CVX_THISCALL setPosition(std::uint32_t position) {
    fetchFirst();
    position_ = position;
  }

private:
  // Fetches the next buffer when the current one is used up; false at the end of the input.
  bool ensureData();
  // Up to `count` bytes across buffers. The result grows with the bytes that arrive, so a large
  // count on a short input takes no more memory than the input.
  std::vector<std::uint8_t> readBytes(std::uint64_t count);

  void fetchFirst() {
    if (start_ == nullptr) ensureData();
  }

  ReadOnlyBufferProvider* provider_;
  std::uint32_t size_ = 0;
  const std::uint8_t* start_ = nullptr;
  std::uint32_t position_ = 0;
};

} // namespace cvx::runtime
