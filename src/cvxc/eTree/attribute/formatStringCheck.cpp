// The format-string check (see formatStringCheck.h). A conversion is read from just after its "%"
// up to the next "%": digits and "-" in any number, at most one "." that a digit follows directly,
// then the letter; whatever follows the letter is plain text.
#include "cvxc/eTree/attribute/formatStringCheck.h"

#include "cvxc/Support/messageMgr/messageMgr.h"

#include <string>

namespace cvx::compiler::eTree::formatString {
namespace {

constexpr std::u16string_view conversionLetters = u"cefgsxoduXODUBP";
constexpr std::u16string_view widthCharacters = u"0123456789.-";
constexpr std::u16string_view digits = u"0123456789";

bool contains(std::u16string_view set, char16_t c) {
  return set.find(c) != std::u16string_view::npos;
}

// "%%" is an escaped percent sign, no conversion: every one is removed, left to right.
std::u16string withoutEscapedPercents(std::u16string_view format) {
  std::u16string result;
  result.reserve(format.size());
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u'%')
      ++i;
    else
      result += format[i];
  }
  return result;
}

// Checks one conversion (the text after its "%") against the letters the value accepts.
void checkConversion(std::u16string_view piece, std::u16string_view letters,
                     const basicTypes::cursor& valuePosition) {
  bool afterPoint = false;
  for (std::size_t i = 0; i < piece.size();) {
    const char16_t c = piece[i];
    if (contains(widthCharacters, c)) {
      if (c != u'.') {
        ++i;
        continue;
      }
      if (afterPoint || i + 1 >= piece.size() || !contains(digits, piece[i + 1])) return;
      afterPoint = true;
      i += 2;
      continue;
    }
    if (contains(conversionLetters, c) && !contains(letters, c))
      messageMgr::warning(valuePosition, message::invalidformatstring_mismatchformattype());
    return;
  }
}

void reportCount(const basicTypes::cursor& formatPosition) {
  messageMgr::warning(formatPosition, message::invalidformatstring_mismatchnumberofarguments());
}

} // namespace

std::u16string_view acceptedLetters(std::optional<TypeKind> kind) {
  if (!kind) return u"";
  switch (*kind) {
  case TypeKind::stringType:
  case TypeKind::symbolType:
  case TypeKind::string8Type:
    return u"s";
  case TypeKind::characterType:
    return u"c";
  case TypeKind::binaryType:
    return u"B";
  case TypeKind::pointerType:
  case TypeKind::handleType:
    return u"xX";
  case TypeKind::signedIntegralType:
  case TypeKind::unsignedIntegralType:
  case TypeKind::signed64IntegralType:
  case TypeKind::unsigned64IntegralType:
    return u"xoduXODU";
  case TypeKind::floatType:
    return u"fge";
  case TypeKind::ravaveArrowType:
  case TypeKind::othersArrowType:
    return u"P";
  default:
    return u"";
  }
}

void checkAll(const basicTypes::cursor& formatPosition, std::u16string_view format,
              std::span<const trailingTerm> trailing, trailingLayout layout) {
  if (trailing.size() == 1 && trailing.front().isPassedOnEllipsis) return;
  const std::u16string text = withoutEscapedPercents(format);
  const std::size_t termsPerValue = layout == trailingLayout::pairedWithTypeLibrary ? 2 : 1;
  std::size_t next = 0; // the next unused trailing term
  // The pieces after the first "%" each hold one conversion.
  for (std::size_t percent = text.find(u'%'); percent != std::u16string::npos;) {
    const std::size_t end = text.find(u'%', percent + 1);
    const std::u16string_view piece = std::u16string_view(text).substr(
        percent + 1, end == std::u16string::npos ? std::u16string::npos : end - percent - 1);
    if (trailing.size() - next < termsPerValue) return reportCount(formatPosition);
    const trailingTerm& value = trailing[next + termsPerValue - 1];
    next += termsPerValue;
    checkConversion(piece, acceptedLetters(value.kind), value.position);
    percent = end;
  }
  if (next != trailing.size()) reportCount(formatPosition);
}

} // namespace cvx::compiler::eTree::formatString
