// Reading the text form of terms (see termTextReader.h). Values still to read and the delimiters
// still due are steps on an explicit stack: a compound block is allocated and stored first, then
// "(", its arguments with "," between them and ")" are pushed; a list is one step that adds a
// cell for every ",".
#include "termTextReader.h"

#include "characterClasses.h"
#include "coreError.h"
#include "domainBounds.h"
#include "numberReading.h"
#include "numberText.h"
#include "platform/textEncoding.h"
#include "termBinaryForm.h" // domainNameText
#include "termLayout.h"
#include "termTextEscapes.h"
#include "typeLibrary.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace cvx::runtime {
namespace {

// Bounds the step stack, which takes the place of recursion here: a text nested too deeply ends in
// an error from push instead of using up memory. An argument list of n arguments puts 2n steps on
// the stack at once, so wide terms count towards the bound as well as deep ones.
constexpr std::size_t maximumPendingSteps = std::size_t{1} << 22;
// The 309 message shows at most this many characters of a name (more when the match is longer).
constexpr std::size_t shownNameLength = 51;

std::string utf8(std::u16string_view text) {
  return platform::utf16ToUtf8(text);
}
std::string utf8(char16_t c) {
  return utf8(std::u16string_view(&c, 1));
}

// Gives -1 both for a character that is no digit and for a digit too large for the base: '8' in
// base 8 and 'f' in base 10 give -1. The number loops rely on this to find where a number ends.
int digitValue(char16_t c, unsigned base) {
  int v = -1;
  if (c >= u'0' && c <= u'9')
    v = c - u'0';
  else if (c >= u'a' && c <= u'f')
    v = c - u'a' + 10;
  else if (c >= u'A' && c <= u'F')
    v = c - u'A' + 10;
  return v >= 0 && static_cast<unsigned>(v) < base ? v : -1;
}

// Whether `identifier` names `name`: the first character equal, every further one equal or equal
// once lowered. The number of leading characters that match so goes to `matched`.
bool namesMatch(std::u16string_view identifier, std::u16string_view name, std::size_t& matched) {
  // Only the identifier is lowered, so case is forgiven in one direction: "fOO" names "foo", but
  // "Foo" does not, because the first character must be equal, and "foo" does not name "fOo".
  matched = 0;
  while (matched < identifier.size() && matched < name.size()) {
    const char16_t c = identifier[matched];
    const bool same = c == name[matched] || (matched != 0 && toLowerCase(c) == name[matched]);
    if (!same) break;
    ++matched;
  }
  // Both texts must be used up. For "foo" against "fooBar" the result is false with matched = 3,
  // which matchName uses to pick the closest name for its message.
  return matched == identifier.size() && matched == name.size();
}

// Reads one term from the stream. Methods for simple values return a word that goes through store
// at once; methods for structured values store the block's address first and push steps that fill
// it later. The stream position, the step stack and the result are shared by all of them, so the
// steps must run in the order of the text.
class TextTermReader {
public:
  TextTermReader(InputStream& stream, TermMemory memory, TermAllocator& allocator,
                 const TermValidator& validator)
      : in_(stream), memory_(memory), allocator_(allocator), validator_(validator) {}

  // Runs steps until none is left. The first step targets result_, and the steps pushed while
  // handling it write into blocks that are already allocated, so result_ holds the finished term
  // once the stack is empty.
  TermWord read(TermAddress library) {
    push({Step::Kind::value, library, {Into::result, 0, 0}});
    while (!steps_.empty()) {
      // Copied and popped before it is handled: the handlers push onto the same vector, which may
      // move its elements and leave a reference to the step dangling.
      const Step step = steps_.back();
      steps_.pop_back();
      switch (step.kind) {
      case Step::Kind::value:
        readValue(step.library, step.target);
        break;
      case Step::Kind::expect:
        expect(step.character, step.library, step.listElement);
        break;
      case Step::Kind::optional:
        optional(step.character);
        break;
      case Step::Kind::listNext:
        continueList(step);
        break;
      }
    }
    return result_;
  }

private:
  // How a finished word reaches its place: into result_, as a plain 32-bit word in memory, through
  // setAlignedField by the field's type, or as the 8 bytes that the word points to.
  enum class Into : std::uint8_t { result, word, field, fieldInPlace };
  // The place where a value goes once it is read. The address is unused for Into::result, and
  // fieldType matters only to Into::field.
  struct Target {
    Into into;
    TermAddress address;
    TermAddress fieldType;
  };
  // One piece of pending work. The members serve several kinds, so a step that sets only some of
  // them relies on the defaults for the rest.
  struct Step {
    enum class Kind : std::uint8_t { value, expect, optional, listNext } kind;
    TermAddress library;    // value: its type; expect: the domain named in 327; listNext: element
    Target target{};        // listNext: the word that receives the next cell
    char16_t character = 0; // expect, optional
    bool listElement = false;
  };

  // The size is tested before the step is added, so the stack never grows past
  // maximumPendingSteps.
  void push(const Step& step) {
    if (steps_.size() >= maximumPendingSteps) raiseCoreError(ErrorCode::invalidTermText, {"", "nesting"});
    steps_.push_back(step);
  }

  // Characters.
  char16_t next() {
    // For places where the grammar needs another character, so the end of the stream is an error.
    // Where a value may end with the input, the code calls in_.read() itself and accepts an empty
    // result.
    const std::optional<char16_t> c = in_.read();
    if (!c) raiseCoreError(ErrorCode::unexpectedEndOfStream);
    return *c;
  }
  // The result of skipWhiteSpace can be ignored, since next raises the error when the stream has
  // ended.
  char16_t nextAfterWhiteSpace() {
    skipWhiteSpace(in_);
    return next();
  }
  std::string context() const { return utf8(in_.contextText()); }

