// A small builder of OMF records for the linker's tests: each record gets its length and its
// checksum (or a zero checksum byte, which means none), so a test states only the bodies.
#pragma once

#include "cvxlink/model/linkContext.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::link::test::omf {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytes(std::initializer_list<int> values) {
  Bytes b;
  for (int v : values) b.push_back(static_cast<std::uint8_t>(v));
  return b;
}
inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
inline Bytes le16(std::uint32_t v) {
  return bytes({int(v & 0xFF), int(v >> 8 & 0xFF)});
}
inline Bytes le32(std::uint32_t v) {
  return le16(v & 0xFFFF) + le16(v >> 16);
}
// A length-prefixed name.
inline Bytes name(std::string_view text) {
  Bytes b{static_cast<std::uint8_t>(text.size())};
  b.insert(b.end(), text.begin(), text.end());
  return b;
}
// An index: one byte below 0x80, else two with the high bit set.
inline Bytes index(std::uint32_t v) {
  return v < 0x80 ? bytes({int(v)}) : bytes({int(0x80 | v >> 8), int(v & 0xFF)});
}

struct File {
  Bytes content;
  std::size_t at() const { return content.size(); }
  File& record(int type, const Bytes& body, bool checksum = true) {
    std::size_t start = content.size();
    std::uint32_t length = static_cast<std::uint32_t>(body.size() + 1);
    content.push_back(static_cast<std::uint8_t>(type));
    content.push_back(static_cast<std::uint8_t>(length));
    content.push_back(static_cast<std::uint8_t>(length >> 8));
    content.insert(content.end(), body.begin(), body.end());
    std::uint8_t sum = 0;
    for (std::size_t i = start; i < content.size(); ++i) sum = static_cast<std::uint8_t>(sum + content[i]);
    content.push_back(checksum ? static_cast<std::uint8_t>(-sum) : 0);
    return *this;
  }
  File& header(std::string_view module) { return record(0x80, name(module)); }
  File& names(std::initializer_list<std::string_view> list) {
    Bytes body;
    for (std::string_view n : list) body = body + name(n);
    return record(0x96, body);
  }
  // A 16-bit SEGDEF (ACBP 0x28: byte aligned, public, 16-bit; 0x29 for a 32-bit segment).
  File& segment(std::uint32_t length, int nameIndex, int classIndex, int acbp = 0x28) {
    return record(0x98, bytes({acbp}) + le16(length) + index(nameIndex) + index(classIndex) + bytes({1}));
  }
  File& data(int segmentIndex, std::uint32_t offset, const Bytes& content) {
    return record(0xA0, index(segmentIndex) + le16(offset) + content);
  }
  File& end() { return record(0x8A, bytes({0})); }
  std::string text() const { return std::string(content.begin(), content.end()); }
};

} // namespace cvx::link::test::omf
