// The formatter: walks the format text, parses each placeholder's fields and formats the
// next argument by the kind of its type. Integers and reals follow the run time's rules:
// hexadecimal digits are upper case for both letters, a real without precision loses its trailing
// zeros, and zero fill goes between the sign and the digits ("-0005", never "000-5").
#include "runtimeCore/format2String.h"

#include "platform/textEncoding.h"
#include "runtimeCore/coreError.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace cvx::runtime {

namespace {

constexpr char16_t hexDigits[] = u"0123456789ABCDEF";

// Width 0 means no minimum width. hasPrecision lets a real tell "%.0f" from no precision at all;
// integers and texts look only at precision, so ".0" has no effect on them.
struct placeholderFields {
  std::uint32_t width = 0;
  std::uint32_t precision = 0;
  char16_t conversion = 0; // 0: none given; ' ': the default placeholder
  bool zeroFill = false;
  bool rightAlign = true;
  bool hasPrecision = false;
};

// A letter listed here is consumed even when the argument's kind rejects it, so a misfit raises an
// error instead of appearing as text. An unlisted letter ends the placeholder: "%E" is a bare "%"
// followed by a literal "E".
bool isConversion(char16_t c) {
  for (const char16_t k : std::u16string_view(u"BDOPRUXcdefgosux"))
    if (k == c) return true;
  return false;
}

bool isDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

// Appends one decimal digit and sticks at 4294967295 instead of wrapping. The 64-bit intermediate
// cannot overflow, because even the largest value times ten plus nine fits.
void accumulate(std::uint32_t& value, char16_t digit) {
  const std::uint64_t next = std::uint64_t(value) * 10 + (digit - u'0');
  value = next > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                           : static_cast<std::uint32_t>(next);
}

// Parses the placeholder whose fields start at format[at] (just after the "%"); returns the number of
// characters it consumed.
std::size_t parsePlaceholder(std::u16string_view format, std::size_t at, placeholderFields& fields) {
  std::size_t length = 0;
  bool digitRead = false;
  bool dotRead = false;
  // Each turn accepts one character or leaves it to be copied as plain text. For "%08.3f" the '0'
  // sets zero fill, '8' the width, '.' switches the digits to the precision 3, and 'f' ends the
  // parse with 5 characters consumed.
  while (at + length < format.size()) {
    const char16_t c = format[at + length];
    if (c == u'-') {
      // A minus after a digit is text: "%5-" is a field of width 5 followed by "-".
      if (digitRead) break;
      fields.rightAlign = false;
    } else if (c == u'.') {
      // A dot belongs to the placeholder only when a digit follows, so a sentence may end in "%."
      // and keep its full stop.
      if (dotRead || at + length + 1 >= format.size() || !isDigit(format[at + length + 1])) break;
      dotRead = true;
    } else if (c == u'0' && length == 0) {
      // Only a '0' directly after the "%" asks for zero fill. Any later one is a digit of the
      // width or the precision, so "%10" has width 10.
      fields.zeroFill = true;
    } else if (isDigit(c)) {
      digitRead = true;
      if (dotRead) {
        accumulate(fields.precision, c);
        fields.hasPrecision = true;
      } else {
        accumulate(fields.width, c);
      }
    } else if (isConversion(c)) {
      fields.conversion = c;
      ++length;
      return length;
    } else {
      break;
    }
    ++length;
  }
  // Nothing consumed means a bare "%", which formatOne writes in display form. Fields without a
  // letter, as in "%5", leave conversion at 0 and take the default format of the argument's kind.
  if (length == 0) fields.conversion = u' ';
  return length;
}

std::u16string pad(std::u16string text, const placeholderFields& fields) {
  // A text longer than the width is kept whole, and this return also keeps the subtraction below
  // from wrapping around.
  if (text.size() >= fields.width) return text;
  const std::u16string fill(fields.width - text.size(), fields.zeroFill ? u'0' : u' ');
  return fields.rightAlign ? fill + text : text + fill;
}

// Zero fill of a signed number goes after its sign.
std::u16string padNumber(std::u16string text, const placeholderFields& fields) {
  if (fields.zeroFill && fields.rightAlign && !text.empty() && text.front() == u'-' &&
      text.size() < fields.width) {
    placeholderFields digitsOnly = fields;
    // The sign takes one place of the field. The width is at least 2 here, since it exceeds the
    // length of a non-empty text.
    digitsOnly.width = fields.width - 1;
    return u'-' + pad(text.substr(1), digitsOnly);
  }
  return pad(std::move(text), fields);
}

std::u16string digits(std::uint64_t value, unsigned base) {
  std::u16string out;
  // The body runs before the test so that 0 gives "0" and not an empty text.
  do {
    out.insert(out.begin(), hexDigits[value % base]);
    value /= base;
  } while (value != 0);
  return out;
}

// Widens each char without a code page conversion, so it suits only ASCII such as the output of
// snprintf.
std::u16string asciiToUtf16(std::string_view ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

std::u16string_view typeName(formatArgument::kind k) {
  using kind = formatArgument::kind;
  switch (k) {
  case kind::string:
    return u"string";
  case kind::symbol:
    return u"symbol";
  case kind::string8:
    return u"string8";
  case kind::character:
    return u"char";
  case kind::binary:
    return u"binary";
  case kind::pointer:
    return u"pointer";
  case kind::integer:
    return u"integer";
  case kind::unsignedNumber:
    return u"unsigned";
  case kind::integer64:
    return u"integer64";
  case kind::unsigned64:
    return u"unsigned64";
  case kind::real:
    return u"real";
  case kind::real4:
    return u"real32";
  case kind::term:
    return u"term";
  case kind::code:
    return u"predicate";
  }
  return u"term";
}

// Names the letter and the argument's type in the error. A term carries its own domain name
// because its kind covers many domains. Callers rely on this not returning: their switch cases
// have no break after it.
[[noreturn]] void invalidFormat(char16_t conversion, const formatArgument& argument) {
  const std::u16string_view name =
      argument.getKind() == formatArgument::kind::term ? argument.domainName() : typeName(argument.getKind());
  raiseCoreError(ErrorCode::invalidFormat,
                 {platform::utf16ToUtf8(std::u16string_view(&conversion, 1)), platform::utf16ToUtf8(name)});
}

bool isSigned(formatArgument::kind k) {
  return k == formatArgument::kind::integer || k == formatArgument::kind::integer64;
}

bool isWide(formatArgument::kind k) {
  return k == formatArgument::kind::integer64 || k == formatArgument::kind::unsigned64;
}

std::u16string formatInteger(const formatArgument& argument, const placeholderFields& fields) {
  // The int constructor sign-extends to 64 bits. Without the mask, a 32-bit -1 would print in
  // hexadecimal as sixteen F's instead of FFFFFFFF, and with 'u' as a 64-bit number instead of
  // 4294967295.
  const std::uint64_t pattern =
      isWide(argument.getKind()) ? argument.bits() : (argument.bits() & 0xFFFFFFFFu);
  std::u16string text;
  switch (fields.conversion) {
  case 0:
  case u'D':
  case u'd': {
    bool negative = false;
    std::uint64_t magnitude = pattern;
    if (isSigned(argument.getKind())) {
      const std::int64_t value = isWide(argument.getKind()) ? static_cast<std::int64_t>(pattern)
                                                            : static_cast<std::int32_t>(pattern);
      negative = value < 0;
      // Negating in unsigned arithmetic keeps the smallest 64-bit value correct: its magnitude
      // 2^63 does not fit the signed type.
      magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    }
    text = digits(magnitude, 10);
    // For integers the precision is a minimum count of digits. It is applied before the sign is
    // added, so the sign is not counted: -5 with "%.3d" gives "-005".
    if (fields.precision > text.size()) text.insert(0, fields.precision - text.size(), u'0');
    if (negative) text.insert(text.begin(), u'-');
    break;
  }
  case u'U':
  case u'u':
    text = digits(pattern, 10);
    if (fields.precision > text.size()) text.insert(0, fields.precision - text.size(), u'0');
    break;
  case u'O':
  case u'o':
    text = digits(pattern, 8);
    break;
  case u'X':
  case u'x':
    text = digits(pattern, 16);
    break;
  default:
    invalidFormat(fields.conversion, argument);
  }
  return padNumber(std::move(text), fields);
}

std::u16string formatReal(const formatArgument& argument, const placeholderFields& fields) {
  if (fields.conversion != 0 && fields.conversion != u'e' && fields.conversion != u'f' &&
      fields.conversion != u'g')
    invalidFormat(fields.conversion, argument);
  const double value = argument.real();
  // The work is left to snprintf through a rebuilt C format. Without a precision it asks for 15
  // decimals, or 7 for a 4-byte real; the surplus zeros are trimmed below.
  std::string cFormat = "%";
  if (!fields.rightAlign) cFormat += '-';
  if (fields.zeroFill) cFormat += '0';
  if (fields.width != 0) cFormat += std::to_string(fields.width);
  cFormat += '.';
  cFormat += std::to_string(
      fields.hasPrecision ? fields.precision : (argument.getKind() == formatArgument::kind::real4 ? 7 : 15));
  cFormat += fields.conversion == 0 ? 'f' : static_cast<char>(fields.conversion);
  // The first call only measures. The second may write size() + 1 characters because a std::string
  // has room for the terminator. A negative result means an error and leaves the text empty.
  const int needed = std::snprintf(nullptr, 0, cFormat.c_str(), value);
  std::string buffer(needed > 0 ? static_cast<std::size_t>(needed) : 0, '\0');
  if (needed > 0) std::snprintf(buffer.data(), buffer.size() + 1, cFormat.c_str(), value);
  std::u16string text = asciiToUtf16(buffer);

  if (!fields.hasPrecision) {
    // There is no dot in "inf", "nan" or a 'g' result without decimals, and these have no zeros to
    // trim.
    const std::size_t dot = text.find(u'.');
    if (dot != std::u16string::npos) {
      // A left-aligned number is followed by its padding blanks.
      const std::size_t numberEnd = text.find_last_not_of(u' ') + 1;
      std::size_t mantissaEnd = text.find_first_of(u"eE", dot);
      if (mantissaEnd == std::u16string::npos || mantissaEnd > numberEnd) mantissaEnd = numberEnd;
      // Trims from the end of the mantissa, before any exponent, and keeps one digit after the
      // dot. For 1.5 the text "1.500000000000000" has its dot at 1 and ends at 17; cut moves down
      // to 3, 14 zeros go and "1.5" remains. 2 becomes "2.0".
      std::size_t cut = mantissaEnd;
      while (cut > dot + 2 && text[cut - 1] == u'0') --cut;
      const std::size_t removed = mantissaEnd - cut;
      if (removed > 0) {
        text.erase(cut, removed);
        // The field keeps its printed width; a left-aligned field keeps its alignment too, so its
        // blanks go to the end.
        if (fields.width != 0) {
          // The width kept is the one printed before trimming, even if it exceeds the requested
          // one: "%8f" of 1.5 gives 14 blanks and "1.5", 17 characters in all.
          if (fields.rightAlign)
            text.insert(0, removed, u' ');
          else
            text.append(removed, u' ');
        }
      }
    }
  }
  // Drops the minus from a number whose printed digits are all zero. The test reads the text, not
  // the value, because rounding can produce such a zero: -0.001 with "%.2f" prints "0.00".
  if (std::signbit(value)) {
    const std::size_t sign = text.find_first_not_of(u' ');
    if (sign != std::u16string::npos && text[sign] == u'-' && sign + 1 < text.size() &&
        text.find_first_not_of(u"0.", sign + 1) == std::u16string::npos) {
      if (sign == 0) {
        text.erase(0, 1);
      } else {
        // The blank takes the sign's place so that the field keeps its width.
        text[sign] = u' ';
      }
    }
  }
  return text;
}

// Precision 0 means no limit. The length is counted in UTF-16 units.
std::u16string cutToPrecision(std::u16string text, const placeholderFields& fields) {
  if (fields.precision != 0 && text.size() > fields.precision) text.resize(fields.precision);
  return text;
}

std::u16string formatOne(const formatArgument& argument, const placeholderFields& fields) {
  using kind = formatArgument::kind;
  // A bare "%" fits every kind, so it is handled before the letter checks.
  if (fields.conversion == u' ') return displayForm(argument);
  switch (argument.getKind()) {
  case kind::string:
  case kind::symbol:
  case kind::string8:
    if (fields.conversion != 0 && fields.conversion != u's') invalidFormat(fields.conversion, argument);
    // The cut comes after the padding, so the precision limits the whole field, blanks included:
    // "%-5.3s" of "ab" gives "ab" and one blank.
    return cutToPrecision(pad(displayForm(argument), fields), fields);
  case kind::character:
    if (fields.conversion != 0 && fields.conversion != u'c') invalidFormat(fields.conversion, argument);
    return pad(displayForm(argument), fields);
  case kind::binary:
    if (fields.conversion != 0 && fields.conversion != u'B') invalidFormat(fields.conversion, argument);
    return textForm(argument);
  case kind::pointer:
    // Leading zeros differ by placeholder. For the address 1A2B a bare "%" writes "00001A2B"
    // through textForm, while "%x" writes "1A2B" and "%08x" pads it to eight again.
    if (fields.conversion == 0) return digits(argument.bits(), 16);
    if (fields.conversion != u'X' && fields.conversion != u'x') invalidFormat(fields.conversion, argument);
    return pad(digits(argument.bits(), 16), fields);
  case kind::integer:
  case kind::unsignedNumber:
  case kind::integer64:
  case kind::unsigned64:
    return formatInteger(argument, fields);
  case kind::real:
  case kind::real4:
    return formatReal(argument, fields);
  case kind::term:
    if (fields.conversion != 0) invalidFormat(fields.conversion, argument);
    // Width and precision are ignored here, but a letter has already raised the error above.
    if (!argument.padded()) return std::u16string(argument.text());
    return cutToPrecision(pad(std::u16string(argument.text()), fields), fields);
  case kind::code:
    if (fields.conversion != 0 && fields.conversion != u'P') invalidFormat(fields.conversion, argument);
    return digits(argument.bits(), 16);
  }
  return {};
}

// Fills from the last digit back, four bits a turn, so short values keep their leading zeros: 2F
// gives "0000002F".
std::u16string eightDigits(std::uint32_t word) {
  std::u16string out(8, u'0');
  for (int i = 7; i >= 0; --i, word >>= 4) out[static_cast<std::size_t>(i)] = hexDigits[word & 0xF];
  return out;
}

void appendEscaped(std::u16string& out, std::u16string_view text) {
  for (const char16_t c : text) {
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
    default:
      out.push_back(c);
    }
  }
}

// The buffer is ample for the 15 and 7 significant digits that callers ask for. "%.*g" drops
// trailing zeros and the dot, so a bare "%" writes 2 where "%f" writes "2.0".
std::u16string realText(double value, int precision) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
  return asciiToUtf16(buffer);
}

} // namespace

