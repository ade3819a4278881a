// The exported output of variable argument lists and their conversion to and from lists of values
// of the universal type. An argument block is {type record, value words...}; its type record is
// {2n + 2, n, n type libraries}.
#pragma once

#include "conversionExports.h"
#include "streamExports.h"

namespace cvx::runtime::api {

struct rEllipsisArguments;

void CVX_STDCALL format2Stream(ROutputStreamImpl* stream, const char16_t* format,
                               const rEllipsisArguments* arguments);
const char16_t* CVX_STDCALL format2String(const char16_t* format, const rEllipsisArguments* arguments);
// Text flag 0: the binary form of terms; text and quote flags set: the text form; text flag set
// and quote flag 0: the display form.
void CVX_STDCALL write2Stream(ROutputStreamImpl* stream, std::uint32_t text, std::uint32_t quote,
                              const rEllipsisArguments* arguments);
const char16_t* CVX_STDCALL write2String(std::uint32_t text, std::uint32_t quote,
                                         const rEllipsisArguments* arguments);
// One value of the universal type per argument, in order; the empty list for none.
const void* CVX_STDCALL fromEllipsis(const rEllipsisArguments* arguments);
const rEllipsisArguments* CVX_STDCALL toEllipsis(const void* anyList);

} // namespace cvx::runtime::api
