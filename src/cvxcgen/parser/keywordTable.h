// The keyword table: which words are keywords, with their token codes and the keyword contexts
// in which they are active, and the directive words that may follow "#". Symbols are interned
// once per process; look-ups compare symbols by identity.
#pragma once

#include "runtimeCore/symbolTable.h"

#include <cstdint>
#include <string_view>

namespace cvx::cgen::parser {

struct Keyword {
  int token;
  std::uint32_t contextMask; // 0: active everywhere
};

// The keyword entry of a lower-cased interned word, or nullptr when it is no keyword at all;
// `hash` is the word's symbol hash (cvx::runtime::symbolHash).
const Keyword* findKeyword(cvx::runtime::Symbol lowerCased, std::uint32_t hash);

// The token of `lowerCased` in the keyword context, or 0 when it is no keyword there.
int keywordToken(cvx::runtime::Symbol lowerCased, std::uint32_t context);
// The same for an entry that findKeyword gave (nullptr: no keyword).
inline int keywordToken(const Keyword* keyword, std::uint32_t context) {
  if (!keyword) return 0;
  return (keyword->contextMask == 0 || (keyword->contextMask & context)) ? keyword->token : 0;
}

// The directive token of a word written after "#" (compared without regard to case), or 0.
int directiveToken(std::u16string_view word);

// Whether a token is one at which recovery resumes parsing: section keywords and directives.
bool isSectionLevelToken(int token);

// Whether a token is a directive ("#include" ... "#options").
bool isDirectiveToken(int token);

} // namespace cvx::cgen::parser
