// The string tables of error texts: the kernel's own codes and the tables that other libraries
// register under their module handles. Look-ups take a lock only while tables are registered.
#include "cvxkern/errorInternals.h"

#include <mutex>
#include <vector>

namespace cvx::kernel {
namespace {

char kernelModuleTag;

const ErrorText kKernelTexts[] = {
    {kernelError::apiCall, u"API call '%S' terminated with error %d (0x%08X)"},
    {kernelError::stackCorrupted, u"Stack is corrupted"},
    {kernelError::internalError, u"Internal error: %s"},
    {kernelError::collectorFatal, u"Fatal error in Garbage Collector"},
    {kernelError::collectorError, u"Error in Garbage Collector: '%S'"},
    {kernelError::heapExhausted, u"Heap exhausted. Request=%u (0x%08X)"},
    {kernelError::uninitializedFact, u"Access to non-initialized fact"},
    {kernelError::unreadableMemory, u"Unreadable memory"},
    {kernelError::profileRecursion, u"Profile contexts recursion"},
};

struct ModuleTable {
  ModuleHandle module;
  const ErrorText* texts;
  std::uint32_t count;
  ErrorTextSource source; // gives texts and count when they are first needed
};

std::mutex tablesMutex;
std::vector<ModuleTable>& tables() {
  static std::vector<ModuleTable> registered{
      {&kernelModuleTag, kKernelTexts, static_cast<std::uint32_t>(std::size(kKernelTexts)), nullptr}};
  return registered;
}

} // namespace

ModuleHandle KernelModule() {
  return &kernelModuleTag;
}

namespace {

void registerTable(const ModuleTable& registered) {
  std::lock_guard lock(tablesMutex);
  for (auto& table : tables())
    if (table.module == registered.module) {
      table = registered;
      return;
    }
  tables().push_back(registered);
}

} // namespace

void RegisterErrorTexts(ModuleHandle module, const ErrorText* texts, std::uint32_t count) {
  registerTable({module, texts, count, nullptr});
}

void RegisterErrorTextSource(ModuleHandle module, ErrorTextSource source) {
  registerTable({module, nullptr, 0, source});
}

namespace detail {

const char16_t* findErrorText(ModuleHandle module, std::uint32_t code) {
  if (!module) return nullptr;
  std::lock_guard lock(tablesMutex);
  for (auto& table : tables()) {
    if (table.module != module) continue;
    if (table.source) {
      table.texts = table.source(&table.count);
      table.source = nullptr;
    }
    for (std::uint32_t i = 0; i < table.count; ++i)
      if (table.texts[i].code == code) return table.texts[i].text;
  }
  return nullptr;
}

} // namespace detail
} // namespace cvx::kernel
