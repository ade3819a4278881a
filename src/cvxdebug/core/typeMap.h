// The type map: local copies of the debugged program's type descriptors, read once through the
// memory provider and cached by debuggee address, and per module a scope-name map that finds a
// domain by its class or interface name and its own name, ignoring case. The map owns every copy
// and every local type library; they live until the map is destroyed (terminate).
#pragma once

#include "cvxdebug/core/debugHost.h"
#include "cvxdebug/core/localTypes.h"
#include "cvxdebug/core/memoryProvider.h"

#include <deque>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace cvx::debug {

struct domainEntry {
  localDescriptor* descriptor = nullptr;
  localTypeLibrary* library = nullptr; // made on first use
};

// The scopes of one module, by lower-case name; a class and its interface may share a name.
class scopeNameMap {
public:
  struct domain {
    std::u16string lowerName;
    std::int64_t parameters; // -1 matches any count
    domainEntry entry;
  };
  struct scope {
    const localOwner* owner = nullptr;
    std::size_t number = 0; // order of entry
    std::vector<domain> domains;
  };
  // The scopes of that lower-case name, in the order they were entered.
  std::vector<scope*> find(const std::u16string& lowerName) const;
  scope& add(const std::u16string& lowerName, const localOwner* owner);
  const std::vector<std::unique_ptr<scope>>& scopes() const { return entered; }

private:
  std::vector<std::unique_ptr<scope>> entered;
  std::unordered_multimap<std::u16string, scope*> byName;
};

class typeMap {
public:
  // Descriptors larger than this are not read.
  static constexpr std::uint32_t descriptorLimit = 10000;
  // Nested descriptor reads and type-library conversions go no deeper.
  static constexpr unsigned nestingLimit = 256;
  // One module load, or one outermost read or conversion outside a load, converts at most this
  // many type-library references: references that share their arguments over and over (a library
  // whose arguments name itself) would otherwise unfold into a tree exponential in the nesting.
  // Past it, the references still to convert are left out of their libraries' arguments.
  static constexpr std::uint32_t conversionLimit = 100000;
  // A dictionary holds at most this many entries.
  static constexpr std::uint32_t dictionaryLimit = 1u << 20;

  // Initialise: both caches over the session's provider; messages go to the session.
  typeMap(debugSession& session, memoryProvider& provider) : session(session), provider(provider) {}

  // Reads a module's dictionary (descriptor addresses ended by 0xFFFFFFFE) into a new scope-name
  // map, which becomes the current one.
  scopeNameMap* loadModuleTypes(std::uint32_t dictionary);
  // A null map leaves the current one.
  void setCurrentScopeNameMap(scopeNameMap* map) {
    if (map) current = map;
  }
  scopeNameMap* currentScopeNameMap() const { return current; }
  // Whether the map is one this type map made (an opaque pointer handed back may be anything).
  bool ownsScopeNameMap(const scopeNameMap* map) const;

  localDescriptor* lookUpTypeDescriptor(std::uint32_t address);
  // The descriptor of the type library at address; null when its first word cannot be read.
  localDescriptor* typeLibraryDescriptor(std::uint32_t address);
  typeRef convertTypeLibraryRef(std::uint32_t reference);

  // count: the domain's number of type parameters, or -1 for any.
  domainEntry* findDomain(const std::u16string& scope, const std::u16string& domain, scopeNameMap* map,
                          std::int64_t count);
  localDescriptor* findDomainDescriptor(const std::u16string& scope, const std::u16string& domain,
                                        scopeNameMap* map, std::int64_t count);

  localTypeLibrary* newLibrary(localDescriptor* descriptor, std::vector<typeRef> arguments = {});
  // Whether the library is one of this map's (a reference handed out earlier may name a library of
  // a map that is gone).
  bool ownsLibrary(const localTypeLibrary* library) const { return libraries.count(library) != 0; }
  memoryProvider& memory() { return provider; }
  debugSession& debugHost() { return session; }

private:
  localDescriptor* readTypeDescriptor(std::uint32_t address);
  std::uint32_t typeDescriptorSize(std::uint32_t address, std::uint32_t kind);
  const localOwner* lookUpOwnerRecord(std::uint32_t address);
  void completeTypeDescriptor(localDescriptor& copy);
  localRecord* copyRecord(std::uint32_t address, std::uint32_t headerBytes, localDescriptor& owner);
  typeRef convertNested(std::uint32_t reference);
  // Whether a nested descriptor read or (converting) a type-library conversion must stop here: too
  // deep, or past conversionLimit within the load or outermost operation. Reports it once each.
  bool stopsHere(bool converting);
  std::vector<std::uint32_t> readWords(std::uint32_t address, std::uint32_t bytes);

  debugSession& session;
  memoryProvider& provider;
  std::unordered_map<std::uint32_t, localDescriptor*> descriptors;
  std::unordered_map<std::uint32_t, const localOwner*> owners;
  std::deque<localDescriptor> descriptorStore;
  std::deque<localOwner> ownerStore;
  std::deque<localRecord> recordStore;
  std::deque<localTypeLibrary> libraryStore;
  std::unordered_set<const localTypeLibrary*> libraries;
  std::deque<scopeNameMap> mapStore;
  scopeNameMap* current = nullptr;
  unsigned nesting = 0;
  // Of the load, or else the outermost read or conversion, under way (see stopsHere).
  std::uint32_t conversions = 0;
  bool tooDeepReported = false;
  bool loading = false;
};

std::u16string lowerCase(const std::u16string& text);

} // namespace cvx::debug
