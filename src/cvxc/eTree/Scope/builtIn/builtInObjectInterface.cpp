// The predefined entities beside the built-in members: the interface `object` (once per unit), the
// names of the built-in domains, the hidden empty type library (a domain of `_builtIn` and terms
// of it), inline domains $inline_N made on demand in the scope that needs them, and the named
// term through which a unification is compiled to a call of "unify$" or "must_unify$".
#include "cvxc/Support/decimalText.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/Scope/builtIn/builtInGroups.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eBaseInfo.h"
#include "cvxc/eTree/eInfoFields.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTreeMake.h"

#include <array>
#include <string>

namespace cvx::compiler::eTree::builtIn {
namespace {

using namespace construction;

// Returns the name unresolved. Both users set the declaration on its information record
// themselves, because the first of them needs the name before the domain exists.
const eTypeName* emptyTypeLibName(const cursor& at) {
  return mk_eTypeName(eTypeNameInfo::_new(at), mkScopeExprOpt::noscope(),
                      keyName(u"domEmptyTypeLib", u"_someType"));
}

} // namespace

eInterfaceDefinitionScope* embeddedScopesBuilder::_mk_ObjectInterfaceDefinition(const cursor& at) {
  // A new unit gets an interface of its own: the one an earlier unit (an earlier compilation in
  // the process, or a unit that was not recycled) was given already holds that unit's domain.
  builderState& s = state();
  const eScopeExpr* expr = mk_eScopeExpr(eScopeInfo::_new(at), {}, plainName(u"object"), {});
  // From here on _getObjectInterface answers the new unit's interface; a pointer taken earlier
  // still refers to the earlier unit's.
  s.objectScope = eInterfaceDefinitionScope::_new(expr, at);
  s.objectScope->support().markEmbedded();
  return s.objectScope;
}

// Needs an earlier call of _mk_ObjectInterfaceDefinition. Until then the field is null, and that
// is raised as an error here rather than handed on.
eInterfaceDefinitionScope* embeddedScopesBuilder::_getObjectInterface() {
  if (!state().objectScope) raiseFieldHasNoValue("objectscope", u"embeddedScopesBuilder");
  return state().objectScope;
}

// Making the interface does not give it a domain, so this can raise even when _getObjectInterface
// succeeds.
const eMemberDeclaration* embeddedScopesBuilder::_getObjectInterfaceDomain() {
  const eMemberDeclaration* domain = _getObjectInterface()->_tryGetInterfaceDomain();
  if (!domain) raiseFieldHasNoValue("interfacedomain", eInterfaceDefinitionScope::classNameText);
  return domain;
}

eSymbol embeddedScopesBuilder::_getPredefinedObjectInterfaceName() {
  static const eSymbol object = runtime::InsertSymbol(u"object");
  return object;
}

// Compares the name, not the pointer in the state, so the interface of an earlier unit still
// counts after a newer one has replaced it. A null scope gives false.
bool embeddedScopesBuilder::isPredefinedObjectInterface(eScope* scope) {
  return scope && scope->name() == _getPredefinedObjectInterfaceName();
}

bool embeddedScopesBuilder::isEmbeddedScopeOrPredefinedObjectInterface(eScope* scope) {
  return isEmbeddedScope(scope) || isPredefinedObjectInterface(scope);
}

// The texts are lower-case keys, so `compareResult` must arrive as the symbol of `compareresult`.
// Not every type name the built-in scope uses is listed: `unsignednative` and `integernative` give
// false.
bool embeddedScopesBuilder::isBuiltinDomainName(eSymbol name) {
  static const auto names = [] {
    constexpr std::u16string_view texts[] = {
        u"string",     u"string8", u"symbol", u"char",          u"integer", u"unsigned",        u"integer64",
        u"unsigned64", u"$byte",   u"real",   u"real32",        u"binary",  u"binarynonatomic", u"pointer",
        u"handle",     u"boolean", u"factdb", u"compareresult", u"any"};
    std::array<eSymbol, std::size(texts)> symbols{};
    for (std::size_t i = 0; i < symbols.size(); ++i) symbols[i] = runtime::InsertSymbol(texts[i]);
    return symbols;
  }();
  for (eSymbol s : names)
    if (s == name) return true;
  return false;
}

// Null until addEmptyTypeLib has run for the first time.
const eMemberDeclaration* embeddedScopesBuilder::_getBuiltinDomain_emptyTypeLib() {
  return state().emptyTypeLibDomain;
}

const eTerm* embeddedScopesBuilder::_getBuiltinValue_emptyTypeLib(const cursor& at) {
  const eTypeName* name = emptyTypeLibName(at);
  const eTypeExpression* type = mkTypeExpression::typelibtype(mkTypeExpression::typename_(name));
  // The type and the term share this one name record, so a single call resolves both. It needs the
  // domain in the state, hence an earlier addEmptyTypeLib.
  name->info->setDeclaration(state().emptyTypeLibDomain);
  return mkTerm::typelib(eTermInfo::_new(at, type, type), name, {});
}

// Size 12 gives `$inline_12`. The size is part of the name, which is what lets a later request for
// the same size find the existing domain.
eSymbol embeddedScopesBuilder::_mk_InlineDomainOrFunctorName(std::uint32_t size) {
  std::u16string text = u"$inline_";
  appendDecimal(text, size);
  return runtime::InsertSymbol(text);
}

const eMemberDeclaration*
embeddedScopesBuilder::_findOrCreate_inlineDomain(eScope* scope, std::optional<std::uint32_t> size) {
  // A missing size counts as 1, and size 1 is served by the one declaration kept in the facts,
  // whatever the scope. Any other size, say 8, is looked up as `$inline_8` and created when the
  // look-up does not give exactly one result.
  const std::uint32_t n = size.value_or(1);
  if (n == 1) return state().facts.inline_1_Declaration;
  const eSymbol name = _mk_InlineDomainOrFunctorName(n);
  if (eScopeSupport* support = scope->_scopeSupport()) {
    // Finding nothing is the normal case on the first request for a size, so the look-up is
    // silent. The arity 1 is the domain's single type parameter.
    const declarationList found = support->_lookUp(
        eScope::lookUpIdent{name, 1, eScope::lookUpKind::domain(), eScope::reportError::silent()});
    if (found.size() == 1) return found[0];
  }
  return groups::createInlineDomain(name, scope, n);
}

const eTerm* embeddedScopesBuilder::_mk_unifyPredicate(const eUnifyTermInfo& unification) {
  const cursor at = unification._getCursor();
  eNamedTermInfo* named = eNamedTermInfo::_new(at);
  const builtInDeclarations& facts = state().facts;
  // This flag picks the type, the declaration and the name. The three must come from the same
  // predicate, as nothing later in this method compares them.
  const bool must = unification.isMustUnify();
  const eTypeExpression* type = must ? facts.mustUnifyType : facts.unifyType;
  const eMemberDeclaration* declaration = must ? facts.mustUnifyDeclaration : facts.unifyDeclaration;
  const std::u16string_view name = must ? u"must_unify$" : u"unify$";
  const eTerm* term = mkTerm::namedterm(eTermInfo::_new(at, type, type), mkScopeExprOpt::noscope(),
                                        mk_eSelector(named, plainName(name)));
  // The name is bound here by hand instead of by look-up, so the selector's record gets the
  // declaration and the same type that the term already carries.
  named->setMemberDeclaration(declaration);
  named->setType(type);
  named->setContextType(type);
  return term;
}

namespace groups {

// The domain and its functor refer to each other: the functor's result type names the domain, and
// the domain's compound type lists the functor. The name is therefore made first, used unresolved
// in the functor, and given its declaration last.
void addEmptyTypeLib(eClassDeclarationScope* scope) {
  const cursor& at = embeddedScopesBuilder::thecursor();
  const eTypeName* name = emptyTypeLibName(at);
  const eTypeExpression* type = mkTypeExpression::typename_(name);
  const eMemberDeclaration* functorDeclaration = functor(scope, u"functorEmptyTypeLib", {}, type);
  const eTypeExpression* compound =
      mkTypeExpression::compoundtype(mkList<eMemberDeclaration>({functorDeclaration}), mkTerm::noterm());
  eDomainInfo* info = eDomainInfo::_new_compound(at, 0, u"_someType", scope, compound, 1);
  const eMemberDeclaration* declaration =
      mkMemberDeclaration::domain(info, memberName(u"domEmptyTypeLib", u"_someType"), {});
  state().emptyTypeLibDomain = declaration;
  scope->addDomain(declaration);
  // Closes the circle: the functor's result type holds this same name record and now leads to the
  // domain.
  name->info->setDeclaration(declaration);
}

// For size 8 this builds a domain `$inline_8` with one parameter A and one functor, also called
// `$inline_8`, that takes an A and returns the domain applied to A. The functor goes into the
// scope before the domain does.
const eMemberDeclaration* createInlineDomain(eSymbol name, eScope* scope, std::uint32_t size) {
  const cursor at = scope->_getCursor();
  const eText text = currentRegion().copyText(name);
  // One variable record serves the functor's argument, the domain type's argument and the domain's
  // parameter list, so that all three mean the same A.
  const eTypeVariable* a = mkTypeVariable::name(eTypeVariableInfo::_new(at), keyName(u"a", u"A"), false);
  const eTypeExpression* parameter = mkTypeExpression::typevariable(a);
  const eTypeName* typeName =
      mk_eTypeName(eTypeNameInfo::_new(at), mkScopeExprOpt::noscope(), eName{name, text});
  const eTypeExpression* domainType =
      mkTypeExpression::typeapplication(typeName, mkList<eTypeExpression>({parameter}));
  const eTypeExpression* arguments[] = {parameter};
  const eMemberDeclaration* functorDeclaration = functor(scope, text, arguments, domainType);
  functorDeclaration->info->browse_isOverloadedOrInternalName(true);
  const eTypeExpression* compound =
      mkTypeExpression::compoundtype(mkList<eMemberDeclaration>({functorDeclaration}), mkTerm::noterm());
  eDomainInfo* info = eDomainInfo::_new_inline(at, text, scope, compound, size);
  const eMemberDeclaration* declaration =
      mkMemberDeclaration::domain(info, mk_eMemberName(eName{name, text}), mkList<eTypeVariable>({a}));
  // Resolves the functor's result type, which was built on this name record before the declaration
  // existed.
  typeName->info->setDeclaration(declaration);
  scope->addDomain(declaration);
  // The domain's type must be a compound type of exactly one functor.
  const eTypeExpression* own = info->_getType();
  if (!is<eTypeExpression::compoundtype>(own) ||
      as<eTypeExpression::compoundtype>(own).functors.size() != 1 ||
      !is<eMemberDeclaration::functor>(as<eTypeExpression::compoundtype>(own).functors[0]))
    messageMgr::internalErrorf(at, u"%s::%s: Illegal type '%s' for inline domain '%s'",
                               u"embeddedScopesBuilder", u"createInlineDomain",
                               eTools::_typeExpression2Message(own), std::u16string(text));
  info->setUniqueType(own);
  // The cast relies on the check above, which established that the only entry is a functor
  // declaration. The link lets the functor lead back to its domain, which did not exist when the
  // functor was made.
  static_cast<eFunctorInfo*>(as<eTypeExpression::compoundtype>(own).functors[0]->info)
      ->setDomain(declaration);
  return declaration;
}

} // namespace groups
} // namespace cvx::compiler::eTree::builtIn
