// The exported readers of terms from text and from input streams: string2Term reads the text
// form of a term (raising the reader's errors), tryString2Term fails instead, and
// ParseFromStream reads one term from a stream in its text or its binary form.
#pragma once

#include "runtimeTypes.h"
#include "streamExports.h"

namespace cvx::runtime::api {

std::uint32_t CVX_STDCALL string2Term(const rTypeLibrary* library, const char16_t* text);
std::uint32_t CVX_STDCALL tryString2Term(const rTypeLibrary* library, const char16_t* text);
// Text flag not 0: the text form; 0: the binary form (the end of the input inside it is 319).
std::uint32_t CVX_STDCALL ParseFromStream(const rTypeLibrary* library, RInputStreamImpl* stream,
                                          std::uint32_t text);

} // namespace cvx::runtime::api
