// Linking the types of member declarations: every type name is bound to its domain (with the
// substitution its qualifier implies), every scope reference inside a type to its scope, and the
// current scope's dependencies on the scopes that declare them are recorded. The domains of a run
// are linked before its other members, ordinary domains before predicate domains.
#include "cvxc/Semantics/clauseTermLinker.h"
#include "cvxc/Semantics/memberSemantics.h"
#include "cvxc/Semantics/scopeLinker.h"
#include "cvxc/Semantics/subAndSynonymChecker.h"
#include "cvxc/Semantics/typeWalk.h"
#include "cvxc/Semantics/unitScopes.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTools/eEquality.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTools/eScopeTools.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/eTree/typeSubstitution/typeSubstitution.h"

namespace cvx::compiler::scopeLinker {

using namespace eTree;
using attributeKind = attribute::attributeKind;

namespace {

ignoredAttributes ignoredForMember(const eMemberInfo* member) {
  if (member->isRetired()) return {attributeKind::ak_deprecated, attributeKind::ak_retired};
  if (member->isDeprecated()) return {attributeKind::ak_deprecated};
  return {};
}

ignoredAttributes ignoredForFunctor(const eMemberInfo* info) {
  const auto* functor = info->asFunctorInfo();
  if (!functor || functor->_tryGet_FactInfo()) return {};
  if (const eMemberDeclaration* domain = functor->_tryGetDomain()) return ignoredForMember(domain->info);
  return {};
}

void link_eTypeExpression_list(phase4Context& context, eList<eTypeExpression> types, bool mandatoryArguments,
                               const ignoredAttributes& ignored) {
  for (const eTypeExpression* type : types) link_eTypeExpression(context, type, mandatoryArguments, ignored);
}

bool hasErrorFlag(eScope* scope) {
  return scope->_scopeSite() && scope->_scopeSite()->_scopeErrorFlag();
}

// A qualifier names the current scope: by name, arity and namespace, or, written without a
// namespace, by name with exactly the current scope's own parameters as arguments.
bool isEqualToCurrentScopeName(const phase4Context& context, const eScopeExpr* expr) {
  eScope* current = context.currentScope;
  if (eTools::isEqual_byNameAndArity_eScopeExpr_eScope(expr, current)) return true;
  if (!expr->namespacePath.empty() || expr->name.symbol != current->name()) return false;
  std::vector<const eTypeExpression*> own;
  for (const eTypeVariable* parameter : current->parameterList())
    own.push_back(mkTypeExpression::typevariable(parameter));
  return eTypeTools::isEqual_eTypeExpression_list(
      expr->parameters, mkList<eTypeExpression>(std::span<const eTypeExpression* const>(own)));
}

declSubstList trylink_eTypeName(phase4Context& context, const eScope::lookUpIdent& ident,
                                const eTypeName* name, bool mandatoryArguments) {
  if (!context.currentScope || !context.currentScope->_scopeSupport()) return {};
  eScopeSupport& current = *context.currentScope->_scopeSupport();
  if (!is<eScopeExprOpt::scope>(name->scope)) return current._lookUpDS(typeSubstitution::null(), ident);
  const eScopeExpr* qualifier = as<eScopeExprOpt::scope>(name->scope).expr;
  if (isEqualToCurrentScopeName(context, qualifier))
    return current._lookUpDS_qualified(typeSubstitution::null(), ident);
  link_eScopeExpr_toClassOrInterface(context, qualifier, nullptr, mandatoryArguments);
  eScope* scope = qualifier->info->_tryGetScope();
  if (!scope || !scope->_scopeSupport()) return {};
  typeSubstitution* substitution =
      hasErrorFlag(scope) ? typeSubstitution::null() : scope->_getTypeSubstitution(qualifier->parameters);
  return scope->_scopeSupport()->_lookUpDS_qualified(substitution, ident);
}

// Notes on the member what the top of the type its attributes are calculated on and its
// declaration checked on asks of the later passes, read while the linker has the type at hand:
// whether it carries argument attributes, and whether it is an arrow with an ellipsis or a foreign
// calling convention.
void noteTopOfType(eMemberInfo* member) {
  const eTypeExpression* type = member->_getMayBeNormalizedType();
  const auto* arrowType =
      type && is<eTypeExpression::arrowtype>(type) ? &as<eTypeExpression::arrowtype>(type) : nullptr;
  const eArrowTypeInfo* arrow = arrowType ? arrowType->info : nullptr;
  member->typeHoldsNoArgumentAttribute(!arrow || arrow->argumentAttributeList().empty());
  bool plain = !arrowType;
  if (arrow && !is<eEllipsisType::ellipsis>(arrowType->ellipsis)) {
    const std::optional<eCallingConvention> convention = arrow->_tryGetCallingConvention();
    plain = !convention || *convention == eCallingConvention::cc_ravave ||
            *convention == eCallingConvention::cc_nocall;
  }
  member->typeIsPlainForDeclarationChecks(plain);
}

void link_eMemberInfo(phase4Context& context, eMemberInfo* member, const ignoredAttributes& extra) {
  ignoredAttributes ignored = ignoredForMember(member);
  ignored.insert(ignored.end(), extra.begin(), extra.end());
  const eTypeExpression* type = member->_getType();
  const bool noVariable = link_eTypeExpression(context, type, true, ignored);
  // Linking may give the member a new type (which forgets the note).
  if (member->_getType() == type) member->typeHoldsNoVariable(noVariable);
  noteTopOfType(member);
}

void link_eTypeNameOpt(phase4Context& context, const eTypeName* name, const ignoredAttributes& ignored) {
  if (name) link_eTypeName(context, name, 0, true, ignored);
}

const eTerm* link_term(phase4Context& context, const eTerm* term) {
  return link_declarationTerm(context, term);
}

const eRange* link_eRange(phase4Context& context, const eRange* range) {
  return mk_eRange(link_term(context, range->lower), link_term(context, range->upper));
}

// The whole type of a domain may also be an integral, real or compound type; the linked type.
// `noVariable` tells whether it holds no type variable and no qualified type name (a numeric type
// holds none; a compound type none when the types of its functors, as linked, hold none).
const eTypeExpression* link_eTypeExpression_inDomain(phase4Context& context, const eTypeExpression* type,
                                                     const ignoredAttributes& ignored, bool& noVariable) {
  noVariable = true;
  if (is<eTypeExpression::integraltype>(type)) {
    const auto& integral = as<eTypeExpression::integraltype>(type);
    link_eTypeNameOpt(context, integral.base, ignored);
    return mkTypeExpression::integraltype(integral.info, integral.base, link_eRange(context, integral.range),
                                          link_term(context, integral.sizeInBits));
  }
  if (is<eTypeExpression::floattype>(type)) {
    const auto& real = as<eTypeExpression::floattype>(type);
    link_eTypeNameOpt(context, real.base, ignored);
    return mkTypeExpression::floattype(real.info, real.base, link_eRange(context, real.range),
                                       link_term(context, real.digits));
  }
  if (is<eTypeExpression::compoundtype>(type)) {
    const auto& compound = as<eTypeExpression::compoundtype>(type);
    for (const eMemberDeclaration* functor : compound.functors) {
      link_eMemberDeclaration(context, functor);
      // Functor types are normalised only after this phase.
      noVariable =
          noVariable && functor->info->typeHoldsNoVariable() && !functor->info->_tryGetNormalizedType();
    }
    const eTerm* alignment = link_term(context, compound.alignment);
    return alignment == compound.alignment ? type
                                           : mkTypeExpression::compoundtype(compound.functors, alignment);
  }
  noVariable = link_eTypeExpression(context, type, true, ignored);
  return type;
}

void link_eMemberDeclaration1(phase4Context& context, const eMemberDeclaration* member) {
  if (is<eMemberDeclaration::domain>(member)) {
    bool noVariable = false;
    member->info->setType(link_eTypeExpression_inDomain(context, member->info->_getType(),
                                                        ignoredForMember(member->info), noVariable));
    member->info->typeHoldsNoVariable(noVariable);
    noteTopOfType(member->info);
  } else if (is<eMemberDeclaration::functor>(member))
    link_eMemberInfo(context, member->info, ignoredForFunctor(member->info));
  else
    link_eMemberInfo(context, member->info, {});
  if (is<eMemberDeclaration::constant>(member)) {
    auto* constant = static_cast<eConstantInfo*>(member->info);
    if (const eTerm* value = constant->_tryGetValueTerm()) constant->setValueTerm(link_term(context, value));
  } else if (is<eMemberDeclaration::predicate>(member)) {
    if (const auto* predicate = member->info->asPredicateInfo()) link_PredicateLinkName(context, *predicate);
  } else if (is<eMemberDeclaration::constructor>(member)) {
    link_term(context, as<eMemberDeclaration::constructor>(member).linkName);
  }
}

bool isPredicateDomain(const eMemberDeclaration* member) {
  return is<eTypeExpression::arrowtype>(member->info->_getType());
}

template <class Visit> void forEachScope(phase4Context& context, bool implementationsRun, Visit visit) {
  const std::vector<eScope*> scopes = passScopes(context.unit, implementationsRun);
  for (eScope* scope : scopes) {
    if (!scope->_scopeSupport()) continue;
    currentScopeGuard current(context, scope);
    visit(scope);
  }
}

} // namespace

void link_eScopeExprOpt_toClassOrInterface(phase4Context& context, const eScopeExprOpt* qualifier,
                                           bool mandatoryArguments) {
  if (!is<eScopeExprOpt::scope>(qualifier)) return;
  const eScopeExpr* expr = as<eScopeExprOpt::scope>(qualifier).expr;
  link_eScopeExpr_toClassOrInterface(context, expr, nullptr, mandatoryArguments);
  if (!expr->info->_tryGetScope()) expr->info->setScope(_getVeryWellClass(expr));
}

const eTerm* link_declarationTerm(phase4Context& context, const eTerm* term) {
  if (!term) return term;
  // Without a current scope (a directive) only a qualified name can be found, from the root.
  if (!context.currentScope && !is<eTerm::namedterm>(term)) return term;
  // What the linker makes in place of the term's parts goes with the term.
  const fileHolderRegionGuard withTerm(term);
  clauseTermLinker linker(context);
  return linker.linkDeclarationTerm(context.currentScope, term);
}

const eMemberDeclaration* _getVeryWellDomain(phase4Context& context) {
  if (context.veryWellDomain) return context.veryWellDomain;
  eClassDeclaration* builtIn = context.unit ? context.unit->_tryGetBuiltinClassDeclaration() : nullptr;
  eScope* from = context.currentScope ? context.currentScope : builtIn;
  if (from && from->_scopeSupport()) {
    const eScope::lookUpIdent ident{runtime::InsertSymbol(u"unsigned"), 0, eScope::lookUpKind::domain(),
                                    eScope::reportError::silent()};
    const declarationList found = from->_scopeSupport()->_lookUp(ident);
    if (found.size() == 1) return context.veryWellDomain = found[0];
  }
  messageMgr::internalError(from ? from->_getCursor() : basicTypes::_createPredefinedCursor(),
                            u"scopeLinker::getVeryWellDomain: Unsigned not found");
}

namespace {

// The object type a declaration of a global class stands for (binding a name to it links the
// type's parameters and makes the scope depend on the object's scope), or null.
const eTypeExpression::objecttype* globalClassObjectType(const eMemberInfo* info) {
  eScope* own = info->getOwnScope();
  const eTypeExpression* type = info->_getType();
  if (!own || !is<eTypeExpression::objecttype>(type) ||
      !builtIn::embeddedScopesBuilder::isGlobalClassDeclaration(own))
    return nullptr;
  return &as<eTypeExpression::objecttype>(type);
}

void setDeclaration(const eTypeName* name, const declSubstEntry& found, const ignoredAttributes& ignored) {
  name->info->setDeclaration_withAttributeCheck(found.declaration, ignored);
  name->info->setTypeSubstitution(found.substitution);
}

// Whether the declaration found is one of the built-in scope's own, found without a substitution.
bool isBuiltInMember(const phase4Context& context, const declSubstEntry& found) {
  const eScope* builtIn = context.unit ? context.unit->_tryGetBuiltinClassDeclaration() : nullptr;
  return builtIn && found.declaration->info->getOwnScope() == builtIn &&
         found.substitution == typeSubstitution::null();
}

// Binds the name to the declaration found for it and records the current scope's dependency on
// the scope that declares it.
void bindTypeName(phase4Context& context, const eTypeName* name, const declSubstEntry& found,
                  const basicTypes::cursor& at, bool mandatoryArguments, const ignoredAttributes& ignored) {
  setDeclaration(name, found, ignored);
  if (!context.currentScope) return;
  const eMemberInfo* info = found.declaration->info;
  eScope* target = info->getOwnScope();
  if (const eTypeExpression::objecttype* object = globalClassObjectType(info)) {
    link_eTypeExpression_list(context, object->parameters, mandatoryArguments, ignored);
    target = object->scope;
  }
  if (target) eTools::addScopeDependency_eScope(context.currentScope, at, target);
}

} // namespace

void link_eTypeName(phase4Context& context, const eTypeName* name, std::uint32_t arity,
                    bool mandatoryArguments, const ignoredAttributes& ignored) {
  // A type shared by several declarations (one per flow pattern) is linked, and reported, once.
  if (name->info->isDeclared()) return;
  const bool plain = !is<eScopeExprOpt::scope>(name->scope);
  if (plain && context.currentScope) {
    if (const typeNameAnswers::binding* known =
            context.typeNames.find(context.currentScope, name->name.symbol, arity)) {
      // The scope's dependencies are never taken back: the one recorded at the first binding stands.
      if (known->onlyDependencyRecorded)
        setDeclaration(name, known->bound, ignored);
      else
        bindTypeName(context, name, known->bound, name->info->_getCursor(), mandatoryArguments, ignored);
      return;
    }
    // A name only the built-in scope declares, bound in another scope before: the look-up would
    // find the same here.
    if (context.currentScope->_scopeSupport()) {
      if (const typeNameAnswers::binding* everywhere =
              context.typeNames.findInEveryScope(name->name.symbol, arity)) {
        const typeNameAnswers::binding bound = *everywhere;
        context.typeNames.keep(context.currentScope, name->name.symbol, arity, bound);
        bindTypeName(context, name, bound.bound, name->info->_getCursor(), mandatoryArguments, ignored);
        return;
      }
    }
  }
  link_eScopeExprOpt_toClassOrInterface(context, name->scope, mandatoryArguments);
  // The name as written, for a report: a plain name is its own text, only a qualified one is composed.
  std::u16string qualifiedText;
  std::u16string_view written = name->name.text;
  if (!plain) written = qualifiedText = eTools::_typeName2Message(name);
  const basicTypes::cursor at = name->info->_getCursor();
  const eScope::lookUpIdent ident{name->name.symbol, arity, eScope::lookUpKind::domain(),
                                  context.beSilent ? eScope::reportError::silent()
                                                   : eScope::reportError::reporterror(at, written)};
  const declSubstList found = trylink_eTypeName(context, ident, name, mandatoryArguments);
  if (found.size() != 1) {
    name->info->setDeclaration_withAttributeCheck(_getVeryWellDomain(context), ignored);
    return;
  }
  // One declaration found: the look-up reported nothing, silent or not.
  if (plain && context.currentScope) {
    const typeNameAnswers::binding bound{found[0], !globalClassObjectType(found[0].declaration->info)};
    context.typeNames.keep(context.currentScope, name->name.symbol, arity, bound);
    if (isBuiltInMember(context, found[0]))
      context.typeNames.keepForEveryScope(name->name.symbol, arity, bound);
  }
  bindTypeName(context, name, found[0], at, mandatoryArguments, ignored);
}

bool link_eTypeExpression(phase4Context& context, const eTypeExpression* type, bool mandatoryArguments,
                          const ignoredAttributes& ignored) {
  // The flows and argument attributes of an arrow type need its argument types linked first.
  smallVector<const eTypeExpression::arrowtype*> arrows;
  bool noVariable = true;
  typeWalk().run(eList<eTypeExpression>{&type, 1}, [&](const eTypeExpression* next, typeWalk&) {
    if (is<eTypeExpression::arrowtype>(next)) {
      arrows.push_back(&as<eTypeExpression::arrowtype>(next));
    } else if (is<eTypeExpression::typename_>(next)) {
      const eTypeName* name = as<eTypeExpression::typename_>(next).name;
      if (is<eScopeExprOpt::scope>(name->scope)) noVariable = false;
      link_eTypeName(context, name, 0, mandatoryArguments, ignored);
    } else if (is<eTypeExpression::typevariable>(next)) {
      noVariable = false;
    } else if (is<eTypeExpression::typeapplication>(next)) {
      const auto& application = as<eTypeExpression::typeapplication>(next);
      link_eTypeName(context, application.name, application.parameters.size(), mandatoryArguments, ignored);
    } else if (is<eTypeExpression::objecttype>(next)) {
      addCurrentScopeDependency_Scope(context, as<eTypeExpression::objecttype>(next).scope,
                                      basicTypes::_createPredefinedCursor());
    } else if (is<eTypeExpression::integraltype>(next) || is<eTypeExpression::floattype>(next) ||
               is<eTypeExpression::compoundtype>(next)) {
      // Numeric and compound types stand only as the whole type of a domain.
      messageMgr::internalError(eTools::_getCursor_eTypeExpression(next),
                                eTools::_typeExpression2Message(next));
    }
  });
  for (const eTypeExpression::arrowtype* arrow : arrows) {
    link_eFlowPattern(arrow->arguments->_getListOrEmpty(), arrow->flowPattern);
    for (const argumentAttribute* attribute : arrow->info->argumentAttributeList())
      link_term(context, attribute->_tryGetTerm_toLink());
  }
  return noVariable;
}

void link_eMemberDeclaration(phase4Context& context, const eMemberDeclaration* member) {
  const auto* predicate =
      is<eMemberDeclaration::predicate>(member) ? member->info->asPredicateInfo() : nullptr;
  const auto* domain = is<eMemberDeclaration::domain>(member) ? member->info->asDomainInfo() : nullptr;
  context.beSilent = (predicate && predicate->isWrapConstructor()) || (domain && domain->isFactDB());
  link_eMemberDeclaration1(context, member);
  context.beSilent = false;
}

void link_eMemberDeclaration_withCurrentScope(phase4Context& context, const eMemberDeclaration* member,
                                              eScope* scope) {
  eScope* previous = context.currentScope;
  context.currentScope = scope;
  link_eMemberDeclaration(context, member);
  context.currentScope = previous;
}

bool link_Domains(phase4Context& context, bool implementationsRun) {
  // The domains of each kind, scope by scope, gathered in one walk of each scope's domains (the
  // ordinary ones linked right after it): linking a domain keeps it of its kind (a predicate domain
  // has an arrow type, the others none) and declares none, and neither does resolving synonyms, so
  // the predicate domains are those a walk after the ordinary domains would find, and the synonyms
  // are resolved over the same lists.
  using domainsOfScopes = std::vector<std::pair<eScope*, std::vector<const eMemberDeclaration*>>>;
  domainsOfScopes ordinary, predicateDomains;
  forEachScope(context, implementationsRun, [&](eScope* scope) {
    std::vector<const eMemberDeclaration*> domains[2];
    scope->_scopeSupport()->_getDomain_nd([&](const eMemberDeclaration* domain) {
      domains[isPredicateDomain(domain)].push_back(domain);
      return true;
    });
    for (const eMemberDeclaration* domain : domains[0]) link_eMemberDeclaration(context, domain);
    ordinary.emplace_back(scope, std::move(domains[0]));
    predicateDomains.emplace_back(scope, std::move(domains[1]));
  });
  const auto resolveSynonyms = [&](const domainsOfScopes& kind) {
    const std::uint32_t errors = messageMgr::_getErrorCount();
    for (const auto& [scope, domains] : kind) {
      const currentScopeGuard current(context, scope);
      for (const eMemberDeclaration* domain : domains) subAndSynonymChecker::resolveSubAndSynonyms(domain);
    }
    return messageMgr::_getErrorCount() == errors;
  };
  bool clean = resolveSynonyms(ordinary);
  for (const auto& [scope, domains] : predicateDomains) {
    const currentScopeGuard current(context, scope);
    for (const eMemberDeclaration* domain : domains) link_eMemberDeclaration(context, domain);
  }
  clean = resolveSynonyms(predicateDomains) && clean;
  return clean;
}

void link_MembersExceptFactsAndDomains(phase4Context& context, bool implementationsRun) {
  forEachScope(context, implementationsRun, [&](eScope* scope) {
    eScopeSupport& support = *scope->_scopeSupport();
    // Each member linked in a monitor gets its entry mode checked.
    const bool monitor = scope->isMonitor();
    const auto linkMember = [&](const eMemberDeclaration* member) {
      link_eMemberDeclaration(context, member);
      if (monitor) installedMemberSemantics().initialMonitorEntryCheck(member);
    };
    for (const eMemberDeclaration* member :
         collected<const eMemberDeclaration*>([&](auto visit) { support._getDelayed_nd(visit); }))
      if (is<eMemberDeclaration::predicate>(member)) linkMember(member);
    support.addDelayedPredicates();
    for (const eMemberDeclaration* member :
         collected<const eMemberDeclaration*>([&](auto visit) { support._getNonDomain_nd(visit); })) {
      const bool linked =
          is<eMemberDeclaration::constant>(member) || is<eMemberDeclaration::constructor>(member) ||
          is<eMemberDeclaration::reservedterm>(member) || is<eMemberDeclaration::property>(member) ||
          (is<eMemberDeclaration::predicate>(member) && !member->info->isDelayed());
      if (linked) linkMember(member);
    }
  });
}

void link_FactAndFactVariables(phase4Context& context) {
  const std::vector<eClassImplementation*> implementations = classImplementations(context.unit);
  for (eClassImplementation* implementation : implementations) {
    currentScopeGuard current(context, implementation);
    eScopeSupport& support = *implementation->_scopeSupport();
    for (const eMemberDeclaration* member :
         collected<const eMemberDeclaration*>([&](auto visit) { support._getDelayed_nd(visit); }))
      if (is<eMemberDeclaration::factvariable>(member)) link_eMemberDeclaration(context, member);
    support.addDelayedFacts();
    for (const eMemberDeclaration* member :
         collected<const eMemberDeclaration*>([&](auto visit) { support._getNonDomain_nd(visit); }))
      if ((is<eMemberDeclaration::fact>(member) || is<eMemberDeclaration::factvariable>(member)) &&
          !member->info->isDelayed())
        link_eMemberDeclaration(context, member);
  }
}

} // namespace cvx::compiler::scopeLinker
