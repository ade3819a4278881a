// The exported buffered streams: output streams over a program's buffer provider and input streams
// over a read-only provider, with the reading primitives that the foundation library calls.
#pragma once

#include "runtimeCore/inputStream.h"
#include "runtimeCore/outputStream.h"
#include "runtimeTypes.h"

namespace cvx::runtime::api {

using RBufferProvider = BufferProvider;
using ROutputStreamImpl = OutputStream;
using RROBufferProvider = ReadOnlyBufferProvider;
using RInputStreamImpl = InputStream;

// A stream of seven words on the collected heap over the provider; null when the heap is full.
ROutputStreamImpl* CVX_STDCALL InitWrite(RBufferProvider* provider);
void CVX_STDCALL writeBytes2Stream(ROutputStreamImpl* stream, const void* bytes, std::uint32_t count);
// A stream of five words on the collected heap, without or with its first buffer.
RInputStreamImpl* CVX_STDCALL InitInputParser(RROBufferProvider* provider);
RInputStreamImpl* CVX_STDCALL InitInputParser(RROBufferProvider* provider, const std::uint8_t* start,
                                              std::uint32_t size);
void CVX_STDCALL ungetChar(RInputStreamImpl* stream);
std::uint16_t CVX_STDCALL ParseChar(RInputStreamImpl* stream);
const void* CVX_STDCALL ParseBytes(RInputStreamImpl* stream, std::uint32_t count);
const char16_t* CVX_STDCALL ParseString(RInputStreamImpl* stream, std::uint32_t count);
const char16_t* CVX_STDCALL ParseLine(RInputStreamImpl* stream);

} // namespace cvx::runtime::api
