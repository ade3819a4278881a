// Value texts (see valueFormatter.h). The value word v is the word read at the given address when
// the value is indirect, else the given word; kinds that need more read it from v or the address.
#include "cvxdebug/core/valueFormatter.h"

#include "cvxdebug/core/typeNames.h"
#include "platform/textEncoding.h"

#include <cstdio>
#include <cstring>

namespace cvx::debug {

namespace {

// The functor words that tell a list cell from the end of the list.
constexpr std::uint32_t listCell = 1, listEnd = 2;
constexpr std::size_t listCutPosition = 256;

// Keeps the depth counter right however formatValue ends.
class depthLevel {
public:
  explicit depthLevel(unsigned& depth) : depth(depth) { ++depth; }
  ~depthLevel() { --depth; }
  // A copy would lower the shared counter a second time when destroyed.
  depthLevel(const depthLevel&) = delete;
  depthLevel& operator=(const depthLevel&) = delete;

private:
  unsigned& depth;
};

// Keeps only the low bytes that belong to the value and extends their sign. With size 1, 0x1FF is
// cut to 0xFF and becomes -1; any size other than 1 or 2 leaves the word as it is.
std::uint32_t sizedSigned(std::uint32_t v, std::uint32_t size) {
  if (size == 1) return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(v)));
  if (size == 2) return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(v)));
  return v;
}

// Drops bytes above the value's size, so 0x1FF with size 1 gives 0xFF.
std::uint32_t sizedUnsigned(std::uint32_t v, std::uint32_t size) {
  return size == 1 ? v & 0xFF : size == 2 ? v & 0xFFFF : v;
}

} // namespace

// Widens byte by byte without decoding, so it suits ASCII only; ansiString converts debuggee text
// through the platform instead.
std::u16string asciiText(std::string_view text) {
  return std::u16string(text.begin(), text.end());
}

// Pads to eight digits, so 0x1F becomes "0000001F"; the callers add the "0x".
std::u16string hex8(std::uint32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%08X", value);
  return asciiText(buffer);
}

std::u16string lowerHex(std::uint64_t value) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%llx", static_cast<unsigned long long>(value));
  return asciiText(buffer);
}

std::u16string decimalText(std::int64_t value) {
  return asciiText(std::to_string(value));
}

std::u16string unsignedDecimalText(std::uint64_t value) {
  return asciiText(std::to_string(value));
}

// Makes a text fit on one line between quotes. The backslash is doubled so that an escape written
// here cannot be confused with the same characters in the text, and an embedded zero shows as \0.
std::u16string escaped(std::u16string_view text) {
  std::u16string out;
  for (char16_t c : text) {
    switch (c) {
    case u'\n':
      out += u"\\n";
      break;
    case u'\t':
      out += u"\\t";
      break;
    case u'\r':
      out += u"\\r";
      break;
    case u'"':
      out += u"\\\"";
      break;
    case u'\\':
      out += u"\\\\";
      break;
    case u'\0':
      out += u"\\0";
      break;
    default:
      out += c;
    }
  }
  return out;
}

unsigned valueFormatter::radix() {
  unsigned r = session.radix();
  // inRadix divides by this number and has digits for 0 to 9 and A to Z only, so a setting outside
  // 2 to 36 is replaced by 10.
  return r >= 2 && r <= 36 ? r : 10;
}

// Takes a magnitude without a sign; callers write any minus themselves. Only radix 16 and 8 get a
// prefix.
void valueFormatter::inRadix(textBuilder& out, std::uint64_t magnitude) {
  unsigned r = radix();
  if (r == 16) out.append(u"0x");
  if (r == 8) out.append(u"0o");
  // The longest case is 64 binary digits.
  char16_t digits[65];
  std::size_t n = 0;
  // Digits come out lowest first and are then appended backwards: 26 in radix 16 gives 'A', then
  // '1', and is shown as 0x1A. The test stands at the end so that zero still yields one digit.
  do {
    unsigned digit = static_cast<unsigned>(magnitude % r);
    digits[n++] = static_cast<char16_t>(digit < 10 ? u'0' + digit : u'A' + digit - 10);
    magnitude /= r;
  } while (magnitude);
  while (n) out.append(digits[--n]);
}

// Entry point for one whole value. It restarts the depth count, which formatValue then carries
// through all nested values. When indirect is set, word is the address of the value word; boxed
// matters to the wide kinds, whose word is then the address of the actual number.
std::u16string valueFormatter::valueText(typeProxy& p, std::uint32_t word, bool boxed, bool indirect) {
  if (resolve(types, p).how == typeRef::form::none) return {};
  depth = 0;
  textBuilder out;
  formatValue(out, p, word, boxed, indirect);
  return out.finish();
}

