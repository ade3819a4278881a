// The run time's buffered output stream: it fills buffers that a buffer provider hands out, and
// every text and binary writer of the run time writes through it. Short writes go byte by byte,
// longer ones are copied in blocks across buffer boundaries.
//
// Both classes have the binary layout that compiled programs and the foundation library use on
// i386: a provider is {virtual table: next buffer, a second operation of the same form}; a stream
// is seven words {virtual table, provider, buffer start, buffer size, position, options record,
// flag byte} with the virtual operations buffer start, buffer size, position, set position, set
// buffer and flush, in that order. Virtual operations use the platform's member convention.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__i386__)
#define CVX_THISCALL __attribute__((thiscall))
#else
#define CVX_THISCALL
#endif

namespace cvx::runtime {

class BufferProvider {
public:
  // The buffer handed out before is complete; hand out the next one. A size of 0 means that no
  // more space is available.
  virtual void CVX_THISCALL nextBuffer(std::uint8_t** start, std::uint32_t* size) = 0;
  // An operation of the same form that the run time's writers never call.
  virtual void CVX_THISCALL nextBufferAgain(std::uint8_t** start, std::uint32_t* size) = 0;

protected:
  ~BufferProvider() = default;
};

class OutputStream final {
public:
  explicit OutputStream(BufferProvider& provider) : provider_(&provider) {}
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;

  void writeBytes(const void* bytes, std::size_t count);
  void writeChar(char16_t c) { writeBytes(&c, sizeof c); }
  void writeText(std::u16string_view text) { writeBytes(text.data(), text.size() * sizeof(char16_t)); }
  // ASCII text, one UTF-16 unit per byte.
  void writeAscii(std::string_view text);

  virtual std::uint8_t* CVX_THISCALL bufferStart() const { return start_; }
  virtual std::uint32_t CVX_THISCALL bufferSize() const { return size_; }
  virtual std::uint32_t CVX_THISCALL position() const { return position_; }
  virtual void CVX_THISCALL setPosition(std::uint32_t position) { position_ = position; }
  virtual void CVX_THISCALL setBuffer(std::uint8_t* start, std::uint32_t size) {
    start_ = start;
    size_ = size;
    position_ = 0;
  }
  // Asks the provider for the next buffer; the current one counts as complete.
  virtual void CVX_THISCALL flush() { takeNextBuffer(); }

private:
  void takeNextBuffer();

  BufferProvider* provider_;
  std::uint8_t* start_ = nullptr;
  std::uint32_t size_ = 0;
  std::uint32_t position_ = 0;
  [[maybe_unused]] const void* options_ = nullptr; // the binary-form writer's options record; never read here
  [[maybe_unused]] bool noOptions_ = true; // set when there is no options record (or its word 0 is not 3)
};

} // namespace cvx::runtime
