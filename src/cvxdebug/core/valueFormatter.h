// Turning a debuggee value, given by its type proxy and its address, into the one-line text the
// environment shows: numbers in the session's radix with range warnings, characters and strings
// escaped, binaries, pointers, objects, predicate values, lists, compound terms, structs,
// enumerations, fact databases and `any` values. Faults in the debuggee's data become messages
// inside the text; nothing escapes.
#pragma once

#include "cvxdebug/core/textBuilder.h"
#include "cvxdebug/core/typeProxy.h"

namespace cvx::debug {

class valueFormatter {
public:
  // Nested values deeper than this show "<!!!very deep!!!>".
  static constexpr unsigned depthLimit = 256;
  // A list shows at most this many elements, however short they are.
  static constexpr unsigned listLimit = 1000;

  valueFormatter(typeMap& types, debugSession& session) : types(types), session(session) {}

  // boxed: an 8-byte value is reached through a pointer at the address; indirect: the value word
  // lies at the address (clear: the word is the value). An unresolvable proxy gives "".
  std::u16string valueText(typeProxy& p, std::uint32_t word, bool boxed, bool indirect);
  void formatValue(textBuilder& out, typeProxy& p, std::uint32_t word, bool boxed, bool indirect);

  // The class name of the object at address, through its virtual table and class record.
  std::u16string classNameOfObject(std::uint32_t object);
  // "<NULL>" for 0, else "<class 0x%08X>".
  std::u16string objectText(std::uint32_t object);

private:
  void formatKind(textBuilder& out, typeProxy& p, const localDescriptor& d, std::uint32_t w, std::uint32_t v,
                  bool boxed, bool indirect);
  void wideString(textBuilder& out, std::uint32_t v);
  void ansiString(textBuilder& out, std::uint32_t v);
  void binary(textBuilder& out, std::uint32_t v);
  void signed32(textBuilder& out, const localDescriptor& d, std::uint32_t v);
  void unsigned32(textBuilder& out, const localDescriptor& d, std::uint32_t v);
  void integer64(textBuilder& out, const localDescriptor& d, std::uint32_t w, bool boxed, bool isSigned);
  void real(textBuilder& out, const localDescriptor& d, std::uint32_t w, std::uint32_t v, bool boxed);
  bool validFunctor(textBuilder& out, const localDescriptor& d, std::uint32_t n);
  void compound(textBuilder& out, typeProxy& p, const localDescriptor& d, std::uint32_t v);
  void list(textBuilder& out, typeProxy& p, const localDescriptor& d, std::uint32_t v);
  void structure(textBuilder& out, typeProxy& p, const localDescriptor& d, std::uint32_t v);
  void alignedStructure(textBuilder& out, typeProxy& p, const localDescriptor& d, std::uint32_t v);
  void anyValue(textBuilder& out, std::uint32_t v, bool boxed);
  void arguments(textBuilder& out, typeProxy& p, const localRecord& record, std::uint32_t base);
  void inRadix(textBuilder& out, std::uint64_t magnitude);
  unsigned radix();

  typeMap& types;
  debugSession& session;
  unsigned depth = 0;
};

// Shared helpers of the debugger's texts.
std::u16string hex8(std::uint32_t value);     // eight upper-case digits
std::u16string lowerHex(std::uint64_t value); // lower-case, no leading zeros
std::u16string decimalText(std::int64_t value);
std::u16string unsignedDecimalText(std::uint64_t value);
std::u16string asciiText(std::string_view text);
// Newline, tab, carriage return, double quote and backslash escaped with a backslash; NUL as \0.
std::u16string escaped(std::u16string_view text);

} // namespace cvx::debug
