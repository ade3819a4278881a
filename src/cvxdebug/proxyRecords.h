// Types as they cross the boundary: local type references as 32-bit words (a library's address
// with the tag of its form, or the tag-3 values), and type proxies as the 36-byte TLproxy records
// the environment keeps between calls.
#pragma once

#include "cvxdebug/core/typeProxy.h"
#include "cvxdebug/debugExports.h"
#include "cvxdebug/libraryState.h"

namespace cvx::debug {

std::uint32_t encodeTypeRef(const typeRef& reference);
// An unknown type when the word names no library of this map.
typeRef decodeTypeRef(const typeMap& types, std::uint32_t word);

// A new record on the collected heap; its local reference belongs to the given map.
Roz7iruzezu::TLproxy* exportProxy(const typeProxy& p, typeMapState& state,
                                  ide::debug::debugSession_interface* session);
// The proxy a record holds; a local reference of another map (one terminated since) is dropped,
// so that the proxy resolves again from its debuggee reference or its names.
typeProxy importProxy(const Roz7iruzezu::TLproxy& record, const typeMapState& state);

} // namespace cvx::debug