formatArgument formatArgument::symbol(Symbol s) {
  formatArgument a(kind::symbol);
  a.text_ = s;
  return a;
}

// The text is converted once, here, so the formatting code handles only UTF-16.
formatArgument formatArgument::string8(std::string_view ansiText) {
  formatArgument a(kind::string8);
  a.text_ = cvx::platform::ansiToUtf16(ansiText);
  return a;
}

// Copies the bytes, so the argument does not depend on the caller's buffer afterwards.
formatArgument formatArgument::binary(std::span<const std::uint8_t> bytes) {
  formatArgument a(kind::binary);
  a.bytes_.assign(bytes.begin(), bytes.end());
  return a;
}

formatArgument formatArgument::pointer(std::uint32_t address) {
  formatArgument a(kind::pointer);
  a.bits_ = address;
  return a;
}

// The cast selects the constructor that sets the 64-bit kind whatever the size of long.
formatArgument formatArgument::integer64(std::int64_t v) {
  return formatArgument(static_cast<long long>(v));
}

formatArgument formatArgument::unsigned64(std::uint64_t v) {
  return formatArgument(static_cast<unsigned long long>(v));
}

formatArgument formatArgument::unpaddedTerm(std::u16string_view textForm, std::u16string_view domainName) {
  formatArgument a = term(textForm, domainName);
  a.padded_ = false;
  return a;
}

