// The module list on the collected heap (its ends held in the run time's root section), scope
// linking and unlinking under write access to the descriptors, and the descriptor index.
#include "moduleList.h"

#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <unordered_set>

namespace cvx::runtime {
namespace {

constexpr std::uint32_t moduleContext = 50;
// These are word indices, so a descriptor field lies at four times its index in bytes.
constexpr std::uint32_t scopeKind = 0, scopeName = 1, scopeNext = 4, scopeCanonical = 5;
constexpr std::uint32_t interfaceScope = 3;
// Words 0 to 5, that is 24 bytes, include both words that linking rewrites, the next pointer (4)
// and the canonical pointer (5).
constexpr std::uint32_t linkedWords = 6;

// The records are blocks of the collected heap, so these roots are what keeps the list reachable.
CVX_GCROOT ModuleRecord* moduleHead = nullptr;
CVX_GCROOT ModuleRecord* moduleTail = nullptr;

std::shared_mutex indexMutex;
// The set is allocated once and not destroyed at exit, so lookups during static destruction still
// find it.
std::unordered_set<const void*>& descriptorIndex() {
  static auto* index = new std::unordered_set<const void*>;
  return *index;
}

bool sameName(const std::uint32_t* a, const std::uint32_t* b) {
  // The text is compared, not the address, because two modules can hold the same name at different
  // addresses.
  const auto* x = reinterpret_cast<const char16_t*>(a[scopeName]);
  const auto* y = reinterpret_cast<const char16_t*>(b[scopeName]);
  return std::u16string_view(x) == std::u16string_view(y);
}

// Runs `change` with the descriptor's linked words writable.
template <class F> void withWritableScope(std::uint32_t* scope, F change) {
  // The earlier protection is kept and put back afterwards; `change` has to return normally for
  // the restore to run.
  const std::uint32_t previous = kernel::OSProtectWrite(scope, 4 * linkedWords);
  change();
  kernel::OSProtectRestore(scope, 4 * linkedWords, previous);
}

// The set keeps no counts: a descriptor inserted twice is held once, and one erase drops it.
void indexTypeDictionary(const std::uint32_t* entry, bool add) {
  if (!entry) return;
  std::unique_lock lock(indexMutex);
  forEachDictionaryElement(reinterpret_cast<const std::uint32_t*>(entry[1]), [&](const std::uint32_t* slot) {
    const void* descriptor = reinterpret_cast<const void*>(*slot);
    if (add)
      descriptorIndex().insert(descriptor);
    else
      descriptorIndex().erase(descriptor);
  });
}

} // namespace

bool isRegisteredTypeDescriptor(const void* descriptor) {
  // The address is only looked up, never dereferenced, so an arbitrary word may be passed.
  std::shared_lock lock(indexMutex);
  return descriptorIndex().count(descriptor) != 0;
}

ModuleRecord* firstModule() {
  return moduleHead;
}

ModuleRecord* addModule(kernel::ModuleHandle handle, bool dynamic) {
  auto* module =
      reinterpret_cast<ModuleRecord*>(kernel::AllocHeapWithContext(sizeof(ModuleRecord), moduleContext, 0));
  *module = ModuleRecord{nullptr, moduleTail, handle, reinterpret_cast<std::uint32_t*>(endOfScopeList),
                         dynamic, nullptr};
  if (moduleTail)
    moduleTail->next = module;
  else
    moduleHead = module;
  moduleTail = module;
  return module;
}

ModuleRecord* findModule(kernel::ModuleHandle handle) {
  for (ModuleRecord* module = moduleHead; module; module = module->next)
    if (module->handle == handle) return module;
  return nullptr;
}

void linkScopeDescriptor(ModuleRecord* module, std::uint32_t* scope) {
  // A linked descriptor has a nonzero next word even at the end of its list, where it holds
  // 0xFFFFFFFF, so zero reliably means not linked.
  if (scope[scopeNext] != 0) return;
  std::uint32_t* canonical = scope;
  // The first match in load order wins. forEachScope cannot stop early, so the callback repeats
  // the `canonical == scope` test to ignore later matches.
  for (ModuleRecord* m = moduleHead; m && canonical == scope; m = m->next)
    forEachScope(m, [&](std::uint32_t* other) {
      if (canonical == scope && other[scopeKind] == interfaceScope && sameName(other, scope))
        canonical = other;
    });
  withWritableScope(scope, [&] {
    scope[scopeCanonical] = reinterpret_cast<std::uint32_t>(canonical);
    scope[scopeNext] = reinterpret_cast<std::uint32_t>(module->scopeList);
  });
  module->scopeList = scope;
}

void setTypeDictionary(ModuleRecord* module, const std::uint32_t* entry) {
  module->typeDictionary = entry;
  indexTypeDictionary(entry, true);
}

void removeModule(ModuleRecord* module) {
  // The module leaves the list first, so the search for heirs below cannot pick one of its own
  // descriptors.
  if (module->previous)
    module->previous->next = module->next;
  else
    moduleHead = module->next;
  if (module->next)
    module->next->previous = module->previous;
  else
    moduleTail = module->previous;
  forEachScope(module, [&](std::uint32_t* own) {
    if (own[scopeCanonical] != reinterpret_cast<std::uint32_t>(own)) return;
    std::uint32_t* heir = nullptr;
    for (ModuleRecord* m = moduleHead; m; m = m->next)
      forEachScope(m, [&](std::uint32_t* other) {
        if (other[scopeCanonical] != reinterpret_cast<std::uint32_t>(own)) return;
        // The first descriptor that referred to `own` becomes canonical for itself and for the
        // rest: if B and C pointed to A, both point to B afterwards.
        if (!heir) heir = other;
        withWritableScope(other, [&] { other[scopeCanonical] = reinterpret_cast<std::uint32_t>(heir); });
      });
  });
  module->scopeList = reinterpret_cast<std::uint32_t*>(endOfScopeList);
  indexTypeDictionary(module->typeDictionary, false);
}

} // namespace cvx::runtime
