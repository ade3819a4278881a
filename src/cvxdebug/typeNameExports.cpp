// Type texts of proxies and access ways, the questions asked of a proxy, and the actual type
// library of an object's generic parameter.
#include "cvxdebug/core/typeNames.h"
#include "cvxdebug/debugExports.h"
#include "cvxdebug/debugHeap.h"
#include "cvxdebug/languageTerms.h"
#include "cvxdebug/proxyRecords.h"

namespace cvx::debug::exports {

namespace {

// The proxy a record holds, resolved; the resolution is kept in the record, so that it is not
// resolved again.
typeProxy resolvedProxy(Roz7iruzezu::TLproxy& record, typeMapState& state) {
  typeProxy p = importProxy(record, state);
  try {
    resolve(state.types, p);
  } catch (const badDebuggeeData&) {
    p.local = {};
  }
  if (p.local.how != typeRef::form::none && !record.localReference) {
    record.localReference = encodeTypeRef(p.local);
    record.typeMapStamp = state.stamp;
  }
  return p;
}

} // namespace

char16_t* CVX_DEBUG_CALL dbg_GetTypeName(Roz7iruzezu::TLproxy* proxy) {
  if (!proxy) return heapText(u"");
  typeMapState& state = persistentTypeMap(proxy->session);
  typeProxy p = resolvedProxy(*proxy, state);
  if (p.local.how == typeRef::form::none) return heapText(u"");
  return heapText(typeText(state.types, p));
}

char16_t* CVX_DEBUG_CALL dbg_GetTypeName_byTypeLibraryAccess(session s, thread t, accessWay way,
                                                             std::uint32_t frameBase) {
  typeMapForCall call(s);
  termReader terms;
  environmentThread stopped(t, s);
  return heapText(typeTextByAccessWay(call.types(), stopped, terms.accessWayOf(way), frameBase));
}

_builtIn_class::boolean CVX_DEBUG_CALL dbg_IsValueInRegisterByProxy(Roz7iruzezu::TLproxy* proxy) {
  return proxy && proxy->inRegister ? _builtIn_class::true_ : _builtIn_class::false_;
}

CVX::RunTime::rTypeLibrary* CVX_DEBUG_CALL dbg_GetGenericClassParameterTypeLibrary(session s,
                                                                                   const char16_t* name,
                                                                                   std::uint32_t object) {
  // The type map's own copy, which lives until the map is terminated.
  typeMapState& state = persistentTypeMap(s);
  typeRef library;
  try {
    library = genericParameterTypeLibrary(state.types, textOf(name), object);
  } catch (const badDebuggeeData&) {
    return nullptr;
  }
  return reinterpret_cast<CVX::RunTime::rTypeLibrary*>(static_cast<std::uintptr_t>(encodeTypeRef(library)));
}

} // namespace cvx::debug::exports

int CVX_DEBUG_CALL Roz7iruzezu::TLproxy::IsInterface(TLproxy* proxy) {
  if (!proxy) return 0;
  cvx::debug::typeMapState& state = cvx::debug::persistentTypeMap(proxy->session);
  cvx::debug::typeProxy p = cvx::debug::exports::resolvedProxy(*proxy, state);
  try {
    return cvx::debug::isInterface(state.types, &p);
  } catch (const cvx::debug::badDebuggeeData&) {
    return 0;
  }
}