  // The "*" marks a list of the domain: an error at the brackets or commas of a list names the
  // element type followed by "*".
  std::string domainName(TermAddress library, bool listElement) const {
    std::string name = domainNameText(memory_, library);
    return listElement ? name + "*" : name;
  }
  [[noreturn]] void expected(char16_t wanted, char16_t found, TermAddress library, bool listElement) {
    // A character outside the basic plane is shown whole: its low unit follows the high one.
    std::u16string foundText(1, found);
    // Reading past the offending character does no harm to later reading, as this method always
    // raises an error.
    if (found >= 0xD800 && found <= 0xDBFF) {
      const std::optional<char16_t> low = in_.read();
      if (low && *low >= 0xDC00 && *low <= 0xDFFF) foundText.push_back(*low);
    }
    raiseCoreError(ErrorCode::expectedSymbol,
                   {utf8(wanted), utf8(foundText), domainName(library, listElement), context()});
  }
  void expect(char16_t wanted, TermAddress library, bool listElement = false) {
    const char16_t c = nextAfterWhiteSpace();
    if (c != wanted) expected(wanted, c, library, listElement);
  }
  // Accepts a missing delimiter: at the end of the stream nothing happens, and any other character
  // is put back for the next step. White space before it is consumed either way.
  void optional(char16_t wanted) {
    if (!skipWhiteSpace(in_)) return;
    if (next() != wanted) in_.unget();
  }
  [[noreturn]] void integerExpected(char16_t found) {
    raiseCoreError(ErrorCode::integerExpected, {utf8(found), context()});
  }

  // The value is a complete word: the number itself for values that fit in 32 bits, otherwise the
  // address of a block. For structured values that block may still be waiting for its arguments.
  void store(const Target& target, TermWord value) {
    switch (target.into) {
    case Into::result:
      result_ = value;
      return;
    case Into::word:
      memory_.setWord(target.address, value);
      return;
    case Into::field:
      setAlignedField(memory_, allocator_, target.fieldType, target.address, value);
      return;
    case Into::fieldInPlace:
      // Here the value is the address of an 8-byte block. Its content is copied into the field
      // now, so later writes to the block would not reach the field.
      std::memcpy(memory_.writableBytes(target.address), memory_.bytes(value), 8);
      return;
    }
  }

  // Chooses the reading method by the kind in the type's descriptor. The cases that call store
  // finish the value here; the others are given the target, because they must store a block before
  // the rest of its text is read.
  void readValue(TermAddress library, const Target& target) {
    const TypeView type(memory_, library);
    switch (type.kind()) {
    case TypeKind::stringType:
      return store(target, newText(readQuoted(u"::string", library)));
    case TypeKind::symbolType: {
      const std::u16string text = readQuoted(u"::string", library);
      // A result of 0 means that no symbol table serves this memory, and the text is then stored
      // like an ordinary string.
      const TermAddress symbol = allocator_.symbol(text);
      return store(target, symbol != 0 ? symbol : newText(text));
    }
    case TypeKind::string8Type:
      return store(target, newText8(platform::utf16ToAnsi(readQuoted(u"::string8", library))));
    case TypeKind::characterType:
      return store(target, readCharacter(library));
    case TypeKind::binaryType:
      return store(target, readBinary(library));
    case TypeKind::pointerType:
    case TypeKind::handleType:
    case TypeKind::othersArrowType:
      // readHexWord does not skip white space itself, so each caller does it first.
      skipWhiteSpace(in_);
      return store(target, readHexWord());
    case TypeKind::interfaceType:
      return store(target, readInterface(library));
    case TypeKind::signedIntegralType:
    case TypeKind::unsignedIntegralType:
      return store(target, readIntegral(library));
    case TypeKind::signed64IntegralType:
    case TypeKind::unsigned64IntegralType:
      return store(target, readInteger64(library));
    case TypeKind::floatType:
      return store(target, readReal(library));
    case TypeKind::enumericType:
      return store(target, readEnumeration(library));
    case TypeKind::compoundType:
      // Lists are compound domains too, but are written in brackets, so they must be told apart
      // before a functor name is looked for.
      if (isListDomain(memory_, library)) return startList(library, target);
      return readFunctorTerm(library, target, functorRecord::firstArgument);
    case TypeKind::classFactsDatabaseType:
    case TypeKind::objectFactsDatabaseType:
      // Fact records keep their argument types from a different word on. The same index tells
      // readFunctorTerm that the term is a fact, which has no use of the shared words.
      return readFunctorTerm(library, target, functorRecord::factFirstArgument);
    case TypeKind::functorlessType:
    case TypeKind::alignedFunctorlessType: {
      const TermAddress record = type.descriptorWord(descriptor::singleFunctor);
      // The type has a single functor, so its name is checked as a keyword, and the block made by
      // readStructure carries no functor number.
      readKeyword(memory_.text(memory_.word(record, functorRecord::name)), library);
      return readStructure(library, target);
    }
    case TypeKind::functorlessUnionType:
      return readUnion(library, target);
    case TypeKind::factDbType:
      return store(target, readFactDatabase(library));
    case TypeKind::ravaveArrowType:
      return store(target, readPredicateValue(library));
    case TypeKind::anyType:
      return readAny(library, target);
    case TypeKind::inlineType:
      return readInlineArray(library, target);
    default:
      raiseUnsupportedType(type.kindNumber());
    }
  }

  TermAddress newText(std::u16string_view text) {
    // Two bytes for each unit and two for the terminator, so "ab" takes 6 bytes. Only the first 4
    // are copied; the allocator's zeroed memory supplies the terminator.
    const auto bytes = static_cast<std::uint32_t>(2 * text.size() + 2);
    const TermAddress address = allocator_.allocatePointerFree(bytes);
    std::memcpy(memory_.writableBytes(address), text.data(), bytes - 2);
    return address;
  }
  TermAddress newText8(std::string_view text) {
    // One byte more than the text, left zero by the allocator as the terminator.
    const auto bytes = static_cast<std::uint32_t>(text.size() + 1);
    const TermAddress address = allocator_.allocatePointerFree(bytes);
    std::memcpy(memory_.writableBytes(address), text.data(), bytes - 1);
    return address;
  }
  // Holds a 64-bit value outside the 32-bit word: the caller stores the block's address. The block
  // is pointer-free, so it must receive numbers only; twoWords serves pairs that may hold
  // addresses.
  TermAddress newEightBytes(const void* value) {
    const TermAddress block = allocator_.allocatePointerFree(8);
    std::memcpy(memory_.writableBytes(block), value, 8);
    return block;
  }

