// Argument library descriptors: for every argument of a functor, how generic code finds the
// argument's type library from the type library of the term: the term's own (self), one of its
// type arguments (argn), a fixed library, or a generic domain applied to other descriptors.
#include "cvxc/Normalize2/normalizePoly.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/TypeAnalysis/typeUnification.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eArrowTypes.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTreeMake.h"

#include <vector>

namespace cvx::compiler::normalizePoly {

namespace {

using K = eTypeExpression::Kind;

// Common exit for a type that has no descriptor. It does not return, so a caller may use it as the
// last statement of a branch that would otherwise have to produce a value.
[[noreturn]] void unknownTypeLibrary(const eTypeExpression* type) {
  messageMgr::internalErrorf(eTools::_getCursor_eTypeExpression(type), u"%s: Unknown typelib for type: '%s'",
                             u"normalizePoly::mk_argumentLibraryDescriptor",
                             eTools::_typeExpression2Message(type));
}

// The kind is tested before the cast because only a domain declaration carries an eDomainInfo. A
// null declaration ends in the same internal error, so callers may pass the result of a lookup
// that can find nothing.
eDomainInfo* domainInfoOf(const eMemberDeclaration* domain, const cursor& at) {
  if (!domain || !is<eMemberDeclaration::domain>(domain))
    messageMgr::internalError(at, u"Expecting a domain declaration");
  return static_cast<eDomainInfo*>(domain->info);
}

// Calls back into _mk_argumentLibraryDescriptor for each type, so nested applications give nested
// descriptors. The order of the types is kept. The functor is passed on unchanged, which lets an
// inner type still be recognised as the functor's own instance.
eList<eArgumentLibraryDescriptor> descriptorsOf(eScope* scope, const eFunctorInfo* functor,
                                                eList<eTypeExpression> types, const typeLibraryIndex& index) {
  std::vector<const eArgumentLibraryDescriptor*> out;
  for (const eTypeExpression* type : types)
    out.push_back(_mk_argumentLibraryDescriptor(scope, functor, type, index));
  return mkList<eArgumentLibraryDescriptor>(std::span<const eArgumentLibraryDescriptor* const>(out));
}

// Whether an argument of this type is of the very domain instance the functor builds.
bool isTermOwnInstance(const eFunctorInfo* functor, const eTypeExpression* application) {
  // With no functor, or one whose type is not normalized, the answer is false and the caller
  // builds the library from its parts.
  const eTypeExpression* normalized = functor ? functor->_tryGetNormalizedType() : nullptr;
  return normalized &&
         typeUnification::tryUnifyAndUndo(eTools::_getReturnType_arrowType(normalized), application);
}

// A predicate type has no type name of its own to look up, so its library is that of a domain
// standing for the arrow type: the one it was written with, or else one added to the scope here.
const eArgumentLibraryDescriptor* predicateDomainLibrary(eScope* scope, const eTypeExpression* arrowType) {
  const auto& arrow = as<eTypeExpression::arrowtype>(arrowType);
  const eMemberDeclaration* domain = arrow.info->originalPredicateDomainOpt();
  if (!domain) {
    eScopeSupport* support = scope->_scopeSupport();
    if (!support) unknownTypeLibrary(arrowType);
    // An added domain is normalized at once, before its info goes into a descriptor. This changes
    // the scope's members, so it must not happen while they are being enumerated.
    domain = support->_addImplicitPredicateDomain(arrowType);
    normalizeMemberDeclaration(domain);
  }
  return mkArgumentLibraryDescriptor::typelibrary(eTools::_getDomainInfo(domain));
}

// A class declaration lives for the run: a later source file that lists it again finds its
// functors' descriptors recorded already and adds none.
void set_argLibDescriptorForArguments(eScope* scope, eFunctorInfo* functor) {
  bool recorded = false;
  // The existence of one descriptor is enough, so the callback returns false to stop at the first.
  // A functor without arguments records none and passes this test each time, but the loop below
  // then adds nothing.
  functor->_getArgLibDescriptor_nd([&](std::uint32_t, const eArgumentLibraryDescriptor*) {
    recorded = true;
    return false;
  });
  if (recorded) return;
  const eTypeExpression* normalized = functor->_tryGetNormalizedType();
  if (!normalized || !is<eTypeExpression::arrowtype>(normalized))
    messageMgr::internalError(functor->_getCursor(), u"Functor type must be normalized here");
  eDomainInfo* domain = domainInfoOf(functor->_getDomain(), functor->_getCursor());
  // Translates a type variable into its library index in the functor's domain. The argn
  // descriptors are relative to this domain, so an index function of another domain must not be
  // used here.
  const typeLibraryIndex index = [domain](const eTypeVariable* variable) {
    return domain->_getTypeLibraryIndex(variable);
  };
  std::uint32_t number = 0;
  // Numbers start at 1 because the increment comes before the use: a functor with three arguments
  // records descriptors 1, 2 and 3.
  for (const eTypeExpression* type : eTools::_getArguments_arrowType(normalized))
    functor->addArgLibDescriptor(++number, _mk_argumentLibraryDescriptor(scope, functor, type, index));
}

} // namespace

// Works by recursion on the kind of the type: wrappers such as an argument name or a box are
// peeled off, and the first type with a library of its own decides. The functor may be null; then
// no application is taken as the term's own instance, and an arrow type is an internal error.
const eArgumentLibraryDescriptor* _mk_argumentLibraryDescriptor(eScope* scope, const eFunctorInfo* functor,
                                                                const eTypeExpression* type,
                                                                const typeLibraryIndex& index) {
  switch (static_cast<K>(type->kind)) {
  case K::formallynamedtype:
    return _mk_argumentLibraryDescriptor(scope, functor, as<eTypeExpression::formallynamedtype>(type).type,
                                         index);
  case K::boxtype:
    return _mk_argumentLibraryDescriptor(scope, functor, as<eTypeExpression::boxtype>(type).type, index);
  case K::typemetavariable:
    return _mk_argumentLibraryDescriptor(scope, functor,
                                         as<eTypeExpression::typemetavariable>(type).info->_getType(), index);
  case K::typevariable:
    return mkArgumentLibraryDescriptor::argn(index(as<eTypeExpression::typevariable>(type).variable));
  case K::typename_: {
    eDomainInfo* domain = eTools::_getDomainInfo_eTypeName(as<eTypeExpression::typename_>(type).name);
    // A synonym is followed to the type it stands for before a fixed library is chosen, so both
    // names lead to the same descriptor.
    if (const eTypeExpression* synonym = domain->_tryGetSynonymType())
      return _mk_argumentLibraryDescriptor(scope, functor, synonym, index);
    return mkArgumentLibraryDescriptor::typelibrary(domain);
  }
  case K::typeapplication: {
    // Must come before the general case. For a functor returning list{Elem}, an argument
    // list{Elem} gives self; without this test its library would be described as a new
    // construction from list and Elem.
    if (isTermOwnInstance(functor, type)) return mkArgumentLibraryDescriptor::self();
    const auto& application = as<eTypeExpression::typeapplication>(type);
    // For example, list{tree{Elem}}, when neither is the functor's own instance, gives
    // constructlib of list over constructlib of tree over argn with the index of Elem.
    return mkArgumentLibraryDescriptor::constructlib(
        eTools::_getDomainInfo_eTypeName(application.name),
        descriptorsOf(scope, functor, application.parameters, index));
  }
  case K::objecttype: {
    const auto& object = as<eTypeExpression::objecttype>(type);
    eInterfaceDefinition* interface = object.scope->_isInterfaceDefinition();
    if (!interface) messageMgr::internalError(object.scope->_getCursor(), u"Is not an interface");
    eDomainInfo* domain = domainInfoOf(interface->_tryGetInterfaceDomain(), object.scope->_getCursor());
    // Without type parameters there is nothing to construct, so the interface's domain gives a
    // fixed library. With parameters it is handled like a type application.
    if (object.parameters.empty()) return mkArgumentLibraryDescriptor::typelibrary(domain);
    return mkArgumentLibraryDescriptor::constructlib(domain,
                                                     descriptorsOf(scope, functor, object.parameters, index));
  }
  case K::arrowtype:
    // Tested first, so that a failing call adds no implicit domain to the scope.
    if (!functor) unknownTypeLibrary(type);
    return predicateDomainLibrary(scope, type);
  case K::typelibtype:
    return mkArgumentLibraryDescriptor::self();
  default:
    unknownTypeLibrary(type);
  }
}

void set_argLibDescriptorForArguments_scope(eScope* scope) {
  eScopeSupport* support = scope->_scopeSupport();
  if (!support) return;
  // The descriptors and the domains added for them are read with the scope's type descriptors
  // when the file's code is finished: they live where a class implementation's scope lives, and
  // those of a file's own declaration go with it.
  const holderRegionGuard withScope(scope);
  const fileHolderRegionGuard withFileScope(scope);
  // The functors are collected before any is described, because describing one with a predicate
  // argument can add a domain to the very scope being enumerated.
  std::vector<eFunctorInfo*> functors;
  support->_getMemberDeclaration_nd([&](const eMemberDeclaration* member) {
    if (is<eMemberDeclaration::functor>(member)) functors.push_back(static_cast<eFunctorInfo*>(member->info));
    return true;
  });
  for (eFunctorInfo* functor : functors) set_argLibDescriptorForArguments(scope, functor);
}

// A run over implementations handles only the class implementations; the other run handles class
// declarations and interfaces. In both, the scopes are listed first and described once the
// enumeration is over.
void set_argLibDescriptorForArguments_ClassesAndImplementations(eCompilationUnit& unit,
                                                                bool implementationsRun) {
  std::vector<eScope*> scopes;
  if (implementationsRun) {
    unit._getClassImplementation_nd([&](eClassImplementation* implementation) {
      scopes.push_back(implementation);
      return true;
    });
  } else {
    // Every declaration: a unit that does not implement a class still writes the descriptors of
    // the class's domains it uses.
    unit._getClassDeclaration_nd([&](eClassDeclaration* declaration) {
      // A declaration from the embedded scopes is taken only when this unit also implements it;
      // other declarations are always taken.
      if (!builtIn::embeddedScopesBuilder::isEmbeddedScope(declaration) ||
          unit._isClassImplementation_maybeDelayed(declaration))
        scopes.push_back(declaration);
      return true;
    });
    unit._getInterfaceDefinitionNew_nd([&](eInterfaceDefinition* interface) {
      scopes.push_back(interface);
      return true;
    });
  }
  for (eScope* scope : scopes) set_argLibDescriptorForArguments_scope(scope);
}

} // namespace cvx::compiler::normalizePoly
