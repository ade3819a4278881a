// Resolving proxies and instantiating argument types (see typeProxy.h).
#include "cvxdebug/core/typeProxy.h"

namespace cvx::debug {

// The proxy is marked before the lookup, so a failed attempt is remembered as well and later calls
// return the stored reference without trying again. The result is kept in p itself, which is why p
// is taken by a non-const reference.
typeRef resolve(typeMap& types, typeProxy& p) {
  if (p.resolved) return p.local;
  p.resolved = true;
  if (p.scope) {
    domainEntry* entry = types.findDomain(*p.scope, p.domain.value_or(u""), types.currentScopeNameMap(), 0);
    p.local = entry ? typeRef::of(entry->library) : typeRef{};
  } else {
    p.local = types.convertTypeLibraryRef(p.debuggeeReference);
  }
  return p.local;
}

localDescriptor* descriptorOf(const typeRef& reference) {
  return reference.isLibrary() && reference.library ? reference.library->descriptor : nullptr;
}

localTypeLibrary* libraryOf(typeMap& types, typeProxy& p) {
  typeRef r = resolve(types, p);
  return r.isLibrary() ? r.library : nullptr;
}

std::uint32_t kindOf(typeMap& types, typeProxy& p) {
  localDescriptor* d = descriptorOf(resolve(types, p));
  return d ? d->kind : pointerType;
}

// Word 3 counts type arguments only for these three kinds, so the kind must be tested before the
// word is read.
bool isGenericInstance(typeMap& types, typeProxy& p) {
  localDescriptor* d = descriptorOf(resolve(types, p));
  return d && (d->kind == compoundType || d->kind == functorlessType || d->kind == alignedFunctorlessType) &&
         d->word(3) != 0;
}

typeRef instantiateTypeRef(typeMap& types, localTypeLibrary* context, const typeRef& r) {
  switch (r.how) {
  case typeRef::form::none:
  case typeRef::form::library:
    return r;
  case typeRef::form::pair:
  case typeRef::form::instance: {
    std::vector<typeRef> arguments;
    // Arguments are instantiated recursively, because a place-holder can sit deep inside nested
    // instances. The result is a new library; the record's own one stays unchanged for use in
    // other contexts.
    for (const typeRef& argument : r.library->arguments)
      arguments.push_back(instantiateTypeRef(types, context, argument));
    return typeRef::of(types.newLibrary(r.library->descriptor, std::move(arguments)));
  }
  case typeRef::form::enclosing:
    return typeRef::of(context);
  case typeRef::form::argument:
    // With two context arguments, place-holder 1 gives the second one and place-holder 2 gives an
    // unknown type.
    if (!context || r.argument >= context->arguments.size()) return {};
    return context->arguments[r.argument];
  }
  return {};
}

} // namespace cvx::debug
