// toString over the portable core's term text writer; the result is copied to the heap.
#include "termTextExports.h"

#include "exportProfileContext.h"
#include "runtimeCore/termTextWriter.h"

namespace cvx::runtime::api {
namespace {

constexpr std::uint32_t textWriteContext = 5;

} // namespace

const char16_t* CVX_STDCALL toString(const rTypeLibrary* library, std::uint32_t term) {
  return callCoreInContext(textWriteContext, [&] {
    HeapTermAllocator allocator(50);
    const std::u16string text = termToString(processMemory(), allocator, addressOf(library), term);
    return static_cast<const char16_t*>(
        kernel::CopyStringToHeapWithLength(text.c_str(), static_cast<std::uint32_t>(text.size())));
  });
}

} // namespace cvx::runtime::api
