// Objects and facts of the debugged program: where each class part of an object begins, where a
// fact's data lies, and which words of a fact's storage the environment shows.
#pragma once

#include "cvxdebug/core/typeMap.h"

namespace cvx::debug {

// Walks of class parts stop at this depth of base classes and this many parts (D045).
inline constexpr unsigned classDepthLimit = 64;
inline constexpr unsigned classPartLimit = 4096;

// The debuggee addresses where the object's class parts begin, in depth-first order.
std::vector<std::uint32_t> objectSubObjects(typeMap& types, std::uint32_t object);

struct factLocation {
  std::uint32_t address = 0; // 0 when the fact is not found
  bool dereference = false;  // the data word holds the value itself
};

// The fact's data address; map (when not null) becomes the current scope-name map first.
factLocation factAddress(typeMap& types, factInfo& fact, std::uint32_t object, scopeNameMap* map);
// The same address with the current map unchanged.
std::uint32_t factDataAddress(typeMap& types, factInfo& fact, std::uint32_t object);
// The words of the fact's storage to show: a chain's items, or a single value (or its address).
std::vector<std::uint32_t> factValueList(typeMap& types, factInfo& fact, std::uint32_t object,
                                         scopeNameMap* map);

// Whether the one argument of a fact of that type is kept in the data word itself.
bool isDetermFactOfArity1AccessRequireDereference_byTL(typeMap& types, const typeRef& type,
                                                       const localRecord* factRecord);

} // namespace cvx::debug
