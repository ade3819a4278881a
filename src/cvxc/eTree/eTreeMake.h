// The factories of the semantic-tree nodes: one per alternative (in a namespace per type, e.g.
// mkTerm::andterm, mkLocation::variablename) and one per record (mk_eClause, ...). Nodes go to the
// current region; alternatives without fields are one shared constant each.
#pragma once

#include "cvxc/eTree/TypeInfo/metaVariableNames.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eTreeScopes.h"
#include "cvxc/eTree/eTreeTerms.h"
#include "cvxc/eTree/eTreeTypes.h"

#include <initializer_list>
#include <span>

namespace cvx::compiler::eTree {

template <class T> T* allocNode() {
  T* n = currentRegion().make<T>();
  n->ntype = T::nodeTypeTag;
  if constexpr (requires { T::tag; })
    n->kind = static_cast<std::uint8_t>(T::tag);
  else
    n->kind = 0;
  return n;
}

// The one node of a field-less alternative; it lives outside the regions.
template <class T> const T* sharedNode() {
  static const T node = [] {
    T n{};
    n.ntype = T::nodeTypeTag;
    n.kind = static_cast<std::uint8_t>(T::tag);
    return n;
  }();
  return &node;
}

// A list in the current region.
template <class T> eList<T> mkList(std::span<const T* const> items) {
  eList<T> list;
  if (items.empty()) return list;
  auto** copy =
      static_cast<const T**>(currentRegion().allocate(items.size() * sizeof(const T*), alignof(const T*)));
  for (std::size_t i = 0; i < items.size(); ++i) copy[i] = items[i];
  list.items = copy;
  list.count = static_cast<std::uint32_t>(items.size());
  return list;
}
template <class T> eList<T> mkList(std::initializer_list<const T*> items) {
  return mkList<T>(std::span<const T* const>(items.begin(), items.size()));
}

// A name whose text is copied into the current region; its symbol is interned.
eName mkName(std::u16string_view text);

namespace mkClassKind {
inline const classKind* moduleclass() {
  return sharedNode<classKind::moduleclass>();
}
inline const classKind* objectclass(eInterfaceDefinition* construction) {
  auto* n = allocNode<classKind::objectclass>();
  n->construction = construction;
  return n;
}
} // namespace mkClassKind

namespace mkScopeExprOpt {
inline const eScopeExprOpt* noscope() {
  return sharedNode<eScopeExprOpt::noscope>();
}
inline const eScopeExprOpt* scope(const eScopeExpr* expr) {
  auto* n = allocNode<eScopeExprOpt::scope>();
  n->expr = expr;
  return n;
}
} // namespace mkScopeExprOpt

namespace mkPredicatesOrPropertiesFrom {
inline const ePredicatesOrPropertiesFrom* predicatesfrom(const eScopeExpr* scope,
                                                         eList<ePredicateResolution> resolutions) {
  auto* n = allocNode<ePredicatesOrPropertiesFrom::predicatesfrom>();
  n->scope = scope;
  n->resolutions = resolutions;
  return n;
}
inline const ePredicatesOrPropertiesFrom* propertiesfrom(const eScopeExpr* scope,
                                                         eList<ePredicateResolution> resolutions) {
  auto* n = allocNode<ePredicatesOrPropertiesFrom::propertiesfrom>();
  n->scope = scope;
  n->resolutions = resolutions;
  return n;
}
} // namespace mkPredicatesOrPropertiesFrom

namespace mkPredicateResolutionProperties {
inline const ePredicateResolutionProperties* nopredicateresolutionproperties() {
  return sharedNode<ePredicateResolutionProperties::nopredicateresolutionproperties>();
}
inline const ePredicateResolutionProperties*
predicateresolutionproperties(basicTypes::predicateOrFunction predicateOrFunction, std::uint32_t arity,
                              eEllipsis ellipsis) {
  auto* n = allocNode<ePredicateResolutionProperties::predicateresolutionproperties>();
  n->predicateOrFunction = predicateOrFunction;
  n->arity = arity;
  n->ellipsis = ellipsis;
  return n;
}
} // namespace mkPredicateResolutionProperties

namespace mkResolution {
inline const eResolution* interfaceresolution(const eScopeExpr* interface, const eScopeExpr* from) {
  auto* n = allocNode<eResolution::interfaceresolution>();
  n->interface = interface;
  n->from = from;
  return n;
}
inline const eResolution* externalpredicateresolution(const ePredicateResolution* predicate) {
  auto* n = allocNode<eResolution::externalpredicateresolution>();
  n->predicate = predicate;
  return n;
}
inline const eResolution* externalfrompredicateresolution(const ePredicateResolution* predicate,
                                                          const eTerm* library) {
  auto* n = allocNode<eResolution::externalfrompredicateresolution>();
  n->predicate = predicate;
  n->library = library;
  return n;
}
inline const eResolution* fromscopepredicateresolution(const ePredicateResolution* predicate,
                                                       const eScopeExpr* from) {
  auto* n = allocNode<eResolution::fromscopepredicateresolution>();
  n->predicate = predicate;
  n->from = from;
  return n;
}
inline const eResolution* renamepredicateresolution(const ePredicateResolution* predicate,
                                                    const eScopeExpr* from, eSymbol originalName) {
  auto* n = allocNode<eResolution::renamepredicateresolution>();
  n->predicate = predicate;
  n->from = from;
  n->originalName = originalName;
  return n;
}
} // namespace mkResolution

namespace mkDelegation {
inline const eDelegation* interfacedelegation(cursor position, const eScopeExpr* interface,
                                              const eTerm* object) {
  auto* n = allocNode<eDelegation::interfacedelegation>();
  n->position = position;
  n->interface = interface;
  n->object = object;
  return n;
}
inline const eDelegation* predicatedelegation(cursor position, const ePredicateResolution* predicate,
                                              const eTerm* object) {
  auto* n = allocNode<eDelegation::predicatedelegation>();
  n->position = position;
  n->predicate = predicate;
  n->object = object;
  return n;
}
} // namespace mkDelegation

namespace mkMemberDeclaration {
inline const eMemberDeclaration* constant(eMemberInfo* info, const eMemberName* name) {
  auto* n = allocNode<eMemberDeclaration::constant>();
  n->info = info;
  n->name = name;
  return n;
}
inline const eMemberDeclaration* predicate(eMemberInfo* info, const eMemberName* name, eMemberKind memberKind,
                                           const eTerm* linkName) {
  auto* n = allocNode<eMemberDeclaration::predicate>();
  n->info = info;
  n->name = name;
  n->memberKind = memberKind;
  n->linkName = linkName;
  return n;
}
inline const eMemberDeclaration* constructor(eMemberInfo* info, const eMemberName* name,
                                             const eTerm* linkName) {
  auto* n = allocNode<eMemberDeclaration::constructor>();
  n->info = info;
  n->name = name;
  n->linkName = linkName;
  return n;
}
inline const eMemberDeclaration* fact(eMemberInfo* info, const eMemberName* name, eMemberKind memberKind) {
  auto* n = allocNode<eMemberDeclaration::fact>();
  n->info = info;
  n->name = name;
  n->memberKind = memberKind;
  return n;
}
inline const eMemberDeclaration* factvariable(eMemberInfo* info, const eMemberName* name,
                                              eMemberKind memberKind) {
  auto* n = allocNode<eMemberDeclaration::factvariable>();
  n->info = info;
  n->name = name;
  n->memberKind = memberKind;
  return n;
}
inline const eMemberDeclaration* functor(eMemberInfo* info, const eMemberName* name) {
  auto* n = allocNode<eMemberDeclaration::functor>();
  n->info = info;
  n->name = name;
  return n;
}
inline const eMemberDeclaration* domain(eMemberInfo* info, const eMemberName* name,
                                        eList<eTypeVariable> parameters) {
  auto* n = allocNode<eMemberDeclaration::domain>();
  n->info = info;
  n->name = name;
  n->parameters = parameters;
  return n;
}
inline const eMemberDeclaration* reservedterm(eMemberInfo* info, const eMemberName* name) {
  auto* n = allocNode<eMemberDeclaration::reservedterm>();
  n->info = info;
  n->name = name;
  return n;
}
inline const eMemberDeclaration* property(eMemberInfo* info, const eMemberName* name,
                                          eMemberKind memberKind) {
  auto* n = allocNode<eMemberDeclaration::property>();
  n->info = info;
  n->name = name;
  n->memberKind = memberKind;
  return n;
}
} // namespace mkMemberDeclaration

namespace mkTypeVariable {
inline const eTypeVariable* name(eTypeVariableInfo* info, eName variable, bool isScopeParameter) {
  auto* n = allocNode<eTypeVariable::name>();
  n->info = info;
  n->variable = variable;
  n->isScopeParameter = isScopeParameter;
  return n;
}
inline const eTypeVariable* anonymous(eAnonymousTypeVariableInfo* info) {
  auto* n = allocNode<eTypeVariable::anonymous>();
  n->info = info;
  return n;
}
} // namespace mkTypeVariable

namespace mkEllipsisType {
inline const eEllipsisType* ellipsis(eBaseInfo* info) {
  auto* n = allocNode<eEllipsisType::ellipsis>();
  n->info = info;
  return n;
}
inline const eEllipsisType* noellipsis() {
  return sharedNode<eEllipsisType::noellipsis>();
}
} // namespace mkEllipsisType

namespace mkFlow {
inline const eFlow* input(eBaseInfo* info) {
  auto* n = allocNode<eFlow::input>();
  n->info = info;
  return n;
}
inline const eFlow* output(eBaseInfo* info) {
  auto* n = allocNode<eFlow::output>();
  n->info = info;
  return n;
}
inline const eFlow* compound(eBaseInfo* info, const eFunctor* functor, eList<eFlow> components) {
  auto* n = allocNode<eFlow::compound>();
  n->info = info;
  n->functor = functor;
  n->components = components;
  return n;
}
} // namespace mkFlow

namespace mkFlowPattern {
inline const eFlowPattern* allin(cursor position) {
  auto* n = allocNode<eFlowPattern::allin>();
  n->position = position;
  return n;
}
inline const eFlowPattern* anyflowpattern(eAnyflowInfo* info) {
  auto* n = allocNode<eFlowPattern::anyflowpattern>();
  n->info = info;
  return n;
}
inline const eFlowPattern* flowpattern(eList<eFlow> flows) {
  auto* n = allocNode<eFlowPattern::flowpattern>();
  n->flows = flows;
  return n;
}
inline const eFlowPattern* flowpatternwithellipsis(eList<eFlow> flows) {
  auto* n = allocNode<eFlowPattern::flowpatternwithellipsis>();
  n->flows = flows;
  return n;
}
} // namespace mkFlowPattern

namespace mkBindingState {
inline const eBindingState* boundbs(eBaseInfo* info) {
  auto* n = allocNode<eBindingState::boundbs>();
  n->info = info;
  return n;
}
inline const eBindingState* freebs(eBaseInfo* info) {
  auto* n = allocNode<eBindingState::freebs>();
  n->info = info;
  return n;
}
inline const eBindingState* compoundbs(eBaseInfo* info, const eFunctor* functor,
                                       eList<eBindingState> components) {
  auto* n = allocNode<eBindingState::compoundbs>();
  n->info = info;
  n->functor = functor;
  n->components = components;
  return n;
}
} // namespace mkBindingState

namespace mkTypeExpression {
inline const eTypeExpression* notypeexpression() {
  return sharedNode<eTypeExpression::notypeexpression>();
}
inline const eTypeExpression* formallynamedtype(const eTypeExpression* type, eText formalName) {
  auto* n = allocNode<eTypeExpression::formallynamedtype>();
  n->type = type;
  n->formalName = formalName;
  return n;
}
inline const eTypeExpression* typename_(const eTypeName* name) {
  auto* n = allocNode<eTypeExpression::typename_>();
  n->name = name;
  return n;
}
inline const eTypeExpression* typevariable(const eTypeVariable* variable) {
  auto* n = allocNode<eTypeExpression::typevariable>();
  n->variable = variable;
  return n;
}
inline const eTypeExpression* typemetavariable(eTypeMetaVariableInfo* info, eText name,
                                               std::uint32_t number) {
  auto* n = allocNode<eTypeExpression::typemetavariable>();
  n->info = info;
  n->nameNumber = metaVariableNames::numberFor(name, n);
  n->number = number;
  return n;
}
inline const eTypeExpression* typeapplication(const eTypeName* name, eList<eTypeExpression> parameters) {
  auto* n = allocNode<eTypeExpression::typeapplication>();
  n->name = name;
  n->parameters = parameters;
  return n;
}
inline const eTypeExpression* arrowtype(eArrowTypeInfo* info, eTypeExpressionList* arguments,
                                        const eEllipsisType* ellipsis, const eTypeExpression* returnType,
                                        const eFlowPattern* flowPattern) {
  auto* n = allocNode<eTypeExpression::arrowtype>();
  n->info = info;
  n->arguments = arguments;
  n->ellipsis = ellipsis;
  n->returnType = returnType;
  n->flowPattern = flowPattern;
  return n;
}
inline const eTypeExpression* integraltype(eIntegralTypeInfo* info, const eTypeName* base,
                                           const eRange* range, const eTerm* sizeInBits) {
  auto* n = allocNode<eTypeExpression::integraltype>();
  n->info = info;
  n->base = base;
  n->range = range;
  n->sizeInBits = sizeInBits;
  return n;
}
inline const eTypeExpression* floattype(eFloatTypeInfo* info, const eTypeName* base, const eRange* range,
                                        const eTerm* digits) {
  auto* n = allocNode<eTypeExpression::floattype>();
  n->info = info;
  n->base = base;
  n->range = range;
  n->digits = digits;
  return n;
}
inline const eTypeExpression* compoundtype(eList<eMemberDeclaration> functors, const eTerm* alignment) {
  auto* n = allocNode<eTypeExpression::compoundtype>();
  n->functors = functors;
  n->alignment = alignment;
  return n;
}
inline const eTypeExpression* builtintype(const eTypeAttributes* attributes) {
  auto* n = allocNode<eTypeExpression::builtintype>();
  n->attributes = attributes;
  return n;
}
inline const eTypeExpression* boxtype(const eTypeExpression* type) {
  auto* n = allocNode<eTypeExpression::boxtype>();
  n->type = type;
  return n;
}
inline const eTypeExpression* typelibtype(const eTypeExpression* type) {
  auto* n = allocNode<eTypeExpression::typelibtype>();
  n->type = type;
  return n;
}
inline const eTypeExpression* objecttype(eScope* scope, eList<eTypeExpression> parameters) {
  auto* n = allocNode<eTypeExpression::objecttype>();
  n->scope = scope;
  n->parameters = parameters;
  return n;
}
} // namespace mkTypeExpression

namespace mkLocation {
inline const eLocation* anonymous(eVariableInfo* info) {
  auto* n = allocNode<eLocation::anonymous>();
  n->info = info;
  return n;
}
inline const eLocation* ellipsis(eVariableInfo* info) {
  auto* n = allocNode<eLocation::ellipsis>();
  n->info = info;
  return n;
}
inline const eLocation* variablename(eVariableInfo* info, eName name) {
  auto* n = allocNode<eLocation::variablename>();
  n->info = info;
  n->name = name;
  return n;
}
inline const eLocation* functorcomponent(eVariableInfo* info, const eLocation* parent,
                                         const eFunctor* functor, std::uint32_t index) {
  auto* n = allocNode<eLocation::functorcomponent>();
  n->info = info;
  n->parent = parent;
  n->functor = functor;
  n->index = index;
  return n;
}
inline const eLocation* argument(eVariableInfo* info, std::int32_t index) {
  auto* n = allocNode<eLocation::argument>();
  n->info = info;
  n->index = index;
  return n;
}
inline const eLocation* resultlocation(eVariableInfo* info) {
  auto* n = allocNode<eLocation::resultlocation>();
  n->info = info;
  return n;
}
} // namespace mkLocation

namespace mkLiteral {
inline const eLiteral* predicate(const eTerm* object, const eSelector* selector) {
  auto* n = allocNode<eLiteral::predicate>();
  n->object = object;
  n->selector = selector;
  return n;
}
inline const eLiteral* integral(basicTypes::compileTimeInt_ex value) {
  auto* n = allocNode<eLiteral::integral>();
  n->value = value;
  return n;
}
inline const eLiteral* float_(double value) {
  auto* n = allocNode<eLiteral::float_>();
  n->value = value;
  return n;
}
inline const eLiteral* character(char16_t value) {
  auto* n = allocNode<eLiteral::character>();
  n->value = value;
  return n;
}
inline const eLiteral* string(eText value) {
  auto* n = allocNode<eLiteral::string>();
  n->value = value;
  return n;
}
inline const eLiteral* binary(eList<eTerm> bytes) {
  auto* n = allocNode<eLiteral::binary>();
  n->bytes = bytes;
  return n;
}
inline const eLiteral* nativebinary(eBinary value) {
  auto* n = allocNode<eLiteral::nativebinary>();
  n->value = value;
  return n;
}
} // namespace mkLiteral

namespace mkMatch {
inline const eMatch* matchliteral(const eLiteral* literal) {
  auto* n = allocNode<eMatch::matchliteral>();
  n->literal = literal;
  return n;
}
inline const eMatch* matchfunctor(const eFunctor* functor) {
  auto* n = allocNode<eMatch::matchfunctor>();
  n->functor = functor;
  return n;
}
} // namespace mkMatch

namespace mkFactLocation {
inline const eFactLocation* nolocation() {
  return sharedNode<eFactLocation::nolocation>();
}
inline const eFactLocation* location(const eLocation* where) {
  auto* n = allocNode<eFactLocation::location>();
  n->where = where;
  return n;
}
} // namespace mkFactLocation

namespace mkTerm {
inline const eTerm* noterm() {
  return sharedNode<eTerm::noterm>();
}
inline const eTerm* failterm(eBaseTermInfo* info) {
  auto* n = allocNode<eTerm::failterm>();
  n->info = info;
  return n;
}
inline const eTerm* succeedterm(eSucceedTermInfo* info) {
  auto* n = allocNode<eTerm::succeedterm>();
  n->info = info;
  return n;
}
inline const eTerm* cutterm(eBaseTermInfo* info) {
  auto* n = allocNode<eTerm::cutterm>();
  n->info = info;
  return n;
}
inline const eTerm* erroneousvalue(eBaseInfo* info) {
  auto* n = allocNode<eTerm::erroneousvalue>();
  n->info = info;
  return n;
}
inline const eTerm* typeexpressionterm(eBaseInfo* info, const eTypeExpression* type) {
  auto* n = allocNode<eTerm::typeexpressionterm>();
  n->info = info;
  n->type = type;
  return n;
}
inline const eTerm* literalmatch(eUnifyTermInfo* info, const eLocation* matched, const eLiteral* literal) {
  auto* n = allocNode<eTerm::literalmatch>();
  n->info = info;
  n->matched = matched;
  n->literal = literal;
  return n;
}
inline const eTerm* commoncase(eBaseInfo* info, const eLocation* value, eList<eCaseMatch> cases,
                               const eTerm* otherwise) {
  auto* n = allocNode<eTerm::commoncase>();
  n->info = info;
  n->value = value;
  n->cases = cases;
  n->otherwise = otherwise;
  return n;
}
inline const eTerm* functormatch(eUnifyTermInfo* info, const eLocation* matched, const eFunctor* functor) {
  auto* n = allocNode<eTerm::functormatch>();
  n->info = info;
  n->matched = matched;
  n->functor = functor;
  return n;
}
inline const eTerm* bind(eBaseInfo* info, const eLocation* where, const eTerm* value) {
  auto* n = allocNode<eTerm::bind>();
  n->info = info;
  n->where = where;
  n->value = value;
  return n;
}
inline const eTerm* unify(eUnifyTermInfo* info, const eTerm* left, const eTerm* right) {
  auto* n = allocNode<eTerm::unify>();
  n->info = info;
  n->left = left;
  n->right = right;
  return n;
}
inline const eTerm* cutscope(eFormulaInfo* info, const eTerm* goal) {
  auto* n = allocNode<eTerm::cutscope>();
  n->info = info;
  n->goal = goal;
  return n;
}
inline const eTerm* andterm(eFormulaInfo* info, const eTerm* left, const eTerm* right) {
  auto* n = allocNode<eTerm::andterm>();
  n->info = info;
  n->left = left;
  n->right = right;
  return n;
}
inline const eTerm* orterm(eFormulaInfo* info, const eTerm* left, const eTerm* right) {
  auto* n = allocNode<eTerm::orterm>();
  n->info = info;
  n->left = left;
  n->right = right;
  return n;
}
inline const eTerm* notterm(eFormulaInfo* info, const eTerm* goal) {
  auto* n = allocNode<eTerm::notterm>();
  n->info = info;
  n->goal = goal;
  return n;
}
inline const eTerm* ifthenelseterm(eFormulaInfo* info, const eTerm* condition, const eTerm* thenPart,
                                   const eTerm* elsePart) {
  auto* n = allocNode<eTerm::ifthenelseterm>();
  n->info = info;
  n->condition = condition;
  n->thenPart = thenPart;
  n->elsePart = elsePart;
  return n;
}
inline const eTerm* foreachterm(eFormulaInfo* info, const eTerm* generator, const eTerm* body) {
  auto* n = allocNode<eTerm::foreachterm>();
  n->info = info;
  n->generator = generator;
  n->body = body;
  return n;
}
inline const eTerm* hasdomainterm(eFormulaInfo* info, const eTypeExpression* type, const eTerm* term) {
  auto* n = allocNode<eTerm::hasdomainterm>();
  n->info = info;
  n->type = type;
  n->term = term;
  return n;
}
inline const eTerm* trapterm(eFormulaInfo* info, const eTerm* goal, const eLocation* error,
                             const eTerm* handler) {
  auto* n = allocNode<eTerm::trapterm>();
  n->info = info;
  n->goal = goal;
  n->error = error;
  n->handler = handler;
  return n;
}
inline const eTerm* finallyterm(eFormulaInfo* info, const eTerm* goal, const eTerm* always) {
  auto* n = allocNode<eTerm::finallyterm>();
  n->info = info;
  n->goal = goal;
  n->always = always;
  return n;
}
inline const eTerm* location(eTermInfo* info, const eLocation* where) {
  auto* n = allocNode<eTerm::location>();
  n->info = info;
  n->where = where;
  return n;
}
inline const eTerm* namedterm(eTermInfo* info, const eScopeExprOpt* scope, const eSelector* selector) {
  auto* n = allocNode<eTerm::namedterm>();
  n->info = info;
  n->scope = scope;
  n->selector = selector;
  return n;
}
inline const eTerm* objectselectorapplication(eTermInfo* info, const eTerm* object,
                                              const eSelector* selector) {
  auto* n = allocNode<eTerm::objectselectorapplication>();
  n->info = info;
  n->object = object;
  n->selector = selector;
  return n;
}
inline const eTerm* termapplication(eApplicationInfo* info, const eTerm* applied, eList<eTerm> arguments) {
  auto* n = allocNode<eTerm::termapplication>();
  n->info = info;
  n->applied = applied;
  n->arguments = arguments;
  return n;
}
inline const eTerm* box(eTermInfo* info, const eTerm* value) {
  auto* n = allocNode<eTerm::box>();
  n->info = info;
  n->value = value;
  return n;
}
inline const eTerm* unbox(eTermInfo* info, const eTerm* value) {
  auto* n = allocNode<eTerm::unbox>();
  n->info = info;
  n->value = value;
  return n;
}
inline const eTerm* typelib(eTermInfo* info, const eTypeName* name, eList<eTerm> parameterLibraries) {
  auto* n = allocNode<eTerm::typelib>();
  n->info = info;
  n->name = name;
  n->parameterLibraries = parameterLibraries;
  return n;
}
inline const eTerm* factoperation(eTermInfo* info, const eTerm* fact, const eFactLocation* result,
                                  const eTerm* second, eFactOperationKind operation) {
  auto* n = allocNode<eTerm::factoperation>();
  n->info = info;
  n->fact = fact;
  n->result = result;
  n->second = second;
  n->operation = operation;
  return n;
}
inline const eTerm* childthis(eTermInfo* info, const eLocation* where) {
  auto* n = allocNode<eTerm::childthis>();
  n->info = info;
  n->where = where;
  return n;
}
inline const eTerm* findalloperation(eTermInfo* info, const eTerm* collected, const eTerm* goal) {
  auto* n = allocNode<eTerm::findalloperation>();
  n->info = info;
  n->collected = collected;
  n->goal = goal;
  return n;
}
inline const eTerm* tobooleanoperation(eTermInfo* info, const eTerm* goal) {
  auto* n = allocNode<eTerm::tobooleanoperation>();
  n->info = info;
  n->goal = goal;
  return n;
}
inline const eTerm* constant(eTermInfo* info, const eLiteral* literal) {
  auto* n = allocNode<eTerm::constant>();
  n->info = info;
  n->literal = literal;
  return n;
}
inline const eTerm* boundnessoperation(eBoundnessInfo* info, eVariableInfo* variable, eName name) {
  auto* n = allocNode<eTerm::boundnessoperation>();
  n->info = info;
  n->variable = variable;
  n->name = name;
  return n;
}
inline const eTerm* conversionoperation(eConversionInfo* info, const eTypeExpression* type,
                                        const eTerm* term) {
  auto* n = allocNode<eTerm::conversionoperation>();
  n->info = info;
  n->type = type;
  n->term = term;
  return n;
}
inline const eTerm* termreference(eTermReferenceInfo* info) {
  auto* n = allocNode<eTerm::termreference>();
  n->info = info;
  return n;
}
inline const eTerm* anonymouspredicateterm(eAnonymousPredicateTermInfo* info, const eList<eTerm>* arguments,
                                           const eTerm* result, const eTerm* body) {
  auto* n = allocNode<eTerm::anonymouspredicateterm>();
  n->info = info;
  n->arguments = arguments;
  n->result = result;
  n->body = body;
  return n;
}
} // namespace mkTerm

namespace mkArgumentLibraryDescriptor {
inline const eArgumentLibraryDescriptor* self() {
  return sharedNode<eArgumentLibraryDescriptor::self>();
}
inline const eArgumentLibraryDescriptor* argn(std::uint32_t index) {
  auto* n = allocNode<eArgumentLibraryDescriptor::argn>();
  n->index = index;
  return n;
}
inline const eArgumentLibraryDescriptor* typelibrary(eDomainInfo* domain) {
  auto* n = allocNode<eArgumentLibraryDescriptor::typelibrary>();
  n->domain = domain;
  return n;
}
inline const eArgumentLibraryDescriptor* constructlib(eDomainInfo* domain,
                                                      eList<eArgumentLibraryDescriptor> parameters) {
  auto* n = allocNode<eArgumentLibraryDescriptor::constructlib>();
  n->domain = domain;
  n->parameters = parameters;
  return n;
}
} // namespace mkArgumentLibraryDescriptor

inline const eScopeExpr* mk_eScopeExpr(eScopeInfo* info, eList<eNamespaceName> namespacePath, eName name,
                                       eList<eTypeExpression> parameters) {
  auto* n = allocNode<eScopeExpr>();
  n->info = info;
  n->namespacePath = namespacePath;
  n->name = name;
  n->parameters = parameters;
  return n;
}

inline const eNamespaceName* mk_eNamespaceName(cursor position, eName name) {
  auto* n = allocNode<eNamespaceName>();
  n->position = position;
  n->name = name;
  return n;
}

inline const ePredicateResolution* mk_ePredicateResolution(eBaseInfo* info, eName name,
                                                           const ePredicateResolutionProperties* properties) {
  auto* n = allocNode<ePredicateResolution>();
  n->info = info;
  n->name = name;
  n->properties = properties;
  return n;
}

inline const eMemberName* mk_eMemberName(eName name) {
  auto* n = allocNode<eMemberName>();
  n->name = name;
  return n;
}

inline const eClause* mk_eClause(eClauseInfo* info, const eClauseName* name, eList<eTerm> arguments,
                                 const eTerm* result, const eTerm* body) {
  auto* n = allocNode<eClause>();
  n->info = info;
  n->name = name;
  n->arguments = arguments;
  n->result = result;
  n->body = body;
  return n;
}

inline const eClauseName* mk_eClauseName(eBaseInfo* info, eName name) {
  auto* n = allocNode<eClauseName>();
  n->info = info;
  n->name = name;
  return n;
}

inline const eRange* mk_eRange(const eTerm* lower, const eTerm* upper) {
  auto* n = allocNode<eRange>();
  n->lower = lower;
  n->upper = upper;
  return n;
}

inline const eTypeAttributes* mk_eTypeAttributes(minOrMax minMax, const eTypeExpression* baseType,
                                                 basicTypes::unifyOperationKind unifyKind,
                                                 std::uint32_t sizeInMemory, std::uint32_t sizeOnStack,
                                                 reflection::typeKind runtimeKind) {
  auto* n = allocNode<eTypeAttributes>();
  n->minMax = minMax;
  n->baseType = baseType;
  n->unifyKind = unifyKind;
  n->sizeInMemory = sizeInMemory;
  n->sizeOnStack = sizeOnStack;
  n->runtimeKind = runtimeKind;
  return n;
}

inline const eTypeName* mk_eTypeName(eTypeNameInfo* info, const eScopeExprOpt* scope, eName name) {
  auto* n = allocNode<eTypeName>();
  n->info = info;
  n->scope = scope;
  n->name = name;
  return n;
}

inline const eSelector* mk_eSelector(eNamedTermInfo* info, eName name) {
  auto* n = allocNode<eSelector>();
  n->info = info;
  n->name = name;
  return n;
}

inline const eFunctor* mk_eFunctor(eNamedTermInfo* info, eName name) {
  auto* n = allocNode<eFunctor>();
  n->info = info;
  n->name = name;
  return n;
}

inline const eCaseMatch* mk_eCaseMatch(const eMatch* match, const eTerm* branch) {
  auto* n = allocNode<eCaseMatch>();
  n->match = match;
  n->branch = branch;
  return n;
}

inline const declSubst* mk_declSubst(const eMemberDeclaration* declaration, typeSubstitution* substitution) {
  auto* n = allocNode<declSubst>();
  n->declaration = declaration;
  n->substitution = substitution;
  return n;
}

inline const memberAndTypeInstance* mk_memberAndTypeInstance(const eMemberDeclaration* declaration,
                                                             const eTypeExpression* type,
                                                             eList<eTypeExpression> parameters,
                                                             typeSubstitution* substitution) {
  auto* n = allocNode<memberAndTypeInstance>();
  n->declaration = declaration;
  n->type = type;
  n->parameters = parameters;
  n->substitution = substitution;
  return n;
}

} // namespace cvx::compiler::eTree