formatArgument formatArgument::code(std::uint32_t address) {
  formatArgument a(kind::code);
  a.bits_ = address;
  return a;
}

formatArgument formatArgument::term(std::u16string_view textForm, std::u16string_view domainName) {
  formatArgument a(kind::term);
  a.text_ = textForm;
  a.domainName_ = domainName;
  return a;
}

// Differs from textForm only for texts and characters, which are written without quotes and
// escapes.
std::u16string displayForm(const formatArgument& argument) {
  using kind = formatArgument::kind;
  switch (argument.getKind()) {
  case kind::string:
  case kind::symbol:
  case kind::string8:
    return std::u16string(argument.text());
  case kind::character:
    return std::u16string(1, static_cast<char16_t>(argument.bits()));
  default:
    return textForm(argument);
  }
}

std::u16string textForm(const formatArgument& argument) {
  using kind = formatArgument::kind;
  std::u16string out;
  switch (argument.getKind()) {
  case kind::string:
  case kind::symbol:
    out.push_back(u'"');
    appendEscaped(out, argument.text());
    out.push_back(u'"');
    return out;
  case kind::string8:
    return u"\"" + std::u16string(argument.text()) + u"\"";
  case kind::character:
    out.push_back(u'\'');
    appendEscaped(out, std::u16string(1, static_cast<char16_t>(argument.bits())));
    out.push_back(u'\'');
    return out;
  case kind::binary: {
    // The bytes 0A and FF give "$[0A,FF]"; no bytes give "$[]".
    out = u"$[";
    for (std::size_t i = 0; i < argument.bytes().size(); ++i) {
      if (i != 0) out.push_back(u',');
      out.push_back(hexDigits[argument.bytes()[i] >> 4]);
      out.push_back(hexDigits[argument.bytes()[i] & 0xF]);
    }
    out.push_back(u']');
    return out;
  }
  case kind::pointer:
    return eightDigits(static_cast<std::uint32_t>(argument.bits()));
  case kind::integer:
  case kind::unsignedNumber:
  case kind::integer64:
  case kind::unsigned64:
    // Default fields have no letter, width or precision, which gives plain signed or unsigned
    // decimal.
    return formatInteger(argument, placeholderFields{});
  case kind::real:
    return realText(argument.real(), 15);
  case kind::real4:
    return realText(argument.real(), 7);
  case kind::term:
    return std::u16string(argument.text());
  case kind::code:
    return eightDigits(static_cast<std::uint32_t>(argument.bits()));
  }
  return out;
}