  // A backslash was read: the character that the escape stands for.
  char16_t readEscape(std::u16string_view domainText) {
    const char16_t letter = next();
    if (letter == u'u') {
      char16_t value = 0;
      for (int i = 0; i < 4; ++i) {
        const char16_t c = next();
        const int d = digitValue(c, 16);
        if (d < 0) integerExpected(c);
        value = static_cast<char16_t>(value << 4 | d);
      }
      return value;
    }
    const char16_t c = escapedCharacter(letter);
    if (c == 0) {
      const char16_t shown[] = {u'\\', letter};
      raiseCoreError(ErrorCode::invalidStringEscape, {utf8(domainText), utf8(std::u16string_view(shown, 2))});
    }
    return c;
  }

  // A quoted string, or "@" and a verbatim one.
  std::u16string readQuoted(std::u16string_view domainText, TermAddress library) {
    // Works on decoded text, so the caller chooses how to store it. In the verbatim form a
    // backslash is an ordinary character and two double quotes stand for one: @"a""b\n" gives
    // a"b\n with the backslash kept.
    char16_t c = nextAfterWhiteSpace();
    const bool verbatim = c == u'@';
    if (verbatim) c = next();
    if (c != u'"') expected(u'"', c, library, false);
    std::u16string text;
    for (;;) {
      c = next();
      if (c == u'"') {
        if (!verbatim) break;
        // Uses read and not next, because the closing quote may be the last character of the
        // input. Whatever follows it other than a second quote is put back.
        const std::optional<char16_t> after = in_.read();
        if (after == u'"') {
          text.push_back(u'"');
          continue;
        }
        if (after) in_.unget();
        break;
      }
      // The escape is resolved after the test for the closing quote, and readEscape consumes the
      // letter itself, so \" adds a quote without ending the string.
      if (c == u'\\' && !verbatim) c = readEscape(domainText);
      text.push_back(c);
    }
    return text;
  }

  // Takes exactly one UTF-16 unit or one escape between apostrophes. An apostrophe is written raw,
  // as three apostrophes in a row, since the escape table has no entry for it. A character that
  // needs two units fails at the closing apostrophe.
  TermWord readCharacter(TermAddress library) {
    char16_t c = nextAfterWhiteSpace();
    if (c != u'\'') expected(u'\'', c, library, false);
    c = next();
    if (c == u'\\') c = readEscape(u"::char");
    const char16_t closing = next();
    if (closing != u'\'') expected(u'\'', closing, library, false);
    return c;
  }

