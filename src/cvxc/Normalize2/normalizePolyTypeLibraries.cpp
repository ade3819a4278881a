// The term that yields the run-time type library of a type: a `typelib` term naming the domain
// with the libraries of its type arguments, or the parameter through which a clause or class
// received the library of one of its type variables.
#include "cvxc/Normalize2/normalizePoly.h"
#include "cvxc/Normalize2/normalizePolyClause.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/Scope/eScopeInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eScopeTools.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeClassification.h"
#include "cvxc/eTree/eTools/eTypeConstructors.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/eTree/eUndoSource.h"
#include "cvxc/eTree/typeSubstitution/typeSubstitution.h"

#include <vector>

namespace cvx::compiler {

namespace {

[[noreturn]] void unknownTypeLibrary(const cursor& at, const eTypeExpression* type) {
  messageMgr::internalErrorf(at, u"unknown typelib for type: %", eTools::_typeExpression2Message(type));
}

eTermInfo* libraryInfo(const cursor& at, const eTypeExpression* type) {
  const eTypeExpression* library = mkTypeExpression::typelibtype(type);
  return eTermInfo::_new(at, library, library);
}

// The domain's global type parameters, as type expressions, in their order.
eList<eTypeExpression> _getGlobalFormalList(eDomainInfo* domain) {
  std::vector<const eTypeExpression*> out;
  // Only named variables flagged as scope parameters are kept. The domain's own parameters are not
  // taken here; their types come with the type application.
  for (const eTypeVariable* variable : domain->_getTypeParameterList())
    if (is<eTypeVariable::name>(variable) && as<eTypeVariable::name>(variable).isScopeParameter)
      out.push_back(mkTypeExpression::typevariable(variable));
  return mkList<eTypeExpression>(std::span<const eTypeExpression* const>(out));
}

// Finds what the type parameters of the scope stand for at this use of the name: the arguments of
// the scope expression become a substitution, which is applied to the domain's scope parameters.
// For a scope parameter T, with integer given in the scope expression, the list [T] becomes
// [integer]. A name without a scope expression gives an empty list.
eList<eTypeExpression> _getGlobalTypeLibExpressions(const eTypeName* name) {
  if (!is<eScopeExprOpt::scope>(name->scope)) return {};
  const eScopeExpr* scope = as<eScopeExprOpt::scope>(name->scope).expr;
  typeSubstitution* substitution = scope->info->_getScope()->_getTypeSubstitution(scope->parameters);
  return substitution->_substitute_list(_getGlobalFormalList(name->info->domainInfo()));
}

} // namespace

eList<eTerm> normalizePoly_clause::_getTypeLib_list(const cursor& at, eList<eTypeExpression> types) {
  termList out;
  for (const eTypeExpression* type : types) out.push_back(_getTypeLibTerm(at, type));
  return mkList<eTerm>(std::span<const eTerm* const>(out.begin(), out.size()));
}

// Works by the kind of the type. Wrappers, synonyms and bound meta-variables are followed to the
// type behind them, a type variable is looked up, and the other supported kinds build a typelib
// term. A kind that is not handled ends in an internal error.
const eTerm* normalizePoly_clause::_getTypeLibTerm(const cursor& at, const eTypeExpression* type) {
  using K = eTypeExpression::Kind;
  switch (static_cast<K>(type->kind)) {
  case K::formallynamedtype:
    return _getTypeLibTerm(at, as<eTypeExpression::formallynamedtype>(type).type);
  case K::boxtype:
    return _getTypeLibTerm(at, as<eTypeExpression::boxtype>(type).type);
  case K::typevariable:
    return _getTypeVariableTerm(as<eTypeExpression::typevariable>(type).variable);
  case K::typename_: {
    const eTypeName* name = as<eTypeExpression::typename_>(type).name;
    eDomainInfo* domain = name->info->domainInfo();
    // The object type test comes first, so a domain whose type is an object type keeps a library
    // under its own name. For other domains a synonym is replaced by the type it names, so both
    // names lead to the same library.
    if (!is<eTypeExpression::objecttype>(domain->_getType()))
      if (const eTypeExpression* synonym = domain->_tryGetSynonymType()) return _getTypeLibTerm(at, synonym);
    return mkTerm::typelib(libraryInfo(at, type), name, {});
  }
  case K::typemetavariable: {
    eTypeMetaVariableInfo* meta = as<eTypeExpression::typemetavariable>(type).info;
    // A later request for a variable that the code below has bound is also answered here.
    if (const eTypeExpression* bound = meta->_tryGetType()) return _getTypeLibTerm(at, bound);
    // An open meta-variable stands for no particular type: it is bound for good to the domain of
    // the empty type library.
    eUndoSource kept;
    const eMemberDeclaration* empty = builtIn::embeddedScopesBuilder::_getBuiltinDomain_emptyTypeLib();
    // Binding it makes the type queries forget what they answered about it (or a type holding it).
    if (!meta->trySetType(kept, eTools::_mk_typeName(empty, at))) unknownTypeLibrary(at, type);
    return builtIn::embeddedScopesBuilder::_getBuiltinValue_emptyTypeLib(at);
  }
  case K::typeapplication: {
    const auto& application = as<eTypeExpression::typeapplication>(type);
    return _getTypeLib_typeApplication(at, application.name, application.parameters);
  }
  case K::arrowtype: {
    const auto& arrow = as<eTypeExpression::arrowtype>(type);
    const eMemberDeclaration* domain = arrow.info->originalPredicateDomainOpt();
    // A library term needs a domain to name. An arrow type without one gets an implicit domain
    // added to the scope support of the class, and as that declaration arises during normalisation
    // it is normalised on the spot. Without a scope support there is nowhere to add it, hence the
    // internal error.
    if (!domain) {
      eScopeSupport* support = classimplementation_->_scopeSupport();
      if (!support) unknownTypeLibrary(at, type);
      domain = support->_addImplicitPredicateDomain(type);
      normalizePoly::normalizeMemberDeclaration(domain);
    }
    eTypeNameInfo* info = eTypeNameInfo::_new(at);
    info->setDeclaration(domain);
    const eMemberName* name = eTools::_getMemberName(domain);
    return mkTerm::typelib(libraryInfo(at, type), mk_eTypeName(info, mkScopeExprOpt::noscope(), name->name),
                           {});
  }
  case K::objecttype: {
    const auto& object = as<eTypeExpression::objecttype>(type);
    return _getTypeLib_objectType(at, object.scope, object.parameters);
  }
  default:
    unknownTypeLibrary(at, type);
  }
}

// Puts the explicit type arguments first and those of the scope after them. With [string] given
// and a scope parameter standing for integer, the list is [string, integer]. The type in the info
// and the library arguments are both made from this list, so they agree in number and order.
const eTerm* normalizePoly_clause::_getTypeLib_typeApplication(const cursor& at, const eTypeName* name,
                                                               eList<eTypeExpression> types) {
  std::vector<const eTypeExpression*> all(types.begin(), types.end());
  for (const eTypeExpression* global : _getGlobalTypeLibExpressions(name)) all.push_back(global);
  const eList<eTypeExpression> list = mkList<eTypeExpression>(std::span<const eTypeExpression* const>(all));
  return mkTerm::typelib(libraryInfo(at, mkTypeExpression::typeapplication(name, list)), name,
                         _getTypeLib_list(at, list));
}

// The term is named after the interface domain of the scope, which therefore must exist and be a
// domain. The type arguments are used as given; unlike for a type application, none are added for
// a scope.
const eTerm* normalizePoly_clause::_getTypeLib_objectType(const cursor& at, eScope* scope,
                                                          eList<eTypeExpression> types) {
  const eMemberDeclaration* domain = eTools::_tryGetInterfaceDomain(scope);
  if (!domain)
    messageMgr::internalErrorf(at, u"%s: Cannot receive interface domain from scope '%s'",
                               u"normalizePoly_clause::getTypeLib_objectType",
                               eTools::_scope2NameArity(scope));
  if (!is<eMemberDeclaration::domain>(domain))
    messageMgr::internalError(at, u"Expecting domain(_, memberName(Name, OrgName), _)");
  const eList<eTerm> libraries = _getTypeLib_list(at, types);
  eTypeNameInfo* info = eTypeNameInfo::_new(at);
  info->setDeclaration(domain);
  return mkTerm::typelib(libraryInfo(at, mkTypeExpression::objecttype(scope, types)),
                         mk_eTypeName(info, mkScopeExprOpt::noscope(), domain->name->name), libraries);
}

// What is registered for the clause wins over what the class implementation keeps. A variable
// known to neither is an internal error, so callers need not test for null.
const eTerm* normalizePoly_clause::_getTypeVariableTerm(const eTypeVariable* variable) {
  if (const eTerm* registered = clauseinfo_._tryGetTermByTypeVar(variable)) return registered;
  if (const eTerm* kept = classimplementation_->_tryGetTypeLibraryTerm(variable)) return kept;
  messageMgr::internalError(eTools::_getCursor_eTypeVariable(variable), u"getTypeVariableTerm", u" ",
                            eTools::_typeVariable2Message(variable));
}

// Takes off at most one box and returns null for a null type or one that is no variable. Null does
// not mean that a library is lacking: a variable whose library is unknown still ends in the
// internal error of _getTypeVariableTerm.
const eTerm* normalizePoly_clause::_tryGetTypeVariableTermFromType(const eTypeExpression* type) {
  if (!type) return nullptr;
  if (is<eTypeExpression::boxtype>(type)) type = as<eTypeExpression::boxtype>(type).type;
  if (!is<eTypeExpression::typevariable>(type)) return nullptr;
  return _getTypeVariableTerm(as<eTypeExpression::typevariable>(type).variable);
}

// Appends the argument, with its library directly before it where one is needed. With ellipsis 0,
// an argument of type integer adds two terms, the integer library and the argument; with ellipsis
// 1 it adds the argument alone. An argument that is itself an ellipsis, or has an ellipsis type,
// is also added alone.
void normalizePoly_clause::_maybeAddEllipsisLibrary(std::int32_t ellipsis, const eTerm* argument,
                                                    termList& out) {
  const bool passedOn =
      is<eTerm::location>(argument) && is<eLocation::ellipsis>(as<eTerm::location>(argument).where);
  if (ellipsis <= 0 && !passedOn && !eTypeTools::is_EllipsisType(eTools::_getType(argument)))
    out.push_back(_getTypeLibTerm_term(argument));
  out.push_back(argument);
}

// The library is that of the term's context type, not of the type the term has by itself.
const eTerm* normalizePoly_clause::_getTypeLibTerm_term(const eTerm* term) {
  eFormulaInfo* info = eTools::_tryGetTermInfo(term);
  if (!info)
    messageMgr::internalError(eTools::_getCursor_eTerm(term), u"No term info on term: ",
                              eTools::_term2Message(term));
  return _getTypeLibTerm(info->_getCursor(), info->_getContextType());
}

} // namespace cvx::compiler