// When an error is raised, the partial text is lost with the local string; a caller that needs it
// uses formatInto.
std::u16string format2String(std::u16string_view format, std::span<const formatArgument> arguments) {
  std::u16string out;
  out.reserve(format.size());
  formatInto(out, format, arguments);
  return out;
}

void formatInto(std::u16string& out, std::u16string_view format, std::span<const formatArgument> arguments) {
  std::size_t next = 0;
  std::size_t at = 0;
  while (at < format.size()) {
    const std::size_t percent = format.find(u'%', at);
    if (percent == std::u16string_view::npos) {
      out.append(format.substr(at));
      break;
    }
    out.append(format.substr(at, percent - at));
    // Tested before the argument count, because "%%" uses no argument.
    if (percent + 1 < format.size() && format[percent + 1] == u'%') {
      out.push_back(u'%');
      at = percent + 2;
      continue;
    }
    if (next >= arguments.size()) raiseCoreError(ErrorCode::wrongArgumentCount);
    placeholderFields fields;
    const std::size_t consumed = parsePlaceholder(format, percent + 1, fields);
    // formatOne finishes before anything is appended, so a placeholder that raises an error adds
    // nothing to out.
    out += formatOne(arguments[next], fields);
    ++next;
    at = percent + 1 + consumed;
  }
  // Surplus arguments are noticed only here, when out already holds the complete text.
  if (next != arguments.size()) raiseCoreError(ErrorCode::wrongArgumentCount);
}

} // namespace cvx::runtime
