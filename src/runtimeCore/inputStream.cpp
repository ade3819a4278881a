// Reading code units, bytes, strings and lines from the buffered input stream.
#include "inputStream.h"

#include "coreError.h"
#include "numberText.h"

#include <algorithm>
#include <cstring>

namespace cvx::runtime {

bool InputStream::ensureData() {
  if (start_ != nullptr && position_ < size_) return true;
  provider_->nextBuffer(&start_, &size_);
  position_ = 0;
  if (size_ < 2) {
    size_ = 0; // the end of the input; a later read asks the provider again
    return false;
  }
  return true;
}

std::optional<char16_t> InputStream::read() {
  if (!ensureData()) return std::nullopt;
  if (size_ - position_ >= 2) {
    char16_t c;
    std::memcpy(&c, start_ + position_, sizeof c);
    position_ += 2;
    return c;
  }
  // A code unit split across two buffers (after an odd number of bytes was read): its low byte
  // ends this buffer and its high byte starts the next. A lone byte at the end of the input is
  // no character.
  const std::uint8_t low = start_[position_];
  position_ = size_;
  if (!ensureData()) return std::nullopt;
  const std::uint8_t high = start_[position_++];
  return static_cast<char16_t>(low | high << 8);
}

void InputStream::unget() {
  if (position_ < 2) raiseCoreError(ErrorCode::illegalUngetChar);
  position_ -= 2;
}

char16_t InputStream::parseChar() {
  const std::optional<char16_t> c = read();
  if (!c) raiseCoreError(ErrorCode::unexpectedEndOfStream);
  return *c;
}

std::vector<std::uint8_t> InputStream::readBytes(std::uint64_t count) {
  constexpr std::uint64_t firstReservation = 64 * 1024;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(std::min(count, firstReservation)));
  while (bytes.size() < count) {
    if (!ensureData()) break;
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(count - bytes.size(), size_ - position_));
    bytes.insert(bytes.end(), start_ + position_, start_ + position_ + n);
    position_ += static_cast<std::uint32_t>(n);
  }
  return bytes;
}

std::uint32_t InputStream::readInto(std::uint8_t* into, std::uint32_t count) {
  std::uint32_t done = 0;
  while (done < count && ensureData()) {
    const std::uint32_t n = std::min(count - done, size_ - position_);
    std::memcpy(into + done, start_ + position_, n);
    position_ += n;
    done += n;
  }
  return done;
}

std::vector<std::uint8_t> InputStream::parseBytes(std::uint32_t count) {
  return readBytes(count);
}

std::u16string InputStream::parseString(std::uint32_t count) {
  const std::vector<std::uint8_t> bytes = readBytes(std::uint64_t{count} * 2);
  const std::size_t got = bytes.size();
  if (got == 0 && count != 0) raiseCoreError(ErrorCode::unexpectedEndOfStream);
  if (got % 2 != 0) {
    std::string shown;
    for (std::size_t i = 0; i < got && i < 20; ++i) {
      if (i) shown += ',';
      if (bytes[i] < 16) shown += '0';
      shown += hexText(bytes[i]);
    }
    raiseCoreError(ErrorCode::invalidTermImage, {"::string", "$[" + shown + "]"});
  }
  std::u16string text(got / 2, u'\0');
  if (got != 0) std::memcpy(text.data(), bytes.data(), got);
  return text;
}

std::u16string InputStream::parseLine() {
  std::u16string line;
  bool any = false;
  for (;;) {
    const std::optional<char16_t> c = read();
    if (!c) {
      if (!any) raiseCoreError(ErrorCode::unexpectedEndOfStream);
      return line;
    }
    any = true;
    if (*c == u'\n' || *c == u'\0') return line;
    if (*c == u'\r') {
      // A CR LF pair ends one line: the LF belongs to this line's end, not to the next line.
      const std::optional<char16_t> next = read();
      if (next && *next != u'\n') unget();
      return line;
    }
    line.push_back(*c);
  }
}

std::u16string InputStream::contextText() const {
  if (start_ == nullptr) return {};
  // A position set past the buffer counts as its end.
  const std::uint32_t position = std::min(position_, size_);
  const std::uint32_t from = position >= 20 ? position - 20 : 0;
  const std::uint32_t to = std::min(size_, position + 20);
  std::u16string text((to - from) / 2, u'\0');
  std::memcpy(text.data(), start_ + from, text.size() * 2);
  return text;
}

std::u16string InputStream::contextTextOr(std::u16string_view readLast) const {
  std::u16string text = contextText();
  return text.empty() ? std::u16string(readLast) : text;
}

} // namespace cvx::runtime