  // "$[" two-digit bytes separated by "," "]"; the number of bytes must equal the places.
  TermAddress readBinary(TermAddress library) {
    char16_t c = nextAfterWhiteSpace();
    if (c != u'$') expected(u'$', c, library, false);
    c = next();
    if (c != u'[') expected(u'[', c, library, false);
    std::vector<std::uint8_t> bytes;
    // Commas are counted apart from the bytes, so that a place left empty shows up as a difference
    // when the closing bracket is reached.
    std::size_t commas = 0;
    bool anyPlace = false;
    for (;;) {
      c = next();
      if (c == u']') break;
      // White space may stand around a byte, but not between its two digits: the second digit is
      // taken with next straight after the first.
      if (isWhiteSpace(c)) continue;
      anyPlace = true;
      if (c == u',') {
        ++commas;
        continue;
      }
      const int high = digitValue(c, 16);
      if (high < 0) integerExpected(c);
      const char16_t second = next();
      const int low = digitValue(second, 16);
      if (low < 0) integerExpected(second);
      bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    // "$[01,FF]" has one comma, so two places for two bytes. "$[]" has no place at all. "$[01,]"
    // has two places but one byte and is refused, as is "$[01 02]" with one place and two bytes.
    const std::size_t places = anyPlace ? commas + 1 : 0;
    if (places != bytes.size())
      raiseCoreError(ErrorCode::invalidTermText, {domainNameText(memory_, library), "$[...]"});
    // The size counts its own 4-byte word: three bytes of data give a size of 7.
    const auto size = static_cast<std::uint32_t>(bytes.size() + 4);
    if (bytes.empty()) {
      // When the allocator has no table of shared words it gives 0, and the empty binary gets a
      // block of its own below.
      if (const TermAddress shared = allocator_.sharedWord(5)) return shared;
    }
    const bool atomic =
        TypeView(memory_, library).descriptorWord(descriptor::binaryAtomic) == descriptor::binaryAtomicValue;
    // Only a type marked atomic promises data without pointers; the data of other binaries is left
    // for the collector to scan.
    const TermAddress block = atomic ? allocator_.allocatePointerFree(size) : allocator_.allocate(size);
    memory_.setWord(block, size);
    // The guard matters because an empty vector may give a null data pointer, which memcpy must
    // not receive even for a length of 0.
    if (!bytes.empty()) std::memcpy(memory_.writableBytes(block + 4), bytes.data(), bytes.size());
    // The term is the address of the data, with the size in the word just before it.
    return block + 4;
  }

  // Hexadecimal digits without prefix, 32 bits at most (white space already skipped).
  TermWord readHexWord() {
    char16_t c = next();
    // At least one digit is required, so the loop can take the value of c without testing it
    // again.
    if (digitValue(c, 16) < 0) integerExpected(c);
    std::uint64_t value = 0;
    for (;;) {
      value = value << 4 | static_cast<unsigned>(digitValue(c, 16));
      // Tested after every digit, so the 64-bit value never exceeds 36 bits and no digit is lost.
      // FFFFFFFF passes and 100000000 raises the overflow; leading zeros do not count towards a
      // limit.
      if (value > 0xFFFFFFFFu) raiseCoreError(ErrorCode::arithmeticOverflow);
      const std::optional<char16_t> more = in_.read();
      if (!more) break;
      if (digitValue(*more, 16) < 0) {
        in_.unget();
        break;
      }
      c = *more;
    }
    return static_cast<TermWord>(value);
  }

  // The flag records that no prefix was used, because readNumber limits signed decimal texts more
  // strictly than bit patterns.
  struct UnsignedNumber {
    std::uint64_t value;
    bool decimal;
  };
  // An unsigned number: "0x" hexadecimal, "0o" octal, otherwise decimal; at most `maximum`.
  UnsignedNumber readUnsigned(std::uint64_t maximum) {
    char16_t c = next();
    unsigned base = 10;
    // A leading 0 may begin a prefix, be the whole number, or be followed by more decimal digits.
    // For "012" the 2 is put back and the loop goes on from the 0, giving 12 in decimal.
    if (c == u'0') {
      const std::optional<char16_t> after = in_.read();
      if (after == u'x' || after == u'X') {
        base = 16;
        c = next();
      } else if (after == u'o' || after == u'O') {
        base = 8;
        c = next();
      } else {
        if (after) in_.unget();
        // The 0 stands alone, as in "0," or at the end of the input; the character after it is
        // already back in the stream.
        if (!after || !isDecimalDigit(*after)) return {0, true};
      }
    }
    // Reached with the first digit in c. After a prefix it may be something else, so "0x" must be
    // followed by a digit of its base.
    if (digitValue(c, base) < 0) integerExpected(c);
    std::uint64_t value = 0;
    for (;;) {
      const auto d = static_cast<unsigned>(digitValue(c, base));
      // Tests whether value * base + d would pass the maximum without computing it, as the product
      // could wrap. With maximum 4294967295 and value 429496729 in decimal, d = 5 gives the limit
      // 429496729 and passes; d = 6 gives 428 million odd, that is 429496728, and raises the
      // overflow.
      if (value > (maximum - d) / base) raiseCoreError(ErrorCode::arithmeticOverflow);
      value = value * base + d;
      const std::optional<char16_t> more = in_.read();
      if (!more) break;
      if (digitValue(*more, base) < 0) {
        in_.unget();
        break;
      }
      c = *more;
    }
    return {value, base == 10};
  }

  // A signed or unsigned number of `bits` bits (32 or 64), as its two's-complement pattern.
  std::uint64_t readNumber(bool isSigned, unsigned bits) {
    // The mask of the domain's width. Half of it is the largest signed value: 0x7FFFFFFF for 32
    // bits.
    const std::uint64_t all = bits == 64 ? ~std::uint64_t{0} : 0xFFFFFFFFu;
    const std::uint64_t signedMaximum = all >> 1;
    char16_t c = nextAfterWhiteSpace();
    bool negative = false;
    // In an unsigned domain the minus sign is not taken here. It goes back to the stream, and
    // readUnsigned reports it as a character that is no digit.
    if (c == u'-' && isSigned)
      negative = true;
    else if (c != u'+')
      in_.unget();
    const UnsignedNumber n = readUnsigned(all);
    if (!isSigned) return n.value;
    if (negative) {
      // The negative side reaches one further than the positive: -2147483648 is accepted in 32
      // bits, -2147483649 is not.
      if (n.value > signedMaximum + 1) raiseCoreError(ErrorCode::arithmeticOverflow);
      // Negation in two's complement on the unsigned value, which cannot overflow. The mask
      // removes the upper half for 32 bits, so -1 becomes 0xFFFFFFFF.
      return (~n.value + 1) & all;
    }
    // A decimal text above the signed maximum names no value of the domain; hexadecimal and
    // octal texts are bit patterns.
    if (n.decimal && n.value > signedMaximum) raiseCoreError(ErrorCode::arithmeticOverflow);
    // A prefixed text arrives here as it is: 0xFFFFFFFF in a signed 32-bit domain is the pattern
    // of -1, while the decimal 4294967295 was refused above.
    return n.value;
  }

  TermWord readIntegral(TermAddress library) {
    const TypeView type(memory_, library);
    // The bits and both bounds must be compared with the same signedness: the word 0xFFFFFFFF is
    // below 0 in a signed domain and the largest value in an unsigned one.
    const bool isSigned = type.kind() == TypeKind::signedIntegralType;
    const auto bits = static_cast<std::uint32_t>(readNumber(isSigned, 32));
    if (isSigned) {
      const auto value = static_cast<std::int32_t>(bits);
      const auto lo = static_cast<std::int32_t>(type.descriptorWord(descriptor::lowerBound));
      const auto hi = static_cast<std::int32_t>(type.descriptorWord(descriptor::upperBound));
      if (value < lo || value > hi) outOfRange(library, decimalText(value), decimalText(lo), decimalText(hi));
    } else {
      const std::uint32_t lo = type.descriptorWord(descriptor::lowerBound);
      const std::uint32_t hi = type.descriptorWord(descriptor::upperBound);
      if (bits < lo || bits > hi) outOfRange(library, decimalText(bits), decimalText(lo), decimalText(hi));
    }
    return bits;
  }

  [[noreturn]] void outOfRange(TermAddress library, std::string value, std::string lo, std::string hi) {
    raiseCoreError(ErrorCode::valueOutOfRange,
                   {std::move(value), std::move(lo), std::move(hi), domainNameText(memory_, library)});
  }

  // The bounds are checked on the raw 64-bit pattern before a block is allocated, and the word
  // returned is the address of that block.
  TermAddress readInteger64(TermAddress library) {
    const bool isSigned = TypeView(memory_, library).kind() == TypeKind::signed64IntegralType;
    const std::uint64_t bits = readNumber(isSigned, 64);
    checkInteger64Bounds(memory_, library, bits);
    return newEightBytes(&bits);
  }

  // Collects the characters that can belong to a number, then converts them together. For
  // "-12.5e+3," the text becomes "-12.5e+3" and the comma stays in the stream for the step that
  // expects it.
  TermWord readReal(TermAddress library) {
    skipWhiteSpace(in_);
    std::string text;
    auto take = [&]() -> std::optional<char16_t> {
      const std::optional<char16_t> c = in_.read();
      // Narrowing to char loses nothing that is kept: a character that is not a digit, sign, point
      // or exponent letter is removed again by putBack.
      if (c) text.push_back(static_cast<char>(*c));
      return c;
    };
    // Undoes the last take in both places, so the text and the stream position stay in step.
    auto putBack = [&] {
      in_.unget();
      text.pop_back();
    };
    auto digits = [&] {
      for (;;) {
        const std::optional<char16_t> c = take();
        if (!c) return;
        if (!isDecimalDigit(*c)) return putBack();
      }
    };
    // An optional sign. When there is one, the character after it is only looked at and must be a
    // digit: "-5" goes on to digits, while "-.5" is refused at the point.
    auto signThenDigit = [&] {
      const std::optional<char16_t> c = take();
      if (!c) return;
      if (*c != u'+' && *c != u'-') return putBack();
      const std::optional<char16_t> d = in_.read();
      if (!d) raiseCoreError(ErrorCode::integerExpected, {"", context()});
      in_.unget();
      if (!isDecimalDigit(*d)) integerExpected(*d);
    };
    signThenDigit();
    digits();
    if (const std::optional<char16_t> c = take()) {
      if (*c == u'.')
        digits();
      else
        putBack();
    }
    if (const std::optional<char16_t> c = take()) {
      if (*c == u'e' || *c == u'E') {
        signThenDigit();
        digits();
      } else {
        putBack();
      }
    }
    const RealFromText read = realFromText(std::string_view(text));
    if (read.length == 0)
      raiseCoreError(ErrorCode::invalidTermText, {domainNameText(memory_, library), text});
    if (read.error == NumberTextError::overflow) raiseCoreError(ErrorCode::arithmeticOverflow);
    const double value = read.value;
    const TypeView type(memory_, library);
    double lo, hi;
    // The bounds are doubles kept as two words, the low one first. They are joined as bits and
    // copied into doubles, since a conversion would change the value.
    const std::uint64_t loBits = std::uint64_t{type.descriptorWord(descriptor::realLowerBound)} |
                                 std::uint64_t{type.descriptorWord(descriptor::realLowerBound + 1)} << 32;
    const std::uint64_t hiBits = std::uint64_t{type.descriptorWord(descriptor::realUpperBound)} |
                                 std::uint64_t{type.descriptorWord(descriptor::realUpperBound + 1)} << 32;
    std::memcpy(&lo, &loBits, 8);
    std::memcpy(&hi, &hiBits, 8);
    // Written as a negation so that a value that is not a number, for which both comparisons are
    // false, is refused too.
    if (!(value >= lo && value <= hi)) outOfRange(library, gText(value), gText(lo), gText(hi));
    if (type.numericSize() == 8) return newEightBytes(&value);
    // The range was checked in double precision, before rounding to float. The float's bits are
    // the word itself, with no block.
    const auto single = static_cast<float>(value);
    TermWord word;
    std::memcpy(&word, &single, 4);
    return word;
  }

  // The identifier after white space; the character after it is put back.
  std::u16string readIdentifier() {
    // The end of the stream may end a name. If no character was found at all, the call of next
    // below raises the end-of-stream error or takes the character that is not part of a name.
    skipWhiteSpace(in_);
    std::u16string identifier;
    for (;;) {
      const std::optional<char16_t> c = in_.read();
      if (!c) break;
      if (!isIdentifierCharacter(*c)) {
        in_.unget();
        break;
      }
      identifier.push_back(*c);
    }
    if (identifier.empty()) identifier.push_back(next()); // no name at all: the 309 shows the character
    return identifier;
  }

  // The index of the candidate that the identifier names; error 309 otherwise.
  std::size_t matchName(const std::u16string& identifier, const std::vector<std::u16string_view>& candidates,
                        TermAddress library) {
    // The first full match wins, and its index counts from 0, so callers add 1 to get a functor or
    // value number. Among partial matches the first with the longest common start is kept for the
    // message.
    std::size_t best = 0;
    std::u16string_view bestName;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      std::size_t matched;
      if (namesMatch(identifier, candidates[i], matched)) return i;
      if (matched > best) {
        best = matched;
        bestName = candidates[i];
      }
    }
    // Shows the matched start in the candidate's spelling and then the rest as written: "noDx"
    // against "node" matches 3 characters and is shown as "nodx".
    std::u16string shown(bestName.substr(0, best));
    shown += std::u16string_view(identifier).substr(best);
    // The minimum with the present size keeps resize from padding the text with zero characters. A
    // match of 60 characters shows up to 61, so the first differing character stays visible.
    shown.resize(std::min(shown.size(), best >= shownNameLength ? best + 1 : shownNameLength));
    raiseCoreError(ErrorCode::functorNotInDomain,
                   {utf8(shown), domainNameText(memory_, library), utf8(in_.contextTextOr(identifier))});
  }

