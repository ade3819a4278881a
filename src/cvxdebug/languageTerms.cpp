// Reading the environment's language terms into the core's records (see languageTerms.h).
#include "cvxdebug/languageTerms.h"

#include <algorithm>

namespace cvx::debug {

namespace {

using ide::debug::languageTerm;

// Turns language terms, whose argument words hold numbers or addresses depending on the functor,
// into the core's own records. A type expression is converted recursively, with its access way or
// arguments read along the way, and every finished node goes into the reader's store. The pointers
// handed out refer to that store, so the reader must outlive their use. Limits on depth, arguments
// and offsets bound the work on malformed or cyclic terms.
const char16_t* textArgument(const languageTerm& term, std::size_t i) {
  return reinterpret_cast<const char16_t*>(term.arguments[i]);
}

const languageTerm* termArgument(const languageTerm& term, std::size_t i) {
  return reinterpret_cast<const languageTerm*>(term.arguments[i]);
}

constexpr std::uint32_t listElement = 1;

} // namespace

std::u16string textOf(const char16_t* text) {
  return text ? std::u16string(text) : std::u16string();
}

const typeExpression* termReader::typeExpressionOf(const languageTerm* term) {
  return convert(term, 0);
}

const typeExpression* termReader::convert(const languageTerm* term, unsigned depth) {
  // The outermost term has depth 0, so depth 64 is still converted and depth 65 gives null.
  if (!term || depth > depthLimit) return nullptr;
  typeExpression e;
  e.how = term->functor;
  switch (term->functor) {
  case typeExpression::typeName:
    e.scope = textOf(textArgument(*term, 0));
    e.scopeParameters = term->arguments[1];
    e.domain = textOf(textArgument(*term, 2));
    e.domainParameters = term->arguments[3];
    break;
  case typeExpression::typeVariable:
    e.variable = textOf(textArgument(*term, 0));
    break;
  case typeExpression::typeLibrary:
    e.way = accessWayOf(termArgument(*term, 0));
    break;
  case typeExpression::typeApplication: {
    // A part that cannot be converted leaves null here while the application itself is still
    // returned, so users of the record must expect it.
    e.applied = convert(termArgument(*term, 0), depth + 1);
    // The argument expressions: a list of cells {1, head, tail} ended by a block holding 2.
    const auto* cell = reinterpret_cast<const std::uint32_t*>(term->arguments[1]);
    // Stops at a null cell, at any tag other than 1, or after 256 arguments; further arguments are
    // dropped silently.
    for (std::uint32_t n = 0; cell && cell[0] == listElement && n < argumentLimit; ++n) {
      // A null result is stored too, which keeps the later arguments at their positions.
      e.arguments.push_back(convert(reinterpret_cast<const languageTerm*>(cell[1]), depth + 1));
      cell = reinterpret_cast<const std::uint32_t*>(cell[2]);
    }
    break;
  }
  default:
    return nullptr;
  }
  // The store is a deque because appending to it does not move existing elements; in a vector,
  // growth would break the pointers already held by outer expressions.
  store.push_back(std::move(e));
  return &store.back();
}

accessWay termReader::accessWayOf(const languageTerm* term) {
  accessWay way;
  if (!term) return way;
  switch (term->functor) {
  case accessWay::registerBase: {
    way.how = accessWay::registerBase;
    way.number = static_cast<std::int32_t>(term->arguments[0]);
    // A binary: the data's address; the word before it holds the data size plus 4.
    if (const auto* offsets = reinterpret_cast<const std::int32_t*>(term->arguments[1])) {
      const auto sizeWord = reinterpret_cast<const std::uint32_t*>(offsets)[-1];
      // A size word of 12 gives (12 - 4) / 4 = 2 offsets. Values below 4 are handled first because
      // the unsigned subtraction would wrap to a huge count.
      const std::uint32_t count = sizeWord < 4 ? 0 : std::min((sizeWord - 4) / 4, offsetLimit);
      way.offsets.assign(offsets, offsets + count);
    }
    break;
  }
  case accessWay::valueInRegister:
  case accessWay::ebpRegisterBase:
    way.how = term->functor;
    way.number = static_cast<std::int32_t>(term->arguments[0]);
    break;
  case accessWay::valueByImage:
    way.how = accessWay::valueByImage;
    way.image = textOf(textArgument(*term, 0));
    break;
  default:
    way.how = accessWay::inaccessible;
    break;
  }
  return way;
}

variableInfo termReader::variableOf(const ide::debug::debClauseInfo_interface::_variableInfo_struct& info) {
  return {textOf(info.name), typeExpressionOf(info.type), accessWayOf(info.way)};
}

} // namespace cvx::debug
