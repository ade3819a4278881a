// Streams on the collected heap over the portable core's stream engine, whose classes have the
// binary layout of the exported stream objects.
#include "streamExports.h"

#include "runtimeErrors.h"

#include <cstring>
#include <new>

namespace cvx::runtime::api {
namespace {

// Creates input and output streams in collected-heap blocks and exposes their reading and writing
// as plain functions. A stream has to come from one of the Init functions, which construct it in
// place over the caller's provider, before the other functions can use it. The reading functions
// run the stream's method inside callCore, so that its errors are raised through the kernel, and
// copy byte and text results to the collected heap. The size checks apply only where pointers have
// four bytes.
static_assert(sizeof(void*) != 4 || sizeof(OutputStream) == 28, "an output stream is seven words");
static_assert(sizeof(void*) != 4 || sizeof(InputStream) == 20, "an input stream is five words");

constexpr std::uint32_t streamContext = 9;

// The allocator is given a length in characters but memcpy needs bytes, so a text of 3 units
// copies 6 bytes.
const char16_t* heapString(const std::u16string& text, std::uint32_t context) {
  char16_t* copy = kernel::AllocHeapStringWithContext(static_cast<std::uint32_t>(text.size()), context);
  if (!text.empty()) std::memcpy(copy, text.data(), text.size() * 2);
  return copy;
}

} // namespace

ROutputStreamImpl* CVX_STDCALL InitWrite(RBufferProvider* provider) {
  void* block = kernel::AllocHeapWithContext(sizeof(OutputStream), streamContext, 0);
  // Placement new must not run on a null block, so a failed allocation is returned as null before
  // the constructor is reached.
  return block ? new (block) OutputStream(*provider) : nullptr;
}

void CVX_STDCALL writeBytes2Stream(ROutputStreamImpl* stream, const void* bytes, std::uint32_t count) {
  stream->writeBytes(bytes, count);
}

RInputStreamImpl* CVX_STDCALL InitInputParser(RROBufferProvider* provider) {
  void* block = kernel::AllocHeapWithContext(sizeof(InputStream), streamContext, 0);
  return block ? new (block) InputStream(*provider) : nullptr;
}

RInputStreamImpl* CVX_STDCALL InitInputParser(RROBufferProvider* provider, const std::uint8_t* start,
                                              std::uint32_t size) {
  void* block = kernel::AllocHeapWithContext(sizeof(InputStream), streamContext, 0);
  return block ? new (block) InputStream(*provider, start, size) : nullptr;
}

void CVX_STDCALL ungetChar(RInputStreamImpl* stream) {
  callCore([&] { stream->unget(); });
}

std::uint16_t CVX_STDCALL ParseChar(RInputStreamImpl* stream) {
  return callCore([&] { return static_cast<std::uint16_t>(stream->parseChar()); });
}

const void* CVX_STDCALL ParseBytes(RInputStreamImpl* stream, std::uint32_t count) {
  // The shared empty binary: the kernel's static word table entry 5, just past the word 4.
  if (count == 0) return kernel::MEM_alloc_nullfunctor(5 * 4); // addressed by byte offset
  // The result points just past a size word that counts itself: 3 bytes read give a 7-byte block
  // whose first word is 7, and the caller receives block + 4. Code that needs the length has to
  // read the word before the pointer and subtract 4.
  return callCore([&] {
    const std::vector<std::uint8_t> bytes = stream->parseBytes(count);
    // The block is sized from the bytes the stream returned, not from the requested count.
    const auto size = static_cast<std::uint32_t>(bytes.size());
    unsigned char* block = kernel::AllocAtomicHeapWithContext(size + 4, 11, 0);
    const std::uint32_t sizeWord = size + 4;
    std::memcpy(block, &sizeWord, 4);
    if (size) std::memcpy(block + 4, bytes.data(), size);
    return static_cast<const void*>(block + 4);
  });
}

const char16_t* CVX_STDCALL ParseString(RInputStreamImpl* stream, std::uint32_t count) {
  return callCore([&] { return heapString(stream->parseString(count), 10); });
}

const char16_t* CVX_STDCALL ParseLine(RInputStreamImpl* stream) {
  // The copy is allocated under the same context as the streams themselves, whereas ParseString
  // passes 10.
  return callCore([&] { return heapString(stream->parseLine(), streamContext); });
}

} // namespace cvx::runtime::api
