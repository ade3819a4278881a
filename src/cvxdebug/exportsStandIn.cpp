// Stand-in for the exports whose records (value records, lists of the environment, type-library
// proxies, facts of the environment) do not cross the boundary yet: each writes "c998" (not
// implemented) with its name to the error output and answers nothing (null, 0, false), so that
// no caller takes a made-up value for a real one.
#include "cvxdebug/debugExports.h"

#include <cstdio>

namespace cvx::debug::exports {
namespace {

void notImplemented(const char* name) {
  std::fprintf(stderr, "c998 %s: not implemented\n", name);
}

} // namespace

TCvxListItem* CVX_DEBUG_CALL dbg_ObjectGetSubObjects(session, std::uint32_t) {
  notImplemented("dbg_ObjectGetSubObjects");
  return nullptr;
}

TCvxListItem* CVX_DEBUG_CALL dbg_GetFactAddrValuesEx(session, factInformation, void*) {
  notImplemented("dbg_GetFactAddrValuesEx");
  return nullptr;
}

TCvxListItem* CVX_DEBUG_CALL dbg_ObjectGetFactValuesAddrEx(session, TObjectFact*, void*) {
  notImplemented("dbg_ObjectGetFactValuesAddrEx");
  return nullptr;
}

std::uint32_t CVX_DEBUG_CALL dbg_GetFactAddressAZ2(session, factInformation, std::uint32_t, void*) {
  notImplemented("dbg_GetFactAddressAZ2");
  return 0;
}

std::uint32_t CVX_DEBUG_CALL dbg_GetFactDataAddress(session, factInformation, std::uint32_t) {
  notImplemented("dbg_GetFactDataAddress");
  return 0;
}

valueRecord CVX_DEBUG_CALL dbg_GetVariableValue(session, browse, variableInfo, std::uint32_t) {
  notImplemented("dbg_GetVariableValue");
  return nullptr;
}

valueRecord CVX_DEBUG_CALL dbg_GetVarValue(session, thread, browse, variableInfo, std::uint32_t) {
  notImplemented("dbg_GetVarValue");
  return nullptr;
}

valueRecord CVX_DEBUG_CALL dbg_GetFactArgumentValue(session, browse, variableInfo, std::uint32_t,
                                                    std::uint32_t) {
  notImplemented("dbg_GetFactArgumentValue");
  return nullptr;
}

std::uint32_t CVX_DEBUG_CALL dbg_GetNumOfSubTerms(session, valueRecord) {
  notImplemented("dbg_GetNumOfSubTerms");
  return 0;
}

TCvxListItem* CVX_DEBUG_CALL dbg_GetSubTerms(session, browse, valueRecord) {
  notImplemented("dbg_GetSubTerms");
  return nullptr;
}

char16_t* CVX_DEBUG_CALL dbg_GetTypeName(Roz7iruzezu::TLproxy*) {
  notImplemented("Roz7iruzezu::dbg_GetTypeName");
  return nullptr;
}

char16_t* CVX_DEBUG_CALL dbg_GetTypeName_byTypeLibraryAccess(session, thread, accessWay, std::uint32_t) {
  notImplemented("Roz7iruzezu::dbg_GetTypeName_byTypeLibraryAccess");
  return nullptr;
}

_builtIn_class::boolean CVX_DEBUG_CALL dbg_IsValueInRegisterByProxy(Roz7iruzezu::TLproxy*) {
  notImplemented("Roz7iruzezu::dbg_IsValueInRegisterByProxy");
  return _builtIn_class::false_;
}

CVX::RunTime::rTypeLibrary* CVX_DEBUG_CALL dbg_GetGenericClassParameterTypeLibrary(session, const char16_t*,
                                                                                   std::uint32_t) {
  notImplemented("Roz7iruzezu::dbg_GetGenericClassParameterTypeLibrary");
  return nullptr;
}

} // namespace cvx::debug::exports

int CVX_DEBUG_CALL Roz7iruzezu::TLproxy::IsInterface(TLproxy*) {
  cvx::debug::exports::notImplemented("Roz7iruzezu::TLproxy::IsInterface");
  return 0;
}