  // A whole-word keyword, each character equal to the keyword's or lowered to it.
  void readKeyword(std::u16string_view keyword, TermAddress library) {
    // Reads character by character without collecting a name, as there is one candidate. Unlike
    // namesMatch it lowers the first character as well, so "Point" is accepted for the keyword
    // "point".
    skipWhiteSpace(in_);
    for (std::size_t i = 0; i < keyword.size(); ++i) {
      const char16_t c = next();
      if (c != keyword[i] && toLowerCase(c) != keyword[i]) {
        std::u16string shown(keyword.substr(0, i));
        shown.push_back(c);
        raiseCoreError(ErrorCode::functorNotInDomain,
                       {utf8(shown), domainNameText(memory_, library), utf8(in_.contextTextOr(shown))});
      }
    }
    // The keyword must end here: "pointX" is refused for "point". The end of the stream also ends
    // it.
    const std::optional<char16_t> after = in_.read();
    if (!after) return;
    if (isIdentifierCharacter(*after)) {
      std::u16string shown(keyword);
      shown.push_back(*after);
      raiseCoreError(ErrorCode::functorNotInDomain,
                     {utf8(shown), domainNameText(memory_, library), utf8(in_.contextTextOr(shown))});
    }
    in_.unget();
  }

  // "()" after an argument-less name: optional, but "(" must be followed by ")".
  void emptyArguments(TermAddress library) {
    // A name at the end of the input is complete without parentheses. Another character is put
    // back, so the comma or bracket after the name is still there.
    if (!skipWhiteSpace(in_)) return;
    if (next() != u'(') {
      in_.unget();
      return;
    }
    expect(u')', library);
  }

