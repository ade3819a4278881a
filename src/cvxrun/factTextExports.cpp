// Fact-database text over the portable core. Consulted facts are collected in a collected-heap
// array (so the collector sees them while the rest is read) and asserted once reading ends, also
// when it ended with an error: the facts before the error stay asserted, then the error is
// raised. Asserting happens outside the core's frames, so an assert that raises unwinds nothing
// that needs destruction.
#include "factTextExports.h"

#include "processValidator.h"
#include "runtimeCore/factDatabaseText.h"
#include "runtimeCore/fastStringTarget.h"
#include "runtimeErrors.h"

namespace cvx::runtime::api {
namespace {

constexpr std::uint32_t factTextContext = 9;

// A growing array of term words on the collected heap.
struct HeapTerms {
  std::uint32_t* words = nullptr;
  std::uint32_t count = 0, capacity = 0;

  void push(TermWord term) {
    if (count == capacity) {
      capacity = capacity == 0 ? 16 : 2 * capacity;
      auto* grown =
          reinterpret_cast<std::uint32_t*>(kernel::AllocHeapWithContext(4 * capacity, factTextContext, 0));
      for (std::uint32_t i = 0; i < count; ++i) grown[i] = words[i];
      words = grown;
    }
    words[count++] = term;
  }
};

void consultInto(const factDbValue* database, InputStream& stream) {
  HeapTerms terms;
  PendingError pending;
  bool failed = false;
  try {
    HeapTermAllocator allocator(factTextContext);
    consultDatabase(stream, processMemory(), allocator, ProcessValidator(), addressOf(database->database),
                    [&](TermAddress term) { terms.push(term); });
  } catch (const CoreError& error) {
    pending = prepareForKernel(error);
    failed = true;
  } catch (const std::bad_alloc&) {
    pending = heapExhaustedForKernel();
    failed = true;
  }
  for (std::uint32_t i = 0; i < terms.count; ++i) {
    const void* term = reinterpret_cast<const void*>(terms.words[i]);
    if (database->object)
      AssertZFullTermObjectWCTS(database->database, term, database->object);
    else
      AssertZFullTermClassWCTS(database->database, term);
  }
  if (failed) raiseThroughKernel(pending);
}

} // namespace

void CVX_STDCALL consultDatabase(const factDbValue* database, RInputStreamImpl* stream) {
  consultInto(database, *stream);
}

void CVX_STDCALL string2Database(const factDbValue* database, const char16_t* text) {
  StringSource source(text);
  InputStream stream(source);
  consultInto(database, stream);
}

void CVX_STDCALL saveDatabase(const factDbValue* database, ROutputStreamImpl* stream) {
  callCore([&] {
    HeapTermAllocator allocator(factTextContext);
    cvx::runtime::saveDatabase(*stream, processMemory(), allocator, addressOf(database->database),
                               addressOf(database->object));
  });
}

const char16_t* CVX_STDCALL database2String(const factDbValue* database) {
  return callCore([&] {
    HeapTermAllocator allocator(factTextContext);
    FastStringTarget target;
    OutputStream out(target);
    cvx::runtime::saveDatabase(out, processMemory(), allocator, addressOf(database->database),
                               addressOf(database->object));
    const std::u16string text = target.text(out);
    return static_cast<const char16_t*>(
        kernel::CopyStringToHeapWithLength(text.c_str(), static_cast<std::uint32_t>(text.size())));
  });
}

} // namespace cvx::runtime::api
