// The language's boolean at the exports of every library: compiled programs pass and receive it as
// one word, false = 1 and true = 2. Every export that takes or gives a yes/no value reads and gives
// it through these helpers, and so does a library of ours that calls another's export in C++.
// A value other than 1 or 2 reads as false: only 2 switches a flag on.
#pragma once

#include <cstdint>

namespace cvx::runtime {

using languageBoolean = std::uint32_t;
inline constexpr languageBoolean languageFalse = 1;
inline constexpr languageBoolean languageTrue = 2;

// True only for the language's true (2); 1, 0 and every other value are false.
constexpr bool isLanguageTrue(std::uint32_t value) {
  return value == languageTrue;
}

constexpr languageBoolean toLanguageBoolean(bool value) {
  return value ? languageTrue : languageFalse;
}

} // namespace cvx::runtime
