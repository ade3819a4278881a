// The exported text of fact databases: consultDatabase reads facts from an input stream and
// asserts each at the end, string2Database does the same from a text, saveDatabase writes the
// facts to an output stream and database2String returns that text.
#pragma once

#include "factExports.h"
#include "streamExports.h"

namespace cvx::runtime::api {

void CVX_STDCALL consultDatabase(const factDbValue* database, RInputStreamImpl* stream);
void CVX_STDCALL string2Database(const factDbValue* database, const char16_t* text);
void CVX_STDCALL saveDatabase(const factDbValue* database, ROutputStreamImpl* stream);
const char16_t* CVX_STDCALL database2String(const factDbValue* database);

} // namespace cvx::runtime::api
