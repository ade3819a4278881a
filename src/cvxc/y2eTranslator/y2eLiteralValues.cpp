// Literal values: conversions of literal texts with their range and digit checks.
#include "cvxc/y2eTranslator/y2eLiteralValues.h"

#include "cvxc/Support/basicTypes/compileTimeIntSupport.h"
#include "cvxc/Support/decimalText.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "runtimeCore/numberReading.h"

#include <cstring>
#include <string>

namespace cvx::compiler::y2eTranslator {

namespace {

// Turns literal texts into values without stopping the translation: a text that cannot be
// converted is reported through this one function and its caller goes on with zero. Reals pass the
// digit check only after a successful conversion. Binary literals take two calls in a fixed order:
// isOnlyIntegralConstant must have said yes before _termList2binary runs, because the latter casts
// its elements without testing their kind.
void reportOverflow(std::u16string_view text, const cursor& position) {
  messageMgr::errorAndContinue(position, message::numericoverflow(std::u16string(text)));
}

} // namespace

basicTypes::compileTimeInt_ex _mk_IntegralValue(std::u16string_view text, const cursor& position) {
  // The 64-bit conversion signals failure by throwing, unlike the two readers below that return an
  // error code; the exception ends here.
  try {
    return {compileTimeIntSupport::string2CompilerInt(text), false};
  } catch (const compileTimeIntError&) {
    reportOverflow(text, position);
    return {0, false};
  }
}

std::int32_t _mk_IntegralValue32(std::u16string_view text, const cursor& position) {
  const runtime::Int32FromText read = runtime::int32FromText(text);
  if (read.error != runtime::NumberTextError::none) {
    reportOverflow(text, position);
    return 0;
  }
  return read.value;
}

double _mk_FloatValue(std::u16string_view text, const cursor& position) {
  const runtime::RealFromText read = runtime::realFromText(text);
  // The length test refuses a text of which only a beginning was read as a number.
  if (read.error != runtime::NumberTextError::none || read.length != text.size()) {
    reportOverflow(text, position);
    return 0.0;
  }
  checkStringForMaximumDigits(text, position);
  return read.value;
}

std::uint32_t significantDigits(std::u16string_view text) {
  const std::size_t point = text.find(u'.');
  if (point == std::u16string_view::npos || text.find(u'.', point + 1) != std::u16string_view::npos) return 0;
  // The digits of the integer part and of the fraction before the exponent; zeros before the
  // first other digit carry no precision.
  std::uint32_t count = 0;
  bool significant = false;
  // For "0.0120e5" the zeros before the 1 are skipped, then 1, 2 and the trailing 0 are counted
  // and the loop stops at the exponent, giving 3.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'e' || c == u'E') break;
    if (c < u'0' || c > u'9') continue;
    significant = significant || c != u'0';
    if (significant) ++count;
  }
  return count;
}

void checkStringForMaximumDigits(std::u16string_view text, const cursor& position) {
  const std::uint32_t digits = significantDigits(text);
  // 16 digits pass and 17 give the warning; the value already read is not changed.
  if (digits > maximalRealDigits)
    messageMgr::warning(position, message::manydigits(decimalText(digits), decimalText(maximalRealDigits)));
}

bool isOnlyIntegralConstant(yTree::yList<yTree::yTerm> elements) {
  for (const yTree::yTerm* element : elements) {
    if (!yTree::is<yTree::yTerm::literal>(element)) return false;
    if (!yTree::is<yTree::yLiteral::integral>(yTree::as<yTree::yTerm::literal>(element).value)) return false;
  }
  return true;
}

eTree::eBinary _termList2binary(yTree::yList<yTree::yTerm> elements) {
  eTree::eBinary binary;
  binary.size = static_cast<std::uint32_t>(elements.size());
  if (binary.size == 0) return binary;
  auto* bytes = static_cast<std::uint8_t*>(eTree::currentRegion().allocate(binary.size, 1));
  // A rejected element is never stored, so its byte has to be 0 beforehand.
  std::memset(bytes, 0, binary.size);
  std::uint32_t offset = 0;
  for (const yTree::yTerm* element : elements) {
    const auto& literal =
        yTree::as<yTree::yLiteral::integral>(yTree::as<yTree::yTerm::literal>(element).value);
    const std::int32_t value = _mk_IntegralValue32(literal.text, literal.cursor);
    // A text beyond 32 bits has already come back as 0 and passes this test, so it gets one error
    // and not two.
    if (value >= 0 && value <= 255)
      bytes[offset] = static_cast<std::uint8_t>(value);
    else
      messageMgr::errorAndContinue(
          literal.cursor, message::literalrange(std::u16string(literal.text), u"[ 0 .. 255 ]", u"$byte"));
    // Advances for rejected elements too, so the later bytes keep their places: 1, 300, 2 gives 1,
    // 0, 2.
    ++offset;
  }
  binary.bytes = bytes;
  return binary;
}

} // namespace cvx::compiler::y2eTranslator