void valueFormatter::formatValue(textBuilder& out, typeProxy& p, std::uint32_t w, bool boxed, bool indirect) {
  // Must come before the limit test, so that the early returns and the exceptions below also lower
  // the count again.
  depthLevel level(depth);
  if (depth > depthLimit) {
    out.append(u"<!!!very deep!!!>");
    return;
  }
  // Once the output is full, nested values are skipped without reading debuggee memory for them.
  if (out.full()) return;
  try {
    const localDescriptor* d = descriptorOf(resolve(types, p));
    if (!d) {
      out.append(u" D007 Descriptor is not loaded ");
      return;
    }
    std::uint32_t v = w;
    if (indirect) {
      v = types.memory().readDword(w);
      if (!types.memory().ok()) {
        out.append(u" D021 Inaccessible memory ");
        return;
      }
    }
    // Both words are passed on: w for kinds that read from the address themselves, v for kinds
    // whose value is the word.
    formatKind(out, p, *d, w, v, boxed, indirect);
  } catch (...) {
    // Damaged debuggee data or a failing read ends this value only.
    out.append(u" D008 Exception !!! ");
  }
}

void valueFormatter::formatKind(textBuilder& out, typeProxy& p, const localDescriptor& d, std::uint32_t w,
                                std::uint32_t v, bool boxed, bool) {
  memoryProvider& memory = types.memory();
  switch (d.kind) {
  case stringType:
  case symbolType:
    return wideString(out, v);
  case string8Type:
    return ansiString(out, v);
  case characterType:
    out.append(u'\'');
    out.append(escaped(std::u16string(1, static_cast<char16_t>(v & 0xFFFF))));
    out.append(u'\'');
    return;
  case binaryType:
    return binary(out, v);
  case pointerType:
  case handleType:
  case functorlessUnionType:
    out.append(u"0x" + hex8(v));
    return;
  case signedIntegralType:
    return signed32(out, d, v);
  case unsignedIntegralType:
    return unsigned32(out, d, v);
  case floatType:
    return real(out, d, w, v, boxed);
  case factDbType: {
    // These kinds read through w and not v: the word at w points to a pair holding the code or
    // database word first and the object second. A zero object is left out of the text.
    std::uint32_t f = memory.readDword(w);
    if (std::uint32_t object = memory.readDword(f + 4)) out.append(objectText(object) + u" : ");
    out.append(u"@factdb(0x" + hex8(memory.readDword(f)) + u")");
    return;
  }
  case compoundType:
  case classFactsDatabaseType:
  case objectFactsDatabaseType:
    return compound(out, p, d, v);
  case functorlessType:
    return structure(out, p, d, v);
  case alignedFunctorlessType:
    return alignedStructure(out, p, d, v);
  case enumericType:
    // Enumerants count from 1, so value 1 is valueNames[0]. The first test compares with the
    // descriptor's own count, the second with the names actually copied; the exception is caught
    // in formatValue and ends only this value.
    if (!validFunctor(out, d, v)) return;
    if (v > d.valueNames.size()) throw badDebuggeeData("enumerant beyond the copied names");
    out.append(d.valueNames[v - 1] + u"()");
    return;
  case ravaveArrowType: {
    std::uint32_t f = memory.readDword(w);
    if (std::uint32_t object = memory.readDword(f + 4)) out.append(objectText(object) + u" ");
    std::uint32_t code = memory.readDword(f);
    std::u16string name = session.codeName(code);
    out.append(name.empty() ? u"0x" + hex8(code) : name);
    return;
  }
  case othersArrowType: {
    std::u16string name = session.codeName(memory.readDword(w));
    out.append(name.empty() ? u"0x" + hex8(v) : name);
    return;
  }
  case interfaceType:
    out.append(objectText(v));
    return;
  case signed64IntegralType:
    return integer64(out, d, w, boxed, true);
  case unsigned64IntegralType:
    return integer64(out, d, w, boxed, false);
  case inlineType: {
    typeProxy inner =
        typeProxy::fromLocal(instantiateTypeRef(types, libraryOf(types, p), d.record(1).argument(0)));
    // The wrapped value lies at w itself, so w is handed on as the value word and is not read
    // through. For a structure inside, v is then the address of its first field.
    formatValue(out, inner, w, false, false);
    return;
  }
  case anyType:
    return anyValue(out, v, boxed);
  default:
    // The debuggee's address of the descriptor names it: texts never show the debugger's own.
    out.append(u"D010 don't support kind:" + decimalText(d.kind) + u" by descr:0x" + lowerHex(d.address));
  }
}

