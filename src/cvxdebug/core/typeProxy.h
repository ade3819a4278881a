// A value's type as the debugger carries it: by a debuggee type-library reference (converted on
// first use), by a local type reference, or by scope and domain names; and the instantiation of a
// functor's argument types inside a generic instance.
#pragma once

#include "cvxdebug/core/typeMap.h"

#include <optional>

namespace cvx::debug {

struct typeProxy {
  std::uint32_t debuggeeReference = 0;
  typeRef local;
  bool resolved = false;
  std::optional<std::u16string> scope, domain;               // resolve by names when set
  std::optional<std::u16string> displayScope, displayDomain; // shown by the type text when set
  bool inlineBlock = false; // the value's block lies at the given address itself
  bool inRegister = false;  // the given word is the value itself

  static typeProxy fromLocal(typeRef reference, bool inlineBlock = false) {
    typeProxy p;
    p.local = reference;
    p.resolved = true;
    p.inlineBlock = inlineBlock;
    return p;
  }
  static typeProxy fromDebuggee(std::uint32_t reference) {
    typeProxy p;
    p.debuggeeReference = reference;
    return p;
  }
  static typeProxy byNames(std::u16string scope, std::u16string domain) {
    typeProxy p;
    p.scope = p.displayScope = std::move(scope);
    p.domain = p.displayDomain = std::move(domain);
    return p;
  }
};

// Resolves p once (by names with the current scope-name map, else by converting its debuggee
// reference) and returns its local type reference; none when it does not resolve.
typeRef resolve(typeMap& types, typeProxy& p);
// The descriptor of a local reference: null for an unknown type or a place-holder.
localDescriptor* descriptorOf(const typeRef& reference);
// The library a proxy's arguments are instantiated in (null when it has none).
localTypeLibrary* libraryOf(typeMap& types, typeProxy& p);
// The kind of p's type; pointerType when p does not resolve or has no descriptor.
std::uint32_t kindOf(typeMap& types, typeProxy& p);
bool isGenericInstance(typeMap& types, typeProxy& p);

// A reference taken from a record, made concrete in the context library: the enclosing library
// and its type arguments replaced, pairs and instances copied with their arguments instantiated.
// A place-holder that the context cannot fill is an unknown type.
typeRef instantiateTypeRef(typeMap& types, localTypeLibrary* context, const typeRef& reference);

} // namespace cvx::debug
