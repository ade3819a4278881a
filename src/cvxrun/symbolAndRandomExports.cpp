// Symbols over the portable core's table, with their texts in uncollectable heap blocks (the table
// itself lies outside the collected heap, so the collector must not reclaim what it refers to),
// and the process-wide random-number generator.
#include "symbolAndRandomExports.h"

#include "runtimeCore/hashValueString.h"
#include "runtimeCore/randomNumbers.h"
#include "runtimeCore/symbolTable.h"

#include <string>

namespace cvx::runtime::api {
namespace {

char16_t* symbolText(std::size_t units) {
  return reinterpret_cast<char16_t*>(kernel::AllocUncollectableHeap(static_cast<std::uint32_t>(units * 2)));
}

struct SymbolAllocatorInstallation {
  SymbolAllocatorInstallation() { setSymbolTextAllocator(symbolText); }
} installation;

} // namespace

const char16_t* CVX_STDCALL InsertSymbol(const char16_t* text) {
  return cvx::runtime::InsertSymbol(text);
}

const char16_t* CVX_STDCALL InsertSymbolWithLength(const char16_t* text, std::uint32_t length) {
  return cvx::runtime::InsertSymbolWithLength(text, length);
}

std::uint32_t CVX_STDCALL HashValueString(const char16_t* text) {
  return cvx::runtime::HashValueString(std::u16string_view(text));
}

void CVX_STDCALL randomInit(std::uint32_t seed) {
  cvx::runtime::randomInit(seed);
}
double CVX_STDCALL random_0() {
  return cvx::runtime::random_0();
}
std::uint32_t CVX_STDCALL random_1(std::uint32_t n) {
  return cvx::runtime::random_1(n);
}

} // namespace cvx::runtime::api