void valueFormatter::wideString(textBuilder& out, std::uint32_t v) {
  if (v == 0) return out.append(u"<NULL>");
  memoryProvider& memory = types.memory();
  std::u16string text = memory.readWideText(v, memoryProvider::useTextLimit);
  // The incomplete state is tested before the general failure, so a partly read text is still
  // shown, with a note in front. On other failures only the address is reported.
  if (memory.status() == static_cast<std::uint32_t>(transferStatus::incomplete)) {
    out.append(u"D022 Not full buffer: ");
  } else if (!memory.ok()) {
    out.append(u"D023 Cannot read address " + hex8(v));
    return;
  }
  out.append(u'"');
  out.append(escaped(text));
  out.append(u'"');
}

void valueFormatter::ansiString(textBuilder& out, std::uint32_t v) {
  if (v == 0) return out.append(u"<NULL>");
  memoryProvider& memory = types.memory();
  // The quote is opened before the read, so the notes below stand inside the quotes and the
  // failure branch must close them before it returns.
  out.append(u'"');
  std::string text = memory.readAnsiText(v, memoryProvider::useTextLimit);
  if (memory.status() == static_cast<std::uint32_t>(transferStatus::incomplete)) {
    out.append(u"D022 Not full buffer: ");
  } else if (!memory.ok()) {
    out.append(u"D023 Cannot read address " + hex8(v));
    out.append(u'"');
    return;
  }
  out.append(escaped(platform::ansiToUtf16(text)));
  out.append(u'"');
}

void valueFormatter::binary(textBuilder& out, std::uint32_t v) {
  memoryProvider& memory = types.memory();
  // The word in front of the data holds the length including its own 4 bytes: 10 stands for 6 data
  // bytes. The session's text limit caps the result.
  std::uint32_t length = memory.readDword(v - 4) - 4;
  if (memory.textLimit() < length) length = memory.textLimit();
  out.append(u"$[");
  for (std::uint32_t i = 0; i < length && !out.full(); ++i) {
    if (i) out.append(u',');
    std::uint8_t byte = memory.readByte(v + i);
    const char16_t* digits = u"0123456789ABCDEF";
    // High half first, so the byte 0x2F is shown as 2F.
    out.append(digits[byte >> 4]);
    out.append(digits[byte & 15]);
  }
  out.append(u']');
}

void valueFormatter::signed32(textBuilder& out, const localDescriptor& d, std::uint32_t v) {
  // Word 3 is the size in bytes; words 4 and 5 are the lowest and highest allowed values.
  auto value = static_cast<std::int32_t>(sizedSigned(v, d.word(3)));
  if (value < 0 && radix() == 10) {
    out.append(u'-');
    // Negating in 64 unsigned bits also works for the lowest 32-bit value, whose magnitude does
    // not fit in a signed 32-bit number.
    out.append(unsignedDecimalText(0ull - static_cast<std::int64_t>(value)));
  } else {
    // Outside decimal a negative value is shown as its 32-bit pattern, so -1 in radix 16 is
    // 0xFFFFFFFF, even for a one-byte type.
    inRadix(out, static_cast<std::uint32_t>(value));
  }
  // A value outside the domain is still shown, followed by the limits, which are in decimal
  // whatever the radix.
  auto low = static_cast<std::int32_t>(d.word(4)), high = static_cast<std::int32_t>(d.word(5));
  if (value < low || value > high)
    out.append(u" out of range [" + decimalText(low) + u" : " + decimalText(high) + u"] !");
}

void valueFormatter::unsigned32(textBuilder& out, const localDescriptor& d, std::uint32_t v) {
  std::uint32_t value = sizedUnsigned(v, d.word(3));
  inRadix(out, value);
  std::uint32_t low = d.word(4), high = d.word(5);
  if (value < low || value > high)
    out.append(u" out of range [" + unsignedDecimalText(low) + u" : " + unsignedDecimalText(high) + u"] !");
}

