// Unit registration: the dictionary walk, unit termination, the library's own load-time work and
// the module reports (memory-profile contexts, buildModuleList).
#include "classLayout.h"
#include "platform/paths.h"
#include "runtimeCore/symbolTable.h"
#include "runtimeCore/typeLibrary.h"
#include "runtimeErrors.h"
#include "unitExports.h"

namespace cvx::runtime::api {
namespace {

// Registers a unit's scopes, symbols and types at start-up and removes the record of a dynamic
// unit when it ends. RunUnitInitialization must come first, since it stores the handle that the
// dictionary walk attaches to the module record. The walk takes no arguments, so its input passes
// through a file-level pointer that is set just for the trapped run. The module records then feed
// two reports: allocation contexts for the memory profiler and the list of fact databases.
constexpr std::uint32_t traceLevel = 5;
constexpr std::uint32_t reportContext = 9;
constexpr std::uint32_t scopeDictionary = 1, symbolDictionary = 2, typeDictionary = 3;
constexpr std::uint32_t classWithoutObjects = 1, classWithObjects = 2, interfaceScope = 3;
// Word indices into a scope descriptor, whose word 0 is its kind. The position is a cursor stored
// in place from word 2, not a pointer to one.
constexpr std::uint32_t scopeName = 1, scopePosition = 2, scopeInitialization = 6, scopeProfilerRecord = 7,
                        scopeAllocationInfo = 9;

// Keeps its value after start-up, so with several units it is the handle of the one initialised
// last.
kernel::ModuleHandle currentUnit = nullptr;
const std::uint32_t* pendingDictionary = nullptr;

// The run time's own load-time work: its root section, the empty symbol that creates the
// symbol table, and the bounds of application addresses (read once by the object test).
struct LibraryEntry {
  LibraryEntry() {
    kernel::RegisterOwnRootSection(runtimeModule());
    InsertSymbol(u"");
  }
  ~LibraryEntry() { kernel::CVX_deregistrate_module(runtimeModule()); }
} libraryEntry;

const std::uint32_t* at(std::uint32_t address) {
  return reinterpret_cast<const std::uint32_t*>(address);
}

// A dynamic unit can be unloaded together with its symbol texts, so the table must not keep
// pointers into it; only a static unit's texts are interned in place.
void internSymbols(const std::uint32_t* dictionary, bool dynamic) {
  forEachDictionaryElement(dictionary, [&](const std::uint32_t* slot) {
    const auto* text = reinterpret_cast<const char16_t*>(*slot);
    if (dynamic)
      InsertSymbol(text);
    else
      InsertSymbolInPlace(text);
  });
}

// Kinds 1 to 3 pass; 0 or 4 is reported before the descriptor is linked.
void checkScopeKind(const std::uint32_t* scope) {
  if (scope[0] < classWithoutObjects || scope[0] > interfaceScope)
    kernel::InternalError(u"A scope descriptor of unknown kind %u", scope[0]);
}

std::uint32_t CVX_STDCALL walkDictionaries() {
  const bool dynamic = kernel::LastKernelUnitIsDynamic();
  ModuleRecord* module = nullptr;
  // Entries are pairs of words, hence the step of 2. The second word is read before the kind is
  // tested, so the pair that ends the list needs both words.
  for (const std::uint32_t* entry = pendingDictionary;; entry += 2) {
    const std::uint32_t* dictionary = at(entry[1]);
    if (entry[0] == scopeDictionary) {
      // The first scope dictionary creates the record and later ones share it; a unit without any
      // is not registered.
      if (!module) module = addModule(currentUnit, dynamic);
      forEachDictionaryElement(dictionary, [&](const std::uint32_t* slot) {
        auto* scope = reinterpret_cast<std::uint32_t*>(*slot);
        checkScopeKind(scope);
        linkScopeDescriptor(module, scope);
      });
    } else if (entry[0] == symbolDictionary) {
      internSymbols(dictionary, dynamic);
    } else if (entry[0] == typeDictionary) {
      // A type dictionary counts only after a scope dictionary has created the record. The entry
      // itself is stored, which is why the reports read typeDictionary[1].
      if (module) setTypeDictionary(module, entry);
    } else {
      break;
    }
  }
  if (!module) return 0;
  // All layouts must be ready before the first initialisation function runs, because that code may
  // create objects of the unit's classes.
  computeClassLayouts(module);
  forEachScope(module, [](std::uint32_t* scope) {
    // Interface scopes are skipped before their initialisation word is read; in the others a zero
    // word means there is nothing to run.
    if (scope[0] != interfaceScope && scope[scopeInitialization])
      reinterpret_cast<void (*)()>(scope[scopeInitialization])();
  });
  return 0;
}

// --- memory-profile contexts ---

const char16_t* profileName(const char16_t* name) {
  return name[0] == u'_' || name[0] == u'@' ? u"::" : name;
}

const char16_t* heapText(const std::u16string& text) {
  return kernel::CopyStringToHeapWithLength(text.c_str(), static_cast<std::uint32_t>(text.size()));
}

void describeModule(kernel::IPredefinedContextsBuilder* builder, const ModuleRecord* module) {
  const char16_t* moduleName = u"";
  forEachScope(module, [&](std::uint32_t* scope) {
    if (scope[0] != classWithObjects) return;
    // Word 9 holds the address of a function, which has to be called to get the allocation info.
    const void* info = reinterpret_cast<const void* (*)()>(scope[scopeAllocationInfo])();
    const std::uint32_t* record = at(scope[scopeProfilerRecord]);
    builder->addObjectInstance(info, profileName(reinterpret_cast<const char16_t*>(scope[scopeName])),
                               reinterpret_cast<const kernel::TFullCursor*>(scope + scopePosition),
                               record ? reinterpret_cast<const char16_t*>(record[1]) : u"", moduleName);
  });
  if (!module->typeDictionary) return;
  forEachDictionaryElement(at(module->typeDictionary[1]), [&](const std::uint32_t* slot) {
    const std::uint32_t* type = at(*slot);
    // A type without an owning scope (word 2 null) is described as "::" with no position.
    const std::uint32_t* scope = at(type[2]);
    const auto* position =
        scope ? reinterpret_cast<const kernel::TFullCursor*>(scope + scopePosition) : nullptr;
    const auto* scopeText = scope ? profileName(reinterpret_cast<const char16_t*>(scope[scopeName])) : u"::";
    // Kinds 11, 12, 13 and 24 give one entry for the whole domain, 15 and 16 give one for each
    // fact, and other kinds give none.
    switch (type[0]) {
    case 11:
    case 12:
    case 13:
    case 24:
      builder->addTerm(type, scopeText, position, reinterpret_cast<const char16_t*>(type[1]), moduleName);
      break;
    case 15:
    case 16: {
      const std::uint32_t library = *slot;
      const char16_t* databaseName = heapText(qualifiedName(processMemory(), addressOf(&library)));
      // Word 4 counts the facts and their addresses follow it, so two facts are read from words 5
      // and 6.
      for (std::uint32_t n = 1; n <= type[4]; ++n) {
        const std::uint32_t* fact = at(type[4 + n]);
        builder->addFact(type[0] == 15 ? 1 : 2, fact, reinterpret_cast<const char16_t*>(fact[0]), position,
                         databaseName, moduleName);
      }
      break;
    }
    default:
      break;
    }
  });
}

// The profiler's callback receives only the builder, so the module to describe reaches
// describeNewModule through this variable.
ModuleRecord* lastRegistered = nullptr;

void CVX_STDCALL describeAllModules(kernel::IPredefinedContextsBuilder* builder) {
  for (ModuleRecord* module = firstModule(); module; module = module->next) describeModule(builder, module);
}

void CVX_STDCALL describeNewModule(kernel::IPredefinedContextsBuilder* builder) {
  if (lastRegistered) describeModule(builder, lastRegistered);
}

// --- buildModuleList ---

std::uint32_t* reportBlock(std::uint32_t words) {
  return reinterpret_cast<std::uint32_t*>(kernel::AllocHeapWithContext(4 * words, reportContext, 0));
}

// Appends an element to a list under construction, given the address of its last tail word.
void append(std::uint32_t*& tail, const void* element) {
  // Each cell starts out ending in nil and is then hooked into the old tail word, so the list is
  // complete after every append. Moving the tail to the new cell's word 2 lets the next append
  // work without walking the list.
  std::uint32_t* cell = reportBlock(3);
  cell[0] = 1;
  cell[1] = addressOf(element);
  cell[2] = addressOf(kernel::MEM_alloc_nil());
  *tail = addressOf(cell);
  tail = &cell[2];
}

// Kind 1 always counts as one value. Kind 2 counts none while its storage word is 0xCCCCCCCC, and
// kind 3 none while it is 0. Kind 4 follows the chain through word 1 of each item, so three linked
// items give 3.
std::uint32_t factValues(const std::uint32_t* fact) {
  const auto* storage = reinterpret_cast<const std::uint32_t*>(fact[3]);
  switch (fact[2]) {
  case 1:
    return 1;
  case 2:
    return *storage != 0xCCCCCCCC ? 1 : 0;
  case 3:
    return *storage != 0 ? 1 : 0;
  case 4: {
    std::uint32_t count = 0;
    for (std::uint32_t item = storage[0]; item; item = at(item)[1]) ++count;
    return count;
  }
  default:
    return 0;
  }
}

const std::uint32_t* factDatabaseReport(const std::uint32_t* type) {
  std::uint32_t* record = reportBlock(3);
  record[0] = at(type[2])[scopeName];
  record[1] = type[1];
  record[2] = addressOf(kernel::MEM_alloc_nil());
  // The record's own third word serves as the first tail, so a database without facts keeps the
  // nil stored there.
  std::uint32_t* tail = &record[2];
  for (std::uint32_t n = 1; n <= type[4]; ++n) {
    const std::uint32_t* fact = at(type[4 + n]);
    std::uint32_t* factRecord = reportBlock(3);
    factRecord[0] = fact[0];
    factRecord[1] = fact[2];
    factRecord[2] = factValues(fact);
    append(tail, factRecord);
  }
  return record;
}

} // namespace

std::uint32_t CVX_STDCALL RunUnitInitialization(kernel::ModuleHandle module) {
  currentUnit = module;
  if (platform::hostPathExists("__trace_.log")) {
    // Raises the level only when it is too low: 5 becomes 6, while 6 or more is left alone.
    if (kernel::ExceptionLogLevel() <= traceLevel) kernel::SetExceptionLogLevel(traceLevel + 1);
    kernel::cvxLogPrintf(traceLevel, "cvxrun __trace_log ON\n");
  }
  kernel::cvxLogPrintf(traceLevel, "cvxrun RunUnitInitialization( %08X )\n", addressOf(module));
  static bool builderInstalled = false;
  // The builder describes all modules at once, so only the first unit installs it.
  if (!builderInstalled) {
    builderInstalled = true;
    kernel::memProf_SetContextsBuilder(describeAllModules);
  }
  return 0;
}

std::uint32_t CVX_STDCALL InitializationDictionaries(const std::uint32_t* dictionaryOfDictionaries) {
  pendingDictionary = dictionaryOfDictionaries;
  ModuleRecord* before = nullptr;
  // The last record is compared before and after the walk to learn whether a module was
  // registered. This counts on new records going to the end of the list.
  for (ModuleRecord* m = firstModule(); m; m = m->next) before = m;
  const std::uint32_t result = kernel::RunTrappedProgramWithDiagnostics(walkDictionaries);
  pendingDictionary = nullptr;
  ModuleRecord* last = nullptr;
  for (ModuleRecord* m = firstModule(); m; m = m->next) last = m;
  // Checked whatever the result, so a module registered before an error ended the walk is still
  // described.
  if (last != before && kernel::IsMemoryProfilingON()) {
    lastRegistered = last;
    kernel::memProf_OnModuleLoad(describeNewModule);
  }
  return result;
}

void CVX_STDCALL RunUnitTermination(kernel::ModuleHandle module) {
  kernel::cvxLogPrintf(traceLevel, "cvxrun RunUnitTermination( %08X )\n", addressOf(module));
  ModuleRecord* record = findModule(module);
  if (!record)
    kernel::cvxLogPrintf(traceLevel, "cvxrun unloadScopes: Module %08X not found", addressOf(module));
  else if (record->dynamic)
    removeModule(record);
  // Runs for any handle that is not null, even when no record was found or the unit is static and
  // its record stays.
  if (module) kernel::CVX_deregistrate_module(module);
}

kernel::ModuleHandle CVX_STDCALL CVXDllGetHandleModule() {
  return currentUnit;
}

const void* CVX_STDCALL buildModuleList() {
  std::uint32_t list = addressOf(kernel::MEM_alloc_nil());
  // The local word acts as the tail of an empty list, so the first append needs no special case
  // and no modules gives nil.
  std::uint32_t* tail = &list;
  for (ModuleRecord* module = firstModule(); module; module = module->next) {
    std::uint32_t* report = reportBlock(2);
    report[0] = addressOf(module->handle);
    report[1] = addressOf(kernel::MEM_alloc_nil());
    std::uint32_t* databases = &report[1];
    if (module->typeDictionary)
      forEachDictionaryElement(at(module->typeDictionary[1]), [&](const std::uint32_t* slot) {
        // Only kind 15 is listed here, although the profiler's description also covers kind 16.
        if (at(*slot)[0] == 15) append(databases, factDatabaseReport(at(*slot)));
      });
    append(tail, report);
  }
  return reinterpret_cast<const void*>(list);
}

} // namespace cvx::runtime::api