  TermWord readEnumeration(TermAddress library) {
    const TypeView type(memory_, library);
    std::vector<std::u16string_view> names;
    // The names follow the count in the descriptor, so value v has its name at word valueCount +
    // v.
    for (std::uint32_t v = 1; v <= type.descriptorWord(descriptor::valueCount); ++v)
      names.push_back(memory_.text(type.descriptorWord(descriptor::valueCount + v)));
    const std::size_t index = matchName(readIdentifier(), names, library);
    emptyArguments(library);
    // Enumeration values count from 1, in the order of the descriptor.
    return static_cast<TermWord>(index + 1);
  }

  // Builds a block with the functor number in word 0 and argument i at byte 4 + 4 * i. Only the
  // name and the opening parenthesis are read here; the arguments are left to the steps.
  void readFunctorTerm(TermAddress library, const Target& target, std::uint32_t firstReference) {
    const TypeView type(memory_, library);
    std::vector<std::u16string_view> names;
    for (std::uint32_t f = 1; f <= type.descriptorWord(descriptor::functorCount); ++f)
      names.push_back(memory_.text(memory_.word(type.descriptorWord(descriptor::functorCount + f))));
    const auto functor = static_cast<std::uint32_t>(matchName(readIdentifier(), names, library) + 1);
    const TermAddress record = type.descriptorWord(descriptor::functorCount + functor);
    const std::uint32_t arity = functorArity(memory_, record);
    if (arity == 0) {
      emptyArguments(library);
      // An argument-less term is one word holding its functor number, so a shared word can stand
      // for it. A fact always gets a block of its own, as does any term when the allocator gives
      // 0.
      if (firstReference == functorRecord::firstArgument) {
        if (const TermAddress shared = allocator_.sharedWord(functor)) return store(target, shared);
      }
    }
    const TermAddress block =
        allocator_.allocateWithMask(blockPointerMask(memory_, allocator_, library, record), 4 + 4 * arity);
    memory_.setWord(block, functor);
    // Stored before the arguments are read: their steps carry addresses inside this block, so
    // nothing has to come back to the parent when they are done.
    store(target, block);
    if (arity != 0) {
      expect(u'(', library);
      pushArguments(library, record, firstReference, arity, [&](std::uint32_t i, TermAddress) {
        return Target{Into::word, block + 4 + 4 * i, 0};
      });
    }
  }

  // targetOf is called while the steps are being pushed and is not kept, so the callers' lambdas
  // may refer to their local variables.
  template <class TargetOf>
  void pushArguments(TermAddress library, TermAddress record, std::uint32_t firstReference,
                     std::uint32_t arity, TargetOf targetOf) {
    // The stack hands steps back in reverse, so the last piece of text is pushed first. For two
    // arguments the pushes are ")", argument 1, "," and argument 0, which are read as argument 0,
    // ",", argument 1 and ")".
    push({Step::Kind::expect, library, {}, u')'});
    for (std::uint32_t i = arity; i-- > 0;) {
      const TermAddress argumentType =
          functorArgumentType(memory_, allocator_, library, record, firstReference, i);
      push({Step::Kind::value, argumentType, targetOf(i, argumentType)});
      if (i != 0) push({Step::Kind::expect, library, {}, u','});
    }
  }

  // The arguments of a functorless or aligned structure whose name was read, into a new block.
  void readStructure(TermAddress library, const Target& target) {
    const TermAddress structure = memory_.word(library);
    const TermAddress record = memory_.word(structure, descriptor::singleFunctor);
    const std::uint32_t size = structureSize(memory_, structure);
    // A structure without fields still gets one word, so that its value has an address.
    const TermAddress block = allocator_.allocateWithMask(
        blockPointerMask(memory_, allocator_, library, record), size < 4 ? 4 : size);
    store(target, block);
    readStructureInto(library, block);
  }

  // The arguments of a structure whose name was read, into `block`: a new block, or the field
  // that holds the structure inline.
  void readStructureInto(TermAddress library, TermAddress block) {
    const TermAddress structure = memory_.word(library);
    const TermAddress record = memory_.word(structure, descriptor::singleFunctor);
    const std::uint32_t arity = functorArity(memory_, record);
    // The two layouts differ: a functorless structure has one word for each argument, while other
    // kinds place each field at an offset from a table.
    const bool aligned = TypeView(memory_, library).kind() != TypeKind::functorlessType;
    if (arity == 0) return emptyArguments(library);
    expect(u'(', library);
    if (!aligned) {
      pushArguments(library, record, functorRecord::firstArgument, arity, [&](std::uint32_t i, TermAddress) {
        // There is no functor number in front, so argument i is at 4 * i and not at 4 + 4 * i.
        return Target{Into::word, block + 4 * i, 0};
      });
      return;
    }
    const TermAddress offsets = memory_.word(record, functorRecord::alignedOffsets);
    const bool generic = memory_.word(structure, descriptor::typeParameters) != 0;
    pushArguments(library, record, functorRecord::alignedFirstArgument, arity,
                  [&](std::uint32_t i, TermAddress fieldType) {
                    const std::uint32_t bytes =
                        fieldSize(memory_, allocator_, fieldType); // 339: kinds 15, 16
                    // The offsets are 16-bit values, two bytes apart, counted from the start of
                    // the block.
                    const TermAddress field = block + memory_.half(offsets + 2 * i);
                    // A field wider than a word receives the 8 bytes of its value itself. Inline
                    // arrays are left out because readInlineArray needs Into::field, and a
                    // structure with type parameters leaves every field to setAlignedField.
                    const bool inPlace =
                        !generic && bytes > 4 && TypeView(memory_, fieldType).kind() != TypeKind::inlineType;
                    return Target{inPlace ? Into::fieldInPlace : Into::field, field, fieldType};
                  });
  }

  // The alternative's name has to be read first, since it decides which type the rest of the text
  // follows.
  void readUnion(TermAddress library, const Target& target) {
    readStructure(readUnionAlternative(library), target);
  }