void valueFormatter::integer64(textBuilder& out, const localDescriptor& d, std::uint32_t w, bool boxed,
                               bool isSigned) {
  memoryProvider& memory = types.memory();
  // A 64-bit value does not fit in the value word, so it is read from memory: at w directly, or at
  // the address stored there when boxed.
  std::uint32_t at = boxed ? memory.readDword(w) : w;
  // The low half comes first: words 5 and 1 give 4294967296 + 5 = 4294967301. The limits in the
  // descriptor are stored the same way, in words 4 and 5 and words 6 and 7.
  std::uint64_t bits = memory.readDword(at) | std::uint64_t{memory.readDword(at + 4)} << 32;
  std::uint64_t lowBits = d.word(4) | std::uint64_t{d.word(5)} << 32;
  std::uint64_t highBits = d.word(6) | std::uint64_t{d.word(7)} << 32;
  if (isSigned) {
    auto value = static_cast<std::int64_t>(bits);
    if (value < 0 && radix() == 10) {
      out.append(u'-');
      out.append(unsignedDecimalText(0ull - bits));
    } else {
      inRadix(out, bits);
    }
    auto low = static_cast<std::int64_t>(lowBits), high = static_cast<std::int64_t>(highBits);
    if (value < low || value > high)
      out.append(u" out of range [" + decimalText(low) + u" : " + decimalText(high) + u"] !");
  } else {
    inRadix(out, bits);
    if (bits < lowBits || bits > highBits)
      out.append(u" out of range [" + unsignedDecimalText(lowBits) + u" : " + unsignedDecimalText(highBits) +
                 u"] !");
  }
}

void valueFormatter::real(textBuilder& out, const localDescriptor& d, std::uint32_t w, std::uint32_t v,
                          bool boxed) {
  memoryProvider& memory = types.memory();
  double value;
  // A real of up to 4 bytes is the value word itself, so its bits are copied rather than
  // converted. A wider one is read from memory, through one more address when boxed.
  if (d.word(3) <= 4) {
    float single;
    std::memcpy(&single, &v, 4);
    value = single;
  } else {
    value = memory.readReal(boxed ? memory.readDword(w) : w);
  }
  // The descriptor's digit count is capped at 16. With %g this counts significant digits and keeps
  // the text well inside the buffer.
  int precision = static_cast<int>(std::min<std::uint32_t>(d.word(8), 16));
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
  out.append(asciiText(buffer));
}

// Functors count from 1 up to word 4. On false the message is already written and the caller must
// stop, since the number is used to pick a record or name.
bool valueFormatter::validFunctor(textBuilder& out, const localDescriptor& d, std::uint32_t n) {
  if (n >= 1 && n <= d.word(4)) return true;
  out.append(u"invalid functor: 0x" + lowerHex(n));
  return false;
}

void valueFormatter::arguments(textBuilder& out, typeProxy& p, const localRecord& record,
                               std::uint32_t base) {
  localTypeLibrary* context = libraryOf(types, p);
  out.append(record.name + u"(");
  for (std::uint32_t i = 0; i < record.arity && !out.full(); ++i) {
    if (i) out.append(u',');
    // The record's argument types may be place-holders of the generic type, so each is made
    // concrete in the library of p.
    typeProxy argument = typeProxy::fromLocal(instantiateTypeRef(types, context, record.argument(i)));
    // Each argument takes one 4-byte slot, so argument 2 is at base + 8. The slot is read as the
    // value word, and for wide numbers that word is the address of the number.
    formatValue(out, argument, base + 4 * i, true, true);
  }
  out.append(u')');
}

void valueFormatter::compound(textBuilder& out, typeProxy& p, const localDescriptor& d, std::uint32_t v) {
  std::uint32_t n = types.memory().readDword(v);
  if (!validFunctor(out, d, n)) return;
  // Lists are nested cells, so the general way would recurse once per element and soon reach the
  // depth limit; list walks them in a loop.
  if (d.kind == compoundType && d.isList()) return list(out, p, d, v);
  // The arguments start after the functor word.
  arguments(out, p, d.record(n), v + 4);
}

