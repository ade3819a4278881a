// The browse information's records as the environment passes them (language terms: type
// expressions, access ways with their binaries of offsets, variable records) read into the core's
// records. The converted expressions live as long as the reader.
#pragma once

#include "cvxdebug/core/browseRecords.h"
#include "cvxdebug/environmentInterfaces.h"

#include <deque>

namespace cvx::debug {

class termReader {
public:
  // Type expressions nest no deeper than this; an application takes at most this many arguments
  // and an access way at most this many offsets.
  static constexpr unsigned depthLimit = 64;
  static constexpr std::uint32_t argumentLimit = 256;
  static constexpr std::uint32_t offsetLimit = 1024;

  // Null for a null term, an unknown functor or nesting past the limit.
  const typeExpression* typeExpressionOf(const ide::debug::languageTerm* term);
  // An unknown or null access way is inaccessible.
  accessWay accessWayOf(const ide::debug::languageTerm* term);
  variableInfo variableOf(const ide::debug::debClauseInfo_interface::_variableInfo_struct& info);

private:
  const typeExpression* convert(const ide::debug::languageTerm* term, unsigned depth);

  std::deque<typeExpression> store;
};

// A wide text of the environment; null reads as empty.
std::u16string textOf(const char16_t* text);

} // namespace cvx::debug