  // The name of a union's alternative; gives the alternative's own type library.
  TermAddress readUnionAlternative(TermAddress library) {
    // Looks at one character and puts it back, so that readIdentifier below starts with it.
    skipWhiteSpace(in_);
    const char16_t first = next();
    in_.unget();
    // A union value carries no tag, so its word would be an address taken from the text: only
    // the alternative's name with its fields is read.
    if (!isLetter(first)) raiseUnsupportedType(static_cast<std::uint32_t>(TypeKind::functorlessUnionType));
    const TypeView type(memory_, library);
    const std::uint32_t dropped = type.descriptorWord(descriptor::unionDroppedCharacters);
    std::vector<std::u16string> lowered;
    for (std::uint32_t a = 1; a <= type.descriptorWord(descriptor::unionCount); ++a) {
      const std::u16string_view name =
          memory_.text(memory_.word(type.descriptorWord(descriptor::unionCount + a), 1));
      // Names are matched without their first characters, as many as the descriptor says. The
      // minimum keeps substr in range for a shorter name, which then becomes empty.
      std::u16string n(name.substr(std::min<std::size_t>(dropped, name.size())));
      for (char16_t& c : n) c = toLowerCase(c);
      lowered.push_back(std::move(n));
    }
    // Taken once the list of strings is complete: a view made earlier would dangle when the vector
    // moved its strings while growing.
    const std::vector<std::u16string_view> names(lowered.begin(), lowered.end());
    const auto alternative = static_cast<std::uint32_t>(matchName(readIdentifier(), names, library) + 1);
    const TermAddress descriptorOfAlternative = type.descriptorWord(descriptor::unionCount + alternative);
    if (memory_.word(descriptorOfAlternative) != static_cast<TermWord>(TypeKind::alignedFunctorlessType))
      raiseUnsupportedType(memory_.word(descriptorOfAlternative));
    // A type library begins with the address of its descriptor, so one word holding the
    // alternative's descriptor is enough for readStructure. It holds an address and is therefore
    // not allocated as pointer-free.
    const TermAddress alternativeLibrary = allocator_.allocate(4);
    memory_.setWord(alternativeLibrary, descriptorOfAlternative);
    return alternativeLibrary;
  }

  // Allocated as a scanned block, because either word may be an address.
  TermAddress twoWords(TermWord first, TermWord second) {
    const TermAddress block = allocator_.allocate(8);
    memory_.setWord(block, first);
    memory_.setWord(block + 4, second);
    return block;
  }

  // keyword, then "(" hexadecimal "," hexadecimal ")", the delimiters optional.
  std::pair<TermWord, TermWord> readTwoWordForm(std::u16string_view keyword, TermAddress library) {
    readKeyword(keyword, library);
    // With the delimiters optional, white space between the two numbers is enough to separate
    // them. Each number ends at the first character that is no hexadecimal digit.
    optional(u'(');
    skipWhiteSpace(in_);
    const TermWord first = readHexWord();
    optional(u',');
    skipWhiteSpace(in_);
    const TermWord second = readHexWord();
    optional(u')');
    return {first, second};
  }

  [[noreturn]] void invalidWords(TermAddress library, std::string_view form, TermWord first,
                                 TermWord second) {
    raiseCoreError(ErrorCode::invalidTermText,
                   {domainNameText(memory_, library),
                    std::string(form) + "(" + hex8Text(first) + "," + hex8Text(second) + ")"});
  }

  TermAddress readFactDatabase(TermAddress library) {
    const auto [database, object] = readTwoWordForm(u"@factDB", library);
    // Both words are numbers taken from the text, so the pair must be accepted by the validator
    // before a value is made of it.
    if (!isValidFactDatabaseValue(validator_, memory_, database, object))
      invalidWords(library, "@factDB", database, object);
    return twoWords(database, object);
  }

  TermAddress readPredicateValue(TermAddress library) {
    const auto [code, object] = readTwoWordForm(u"@obj_proc", library);
    // The code address must not be 0 and must be known as code; only then is the object word
    // looked at.
    if (code == 0 || !validator_.isCode(code) || !isValidInterfaceValue(validator_, object))
      invalidWords(library, "@obj_proc", code, object);
    return twoWords(code, object);
  }

  TermWord readInterface(TermAddress library) {
    skipWhiteSpace(in_);
    const TermWord reference = readHexWord();
    // The null reference is a valid value and needs no conversion.
    if (reference == 0) return 0;
    const TermAddress interfaceDescriptor =
        TypeView(memory_, library).descriptorWord(descriptor::interfaceDescriptor);
    // interfaceOf is asked only about a word that isObject accepts. The value stored is the
    // reference converted to the domain's interface, which can differ from the number in the text.
    const TermAddress converted =
        validator_.isObject(reference) ? validator_.interfaceOf(reference, interfaceDescriptor) : 0;
    if (converted == 0)
      raiseCoreError(ErrorCode::invalidObjectConversion,
                     {hex8Text(reference), domainNameText(memory_, library)});
    return converted;
  }

  void readAny(TermAddress library, const Target& target) {
    readKeyword(u"@any", library);
    optional(u'(');
    skipWhiteSpace(in_);
    const TermAddress valueType = readHexWord();
    // The address comes from the text, so it is validated before TypeView reads its kind or a step
    // uses it as a type.
    if (!isValidTypeLibrary(validator_, memory_, valueType))
      raiseCoreError(ErrorCode::invalidTermText,
                     {domainNameText(memory_, library), "@any(" + hex8Text(valueType)});
    optional(u',');
    // Pushed before the value's step, so it runs after the value has been read completely.
    push({Step::Kind::optional, library, {}, u')'});
    // A value whose type is again the universal type is already a record with its own type, so it
    // goes straight to the target without a second record around it.
    if (TypeView(memory_, valueType).kind() == TypeKind::anyType)
      return push({Step::Kind::value, valueType, target});
    // The first word is the value's type library and the second its value, which stays 0 until the
    // step pushed below fills it.
    const TermAddress record = twoWords(valueType, 0);
    store(target, record);
    push({Step::Kind::value, valueType, {Into::word, record + 4, 0}});
  }

