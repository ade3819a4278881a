// format2String: the run time's formatter that the compiler and compiled programs share. It
// copies a format text and replaces each placeholder ("%" [-][0][width][.precision][letter]) by
// the next argument; "%%" writes one "%". Mismatched argument counts raise run-time error 314,
// a letter that does not fit the argument's type raises 312.
#pragma once

#include "runtimeCore/symbolTable.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::runtime {

// One formatted argument: a value with the kind of its type.
class formatArgument {
public:
  enum class kind : std::uint8_t {
    string,         // UTF-16 text
    symbol,         // interned UTF-16 text
    string8,        // 8-bit text in the ANSI code page
    character,      // one UTF-16 unit
    binary,         // bytes
    pointer,        // a 32-bit address or handle
    integer,        // signed 32-bit (narrower signed domains are widened)
    unsignedNumber, // unsigned 32-bit
    integer64,
    unsigned64,
    real,  // 8-byte real
    real4, // 4-byte real
    term,  // any other term, already written in the run time's text form of terms
    code,  // the address of a predicate or foreign function ("%P")
  };

  formatArgument(std::u16string_view text) : kind_(kind::string), text_(text) {}
  formatArgument(const std::u16string& text) : kind_(kind::string), text_(text) {}
  formatArgument(const char16_t* text) : kind_(kind::string), text_(text) {}
  formatArgument(char16_t c) : kind_(kind::character), bits_(c) {}
  formatArgument(int v)
      : kind_(kind::integer), bits_(static_cast<std::uint64_t>(static_cast<std::int64_t>(v))) {}
  formatArgument(long v)
      : kind_(sizeof(long) > 4 ? kind::integer64 : kind::integer),
        bits_(static_cast<std::uint64_t>(static_cast<std::int64_t>(v))) {}
  formatArgument(long long v) : kind_(kind::integer64), bits_(static_cast<std::uint64_t>(v)) {}
  formatArgument(unsigned v) : kind_(kind::unsignedNumber), bits_(v) {}
  formatArgument(unsigned long v)
      : kind_(sizeof(unsigned long) > 4 ? kind::unsigned64 : kind::unsignedNumber), bits_(v) {}
  formatArgument(unsigned long long v) : kind_(kind::unsigned64), bits_(v) {}
  formatArgument(double v) : kind_(kind::real), real_(v) {}
  formatArgument(float v) : kind_(kind::real4), real_(v) {}

  static formatArgument symbol(Symbol s);
  static formatArgument string8(std::string_view ansiText);
  static formatArgument binary(std::span<const std::uint8_t> bytes);
  static formatArgument pointer(std::uint32_t address);
  static formatArgument integer64(std::int64_t v);
  static formatArgument unsigned64(std::uint64_t v);
  // A term of another domain, already in its text form; domainName names it in error 312.
  static formatArgument term(std::u16string_view textForm, std::u16string_view domainName = u"any");
  // A term whose text is written as it is, never padded or cut (binaries, objects, any values).
  static formatArgument unpaddedTerm(std::u16string_view textForm, std::u16string_view domainName);
  static formatArgument code(std::uint32_t address);

  kind getKind() const { return kind_; }
  std::u16string_view text() const { return text_; }
  std::u16string_view domainName() const { return domainName_; }
  std::uint64_t bits() const { return bits_; }
  double real() const { return real_; }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  bool padded() const { return padded_; }

private:
  formatArgument(kind k) : kind_(k) {}
  kind kind_;
  std::u16string text_;
  std::u16string domainName_;
  std::uint64_t bits_ = 0;
  double real_ = 0;
  std::vector<std::uint8_t> bytes_;
  bool padded_ = true;
};

std::u16string format2String(std::u16string_view format, std::span<const formatArgument> arguments);
// As format2String, appending to `out` as it goes: what was formatted before an error (312, 314)
// is in `out` when the error is raised.
void formatInto(std::u16string& out, std::u16string_view format, std::span<const formatArgument> arguments);

// format2String(u"%s_%08X", {name, value}): the arguments as a braced list.
inline std::u16string format2String(std::u16string_view format,
                                    std::initializer_list<formatArgument> arguments) {
  return format2String(format, std::span<const formatArgument>(arguments.begin(), arguments.size()));
}
inline std::u16string format2String(std::u16string_view format) {
  return format2String(format, std::span<const formatArgument>());
}
// The arguments as a parameter pack (any number, also none), for variadic callers.
template <typename... Values>
std::u16string formatValues(std::u16string_view format, const Values&... values) {
  const std::array<formatArgument, sizeof...(Values)> arguments{formatArgument(values)...};
  return format2String(format, std::span<const formatArgument>(arguments));
}

// The display form of one argument: strings, symbols and characters bare, everything else in the
// run time's text form of terms. What a "%" without placeholderFields writes.
std::u16string displayForm(const formatArgument& argument);
// The run time's text form of terms for one argument (strings quoted with escapes).
std::u16string textForm(const formatArgument& argument);

} // namespace cvx::runtime
