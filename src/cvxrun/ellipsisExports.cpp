// Variable argument lists over the portable core's formatter and term writers.
#include "ellipsisExports.h"

#include "runtimeCore/ellipsisOutput.h"
#include "runtimeCore/fastStringTarget.h"
#include "runtimeErrors.h"

namespace cvx::runtime::api {
namespace {

// Exports that print a variable argument block to a stream or into a new string, and two
// conversions between such a block and a list. The printing ones decode the block with
// argumentsOf, run the core formatter or writer inside callCore, and for strings copy the
// collected text to the heap before the local target goes away. fromEllipsis and toEllipsis are
// inverses: one wraps each argument with its type library, the other splits those pairs again.
constexpr std::uint32_t outputContext = 5, ellipsisContext = 50;

std::vector<EllipsisArgument> argumentsOf(const rEllipsisArguments* arguments) {
  return ellipsisArguments(processMemory(), addressOf(arguments));
}

// Handed to the formatter as a callback that maps an address to the start of its heap allocation.
TermAddress heapBlockBase(TermAddress object) {
  return addressOf(kernel::GetAllocatedMemoryBaseAddress(reinterpret_cast<const void*>(object)));
}

// The text flag decides first: with text 0 the quote flag is ignored, so (0, 1) is binary just
// like (0, 0).
WriteMode modeOf(std::uint32_t text, std::uint32_t quote) {
  return text == 0 ? WriteMode::binary : quote != 0 ? WriteMode::text : WriteMode::display;
}

// The length is passed along, so the copy does not depend on finding a terminator.
const char16_t* heapText(const std::u16string& text) {
  return kernel::CopyStringToHeapWithLength(text.c_str(), static_cast<std::uint32_t>(text.size()));
}

std::uint32_t* newWords(std::uint32_t count) {
  return reinterpret_cast<std::uint32_t*>(kernel::AllocHeapWithContext(4 * count, ellipsisContext, 0));
}

} // namespace

void CVX_STDCALL format2Stream(ROutputStreamImpl* stream, const char16_t* format,
                               const rEllipsisArguments* arguments) {
  callCore([&] {
    HeapTermAllocator allocator(outputContext);
    formatToStream(*stream, processMemory(), allocator, format, argumentsOf(arguments), heapBlockBase);
  });
}

const char16_t* CVX_STDCALL format2String(const char16_t* format, const rEllipsisArguments* arguments) {
  return callCore([&] {
    HeapTermAllocator allocator(outputContext);
    FastStringTarget target;
    OutputStream out(target);
    formatToStream(out, processMemory(), allocator, format, argumentsOf(arguments), heapBlockBase);
    return heapText(target.text(out));
  });
}

void CVX_STDCALL write2Stream(ROutputStreamImpl* stream, std::uint32_t text, std::uint32_t quote,
                              const rEllipsisArguments* arguments) {
  callCore([&] {
    HeapTermAllocator allocator(outputContext);
    writeArgumentsToStream(*stream, processMemory(), allocator, modeOf(text, quote), argumentsOf(arguments));
  });
}

const char16_t* CVX_STDCALL write2String(std::uint32_t text, std::uint32_t quote,
                                         const rEllipsisArguments* arguments) {
  return callCore([&] {
    HeapTermAllocator allocator(outputContext);
    FastStringTarget target;
    OutputStream out(target);
    writeArgumentsToStream(out, processMemory(), allocator, modeOf(text, quote), argumentsOf(arguments));
    return heapText(target.text(out));
  });
}

const void* CVX_STDCALL fromEllipsis(const rEllipsisArguments* arguments) {
  const std::vector<EllipsisArgument> all = callCore([&] { return argumentsOf(arguments); });
  std::uint32_t list = addressOf(kernel::MEM_alloc_nil());
  // Going backwards lets each new cell point to the list built so far: for arguments a, b the list
  // is first {b}, then {a, b}, which keeps the argument order.
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    const anyTermValue* value =
        toAny(reinterpret_cast<const rTypeLibrary*>(it->library), reinterpret_cast<const void*>(it->value));
    std::uint32_t* cell = newWords(3);
    cell[0] = 1;
    cell[1] = addressOf(value);
    cell[2] = list;
    list = addressOf(cell);
  }
  return reinterpret_cast<const void*>(list);
}

const rEllipsisArguments* CVX_STDCALL toEllipsis(const void* anyList) {
  std::uint32_t n = 0;
  // The first pass only counts, because both blocks must be allocated at their final size before
  // the second pass fills them.
  for (auto* cell = static_cast<const std::uint32_t*>(anyList); cell[0] == 1;
       cell = reinterpret_cast<const std::uint32_t*>(cell[2]))
    ++n;
  std::uint32_t* types = newWords(n + 2);
  std::uint32_t* block = newWords(n + 1);
  // For three values the type record is {8, 3, t1, t2, t3} and the block {record, v1, v2, v3}; an
  // empty list gives {2, 0} and a block of one word.
  types[0] = 2 * n + 2;
  types[1] = n;
  block[0] = addressOf(types);
  std::uint32_t i = 0;
  for (auto* cell = static_cast<const std::uint32_t*>(anyList); cell[0] == 1;
       cell = reinterpret_cast<const std::uint32_t*>(cell[2]), ++i) {
    const auto* value = reinterpret_cast<const std::uint32_t*>(cell[1]);
    // Word 0 of a universal value is its type library and word 1 its value. Both are copied under
    // the same index, which keeps type and value paired.
    types[2 + i] = value[0];
    block[1 + i] = value[1];
  }
  return reinterpret_cast<const rEllipsisArguments*>(block);
}

} // namespace cvx::runtime::api