  // An inline string is read as a quoted string and copied into its field (error 330 when it
  // does not fit). An inline structure, or a union's alternative named with its fields, is read
  // straight into its field: a copy made after its own fields were read would come too late, as
  // they are read after it.
  void readInlineArray(TermAddress library, const Target& target) {
    const TermAddress elementType = inlineArrayElementType(memory_, allocator_, library);
    const TypeView element(memory_, elementType);
    if (element.kind() == TypeKind::stringType || element.kind() == TypeKind::string8Type)
      return readValue(elementType, target);
    // From here on the value is built directly at the target address, which is the start of the
    // field only for Into::field.
    if (target.into != Into::field) raiseUnsupportedType(23);
    const std::uint32_t count = TypeView(memory_, library).descriptorWord(descriptor::arrayElementCount);
    // Clears all elements, so that whatever the text does not fill is zero.
    std::memset(memory_.writableBytes(target.address), 0,
                count * inlineArrayElementSize(memory_, allocator_, library));
    switch (element.kind()) {
    case TypeKind::functorlessType:
    case TypeKind::alignedFunctorlessType: {
      const TermAddress record = element.descriptorWord(descriptor::singleFunctor);
      readKeyword(memory_.text(memory_.word(record, functorRecord::name)), elementType);
      return readStructureInto(elementType, target.address);
    }
    case TypeKind::functorlessUnionType:
      return readStructureInto(readUnionAlternative(elementType), target.address);
    default:
      raiseUnsupportedType(23);
    }
  }

  void startList(TermAddress library, const Target& target) {
    // The first functor of a list domain is the cell, and the type of its first argument is the
    // type of the elements.
    const TermAddress cellRecord = TypeView(memory_, library).descriptorWord(descriptor::functorCount + 1);
    const TermAddress elementType =
        functorArgumentType(memory_, allocator_, library, cellRecord, functorRecord::firstArgument, 0);
    expect(u'[', elementType, true);
    skipWhiteSpace(in_);
    if (next() == u']') return store(target, emptyList());
    in_.unget();
    const TermAddress cell = newCell(elementType);
    store(target, cell);
    // Pushed below the first element, so the "," or "]" is looked for after the element has been
    // read. The target is the cell's third word, where the next cell goes.
    push({Step::Kind::listNext, elementType, {Into::word, cell + 8, 0}});
    push({Step::Kind::value, elementType, {Into::word, cell + 4, 0}});
  }

  // Links the list forward. For [1,2] the "," creates a second cell and writes its address into
  // the first one's tail, and the "]" writes the empty list into the second one's tail. Each
  // continuation replaces its own step, so a long list does not deepen the stack.
  void continueList(const Step& step) {
    const char16_t c = nextAfterWhiteSpace();
    if (c == u']') {
      memory_.setWord(step.target.address, emptyList());
      return;
    }
    if (c != u',') expected(u']', c, step.library, true);
    const TermAddress cell = newCell(step.library);
    memory_.setWord(step.target.address, cell);
    push({Step::Kind::listNext, step.library, {Into::word, cell + 8, 0}});
    push({Step::Kind::value, step.library, {Into::word, cell + 4, 0}});
  }

  TermAddress newCell(TermAddress elementType) {
    // A cell is three words: functor number, element and tail. Mask 4 has only bit 2 set, so the
    // tail alone is scanned when the element is no pointer; otherwise the whole block is.
    const TermAddress cell =
        isPointerWord(memory_, elementType) ? allocator_.allocate(12) : allocator_.allocateWithMask(4, 12);
    memory_.setWord(cell, 1);
    return cell;
  }

  // Obtained once for each reader, so all lists in the term end in the same word. Without a shared
  // word it is a block holding 2, the number of the empty list's functor.
  TermAddress emptyList() {
    if (emptyList_ != 0) return emptyList_;
    emptyList_ = allocator_.sharedWord(2);
    if (emptyList_ == 0) {
      emptyList_ = allocator_.allocatePointerFree(4);
      memory_.setWord(emptyList_, 2);
    }
    return emptyList_;
  }

  InputStream& in_;
  TermMemory memory_;
  TermAllocator& allocator_;
  const TermValidator& validator_;
  std::vector<Step> steps_;
  TermWord result_ = 0;
  TermAddress emptyList_ = 0;
};

} // namespace

bool isIdentifierCharacter(char16_t c) {
  return c == u'_' || isLetterOrDigit(c) || platform::isCharAlphaNumeric(c);
}

// True means that a character follows and has been put back, so the next read is sure to succeed.
// False means that the stream has ended.
bool skipWhiteSpace(InputStream& stream) {
  for (;;) {
    const std::optional<char16_t> c = stream.read();
    if (!c) return false;
    if (!isWhiteSpace(*c)) {
      stream.unget();
      return true;
    }
  }
}

TermWord readTermText(InputStream& stream, TermMemory memory, TermAllocator& allocator,
                      const TermValidator& validator, TermAddress library) {
  // Reads one term and leaves the text after it in the stream. Every call has a new reader, so no
  // step or result is left over from a reading that raised an error.
  return TextTermReader(stream, memory, allocator, validator).read(library);
}

TermWord stringToTerm(TermMemory memory, TermAllocator& allocator, const TermValidator& validator,
                      TermAddress library, std::u16string_view text) {
  StringSource source(text);
  InputStream stream(source);
  const TermWord term = readTermText(stream, memory, allocator, validator, library);
  // White space may follow the term, but nothing else: "12 x" is refused with x in the message.
  // The read can be dereferenced because skipWhiteSpace has just put a character back.
  if (skipWhiteSpace(stream)) {
    const char16_t rest = *stream.read();
    raiseCoreError(ErrorCode::invalidTermText, {domainNameText(memory, library), utf8(rest)});
  }
  return term;
}

std::optional<TermWord> tryStringToTerm(TermMemory memory, TermAllocator& allocator,
                                        const TermValidator& validator, TermAddress library,
                                        std::u16string_view text) {
  try {
    return stringToTerm(memory, allocator, validator, library, text);
  } catch (const CoreError& error) {
    // Errors that the text can cause become an empty result. This one goes on to the caller, as do
    // exceptions that are not a CoreError.
    if (error.code() == ErrorCode::illegalUngetChar) throw;
  }
  return std::nullopt;
}

} // namespace cvx::runtime
