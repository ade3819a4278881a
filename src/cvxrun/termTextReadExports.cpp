// The term readers over the portable core, with the process's validator for outside words.
#include "termTextReadExports.h"

#include "exportProfileContext.h"
#include "processValidator.h"
#include "runtimeCore/termBinaryForm.h"
#include "runtimeCore/termTextReader.h"

#include <optional>
#include <string_view>

namespace cvx::runtime::api {
namespace {

// Reads terms from strings and streams by giving the core a fresh allocator and the process's
// validator, and returns the term word. The two string readers differ in how bad text ends: as the
// core's error or as a failure of the predicate.
constexpr std::uint32_t textContext = 6, streamContext = 9;

} // namespace

std::uint32_t CVX_STDCALL string2Term(const rTypeLibrary* library, const char16_t* text) {
  return callCoreInContext(textContext, [&] {
    HeapTermAllocator allocator(textContext);
    return stringToTerm(processMemory(), allocator, ProcessValidator(), addressOf(library), text);
  });
}

std::uint32_t CVX_STDCALL tryString2Term(const rTypeLibrary* library, const char16_t* text) {
  const std::optional<TermWord> term = callCore([&] {
    HeapTermAllocator allocator(textContext);
    return tryStringToTerm(processMemory(), allocator, ProcessValidator(), addressOf(library), text);
  });
  // The optional carries the outcome, so a term word of 0 is not mistaken for a failure.
  if (!term) kernel::Run_Fail();
  return *term;
}

std::uint32_t CVX_STDCALL ParseFromStream(const rTypeLibrary* library, RInputStreamImpl* stream,
                                          std::uint32_t text) {
  return callCore([&] {
    HeapTermAllocator allocator(streamContext);
    // Tested against 0, not as a language boolean: both boolean words, 1 and 2, select the text
    // form.
    if (text != 0)
      return readTermText(*stream, processMemory(), allocator, ProcessValidator(), addressOf(library));
    return readBinaryTermFromStream(*stream, processMemory(), allocator, ProcessValidator(),
                                    addressOf(library));
  });
}

} // namespace cvx::runtime::api