void valueFormatter::list(textBuilder& out, typeProxy& p, const localDescriptor& d, std::uint32_t v) {
  memoryProvider& memory = types.memory();
  // The element type is the same in all cells, so it is made concrete once; each element still
  // gets its own proxy.
  typeRef element = instantiateTypeRef(types, libraryOf(types, p), d.record(1).argument(0));
  out.append(u'[');
  std::uint32_t cell = v;
  for (unsigned count = 0;; ++count) {
    std::uint8_t bytes[12];
    // A cell is three words, functor, head and tail address, fetched in one read. The end cell is
    // read at the same length.
    memory.read(cell, bytes, sizeof bytes);
    if (!memory.ok()) {
      out.append(u"... inaccessible memory in list item ...");
      break;
    }
    // Builds word i from its bytes, lowest byte first: 01 00 00 00 gives 1.
    auto word = [&](int i) {
      return bytes[4 * i] | bytes[4 * i + 1] << 8 | bytes[4 * i + 2] << 16 |
             static_cast<std::uint32_t>(bytes[4 * i + 3]) << 24;
    };
    // The end is tested before the cut, so a list with exactly listLimit elements closes normally
    // and gets no dots. The limit also stops a damaged list whose tail leads back to an earlier
    // cell.
    if (word(0) == listEnd) break;
    if (word(0) != listCell) {
      out.append(u"... invalid functor in list item ...");
      break;
    }
    if (out.chunkPosition() > listCutPosition || count >= listLimit || out.full()) {
      out.append(u", ... ");
      break;
    }
    if (count) out.append(u',');
    typeProxy head = typeProxy::fromLocal(element);
    // The head is the second word of the cell, passed by address so that formatValue reads it.
    formatValue(out, head, cell + 4, true, true);
    cell = word(2);
  }
  out.append(u']');
}

// A structure has no functor word, so its fields start at v itself and record 1 is the only one
// used.
void valueFormatter::structure(textBuilder& out, typeProxy& p, const localDescriptor& d, std::uint32_t v) {
  localTypeLibrary* context = libraryOf(types, p);
  const localRecord& record = d.record(1);
  out.append(record.name + u"(");
  for (std::uint32_t i = 0; i < record.arity && !out.full(); ++i) {
    if (i) out.append(u',');
    typeProxy argument = typeProxy::fromLocal(instantiateTypeRef(types, context, record.argument(i)));
    // An inline field's block lies in the structure, so its address is the value and must not be
    // read through. Other fields hold their value word in the slot. Fields count as boxed only
    // when the type has type arguments.
    bool isInline = kindOf(types, argument) == inlineType;
    formatValue(out, argument, v + 4 * i, d.word(3) != 0, !isInline);
  }
  out.append(u')');
}

void valueFormatter::alignedStructure(textBuilder& out, typeProxy& p, const localDescriptor& d,
                                      std::uint32_t v) {
  localTypeLibrary* context = libraryOf(types, p);
  const localRecord& record = d.record(1);
  out.append(record.name + u"(");
  for (std::uint32_t i = 0; i < record.arity && !out.full(); ++i) {
    if (i) out.append(u',');
    typeProxy argument = typeProxy::fromLocal(instantiateTypeRef(types, context, record.argument(i)));
    localDescriptor* a = descriptorOf(resolve(types, argument));
    bool boxed = false, indirect = !(a && a->kind == inlineType);
    // In a type with type arguments, a real wider than 4 bytes is held by address: real reads the
    // word in the field and then the number it points to.
    if (d.word(3) != 0 && a && a->kind == floatType && a->word(3) > 4) boxed = true, indirect = false;
    if (d.word(3) != 0 && a && (a->kind == signed64IntegralType || a->kind == unsigned64IntegralType))
      indirect = false;
    // Fields are placed by the record's own offsets, not by 4-byte steps as in structure.
    formatValue(out, argument, v + record.offset(i), boxed, indirect);
  }
  out.append(u')');
}

void valueFormatter::anyValue(textBuilder& out, std::uint32_t v, bool boxed) {
  memoryProvider& memory = types.memory();
  // The block is two words: the debuggee's type-library reference and then the value word.
  std::uint32_t library = memory.readDword(v), value = memory.readDword(v + 4);
  typeProxy typed = typeProxy::fromLocal(types.convertTypeLibraryRef(library));
  out.append(u"@any(0x" + hex8(library) + u" <" + typeText(types, typed) + u">,");
  // The value word has already been fetched, so it is passed as the value and not as an address.
  formatValue(out, typed, value, boxed, false);
  out.append(u')');
}

// Goes from the object through its virtual table and locator, as parameterTable does, but ends at
// the class record, whose second word is the address of the name. The object must not be null;
// objectText tests this first.
std::u16string valueFormatter::classNameOfObject(std::uint32_t object) {
  memoryProvider& memory = types.memory();
  std::uint32_t table = memory.readDword(object);
  std::uint32_t locator = memory.readDword(table - 4);
  std::uint32_t x = memory.readDword(locator + 8);
  std::uint32_t classRecord = memory.readDword(x - 4);
  return memory.readWideTextAnyLength(memory.readDword(classRecord + 4));
}

std::u16string valueFormatter::objectText(std::uint32_t object) {
  if (object == 0) return u"<NULL>";
  return u"<" + classNameOfObject(object) + u" 0x" + hex8(object) + u">";
}

} // namespace cvx::debug
