// Facts of a class or an object: where a fact's data lies and which words of its storage to show.
#include "cvxdebug/core/objectsAndFacts.h"
#include "cvxdebug/debugExports.h"
#include "cvxdebug/resultLists.h"

namespace cvx::debug::exports {

namespace {

// The caller's context names a scope-name map; one that is not the type map's is ignored.
scopeNameMap* mapOf(typeMap& types, void* context) {
  auto* map = static_cast<scopeNameMap*>(context);
  return types.ownsScopeNameMap(map) ? map : nullptr;
}

TCvxListItem* factValues(session s, factInformation fact, std::uint32_t object, void* context) {
  std::vector<std::uint32_t> words;
  if (fact) {
    typeMapForCall call(s);
    termReader terms;
    environmentFact described(fact, terms);
    try {
      words = factValueList(call.types(), described, object, mapOf(call.types(), context));
    } catch (const badDebuggeeData&) {
      words.clear();
    }
  }
  return wordList(words);
}

} // namespace

// Facts are always reached through their object (dbg_GetFactAddressAZ2); this form has none.
std::uint32_t CVX_DEBUG_CALL dbg_GetFactAddressAZ(session, factInformation, void*) {
  return 0;
}

TCvxListItem* CVX_DEBUG_CALL dbg_GetFactAddrValuesEx(session s, factInformation fact, void* context) {
  return factValues(s, fact, 0, context);
}

TCvxListItem* CVX_DEBUG_CALL dbg_ObjectGetFactValuesAddrEx(session s, TObjectFact* fact, void* context) {
  return fact ? factValues(s, fact->fact, fact->object, context) : wordList({});
}

std::uint32_t CVX_DEBUG_CALL dbg_GetFactAddressAZ2(session s, factInformation fact, std::uint32_t object,
                                                   void* context) {
  if (!fact) return 0;
  typeMapForCall call(s);
  termReader terms;
  environmentFact described(fact, terms);
  try {
    return factAddress(call.types(), described, object, mapOf(call.types(), context)).address;
  } catch (const badDebuggeeData&) {
    return 0;
  }
}

std::uint32_t CVX_DEBUG_CALL dbg_GetFactDataAddress(session s, factInformation fact, std::uint32_t object) {
  if (!fact) return 0;
  typeMapForCall call(s);
  termReader terms;
  environmentFact described(fact, terms);
  try {
    return factDataAddress(call.types(), described, object);
  } catch (const badDebuggeeData&) {
    return 0;
  }
}

} // namespace cvx::debug::exports
