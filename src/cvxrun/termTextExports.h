// The exported text form of terms: toString writes a term of any domain as its text.
#pragma once

#include "runtimeTypes.h"

namespace cvx::runtime::api {

// A new string on the collected heap holding the text form of the term.
const char16_t* CVX_STDCALL toString(const rTypeLibrary* library, std::uint32_t term);

} // namespace cvx::runtime::api
