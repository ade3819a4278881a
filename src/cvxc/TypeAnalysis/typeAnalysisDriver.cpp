// The driver of phase 7: which items are typed and in which order (member declarations, then per
// class implementation its delegations, its clauses and the clause families that anyflow calls
// add, first in first out), each item from an empty constraint state resolved once, with the
// validity info that its errors go to. It also owns the typing of clause heads: inputs before the
// body, outputs after it.
#include "cvxc/PrettyPrint/eTreePP.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/TypeAnalysis/namedSubtypeAnswers.h"
#include "cvxc/TypeAnalysis/sharedCandidateInstances.h"
#include "cvxc/TypeAnalysis/traceTypeConstraint/traceTypeConstraint.h"
#include "cvxc/TypeAnalysis/typeAnalysis.h"
#include "cvxc/TypeAnalysis/typeConstraint.h"
#include "cvxc/TypeAnalysis/typeConstraintSupport.h"
#include "cvxc/TypeAnalysis/typeUnification.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/Scope/eScopeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eFlowTexts.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeClassification.h"
#include "cvxc/eTree/eValidityInfo.h"
#include "cvxc/eTree/entityException.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"
#include "cvxc/eTree/typeSubstitution/typeSubstitution.h"

#include <algorithm>
#include <deque>
#include <new>

namespace cvx::compiler::typeAnalysis {
namespace {

using eTree::as;
using eTree::is;
using TE = eTypeExpression;

// The clause families that anyflow calls added while the current implementation was typed.
std::deque<eTree::eClauseFamily>& addedClauseFamily() {
  // The queue outlives a single call because it is a function-local static, so `typeAnalyze`
  // clears it on both its normal and its exceptional exit. Entries carry no note of their
  // implementation, which is why each implementation has to drain the queue before the next one
  // starts.
  static std::deque<eTree::eClauseFamily> families;
  return families;
}

// Passed to `resolveAnyflows` by `type_clause`. It only queues the family, so the clause being
// typed is finished before any clause of the new family is started.
void addClauseFamilyListener(eTree::eClauseFamily family) {
  addedClauseFamily().push_back(family);
}

void resetPrintNumbers() {
  PrettyPrint::eTreePP::resetPrintNumbers();
}

// Puts the validity info current before back when an item typed on demand is done.
class validityScope {
public:
  // `previous_` is read in the initializer list, before the body overwrites the current validity,
  // so nested scopes unwind in the right order.
  explicit validityScope(eTree::eValidityInfo* item) : previous_(typeConstraint::currentValidity()) {
    typeConstraint::setCurrentValidity(item);
  }
  ~validityScope() { typeConstraint::setCurrentValidity(previous_); }
  validityScope(const validityScope&) = delete;
  validityScope& operator=(const validityScope&) = delete;

private:
  eTree::eValidityInfo* previous_;
};

// Keeps the tracer on for one clause only, also when the clause raises.
class clauseTrace {
public:
  // The destructor switches the tracer off instead of restoring an earlier setting, so the end of
  // an inner `clauseTrace` would also silence an outer one.
  clauseTrace() { traceTypeConstraint::trace(compilerState::isDiagnosticType()); }
  ~clauseTrace() { traceTypeConstraint::trace(false); }
  clauseTrace(const clauseTrace&) = delete;
  clauseTrace& operator=(const clauseTrace&) = delete;
};

// The maximum over the clauses typed since `typeAnalyze` last set it to 0;
// `clauseRecords::release` raises it.
std::size_t& clauseRecordPeak() {
  static std::size_t peak = 0;
  return peak;
}

// The bound lists and relation records of a clause are read only while its constraints are
// solved: they go to a region of their own, emptied once the clause is typed, so that a file's
// region does not keep them. Items typed inside a clause share its region.
class clauseRecords {
public:
  // Only the outermost object finds no region set and becomes the owner. For a nested one `owns_`
  // is false, so its release and destructor do nothing and the outer clause keeps its records.
  clauseRecords() : owns_(!eTree::eTypeMetaVariableInfo::clauseRecordRegion()) {
    if (owns_) eTree::eTypeMetaVariableInfo::setClauseRecordRegion(&region());
  }
  // Moves the records of the variables that outlive the clause to their own regions and empties
  // the clause's: called once the clause is typed, so that running out of memory while the
  // records move ends the compile like any other lack of memory.
  void release() {
    if (!owns_ || released_) return;
    // Set before the move, so if moving the records raises, the destructor's own call to `release`
    // returns at once instead of starting the move a second time.
    released_ = true;
    // The surviving records must be moved out before the region is emptied below, or their
    // variables would point at freed memory. The used size is likewise read before the emptying,
    // since afterwards it would no longer describe this clause.
    eTree::eTypeMetaVariableInfo::releaseClauseRecords();
    eTree::eTypeMetaVariableInfo::setClauseRecordRegion(nullptr);
    clauseRecordPeak() = std::max(clauseRecordPeak(), region().usedBytes());
    region().release();
  }
  // Left by an exception, the records move as well; should memory run out while they move (which
  // nothing may raise from here), the clause's region keeps them where they are.
  ~clauseRecords() {
    if (!owns_) return;
    // A destructor is implicitly `noexcept`, so a `bad_alloc` leaving it would end the process.
    try {
      release();
    } catch (const std::bad_alloc&) {
    }
    // Repeated here for the case where `release` stopped before its own reset. If the region
    // stayed set, the next `clauseRecords` would take itself for a nested one and never empty it.
    eTree::eTypeMetaVariableInfo::setClauseRecordRegion(nullptr);
  }
  clauseRecords(const clauseRecords&) = delete;
  clauseRecords& operator=(const clauseRecords&) = delete;

private:
  bool released_ = false;
  static eTree::eRegion& region() {
    // One region serves every clause in turn: it is built on first use and emptied by `release`,
    // not rebuilt.
    static eTree::eRegion records(eTree::regionKind::file, 256u << 10);
    return records;
  }
  bool owns_;
};

// Integral, float, character and string literals are compared by value, so two separate nodes for
// 3 are the same. Other kinds are the same only when they are the same node, so equal content in
// two nodes still counts as different.
bool sameLiteral(const eTree::eLiteral* a, const eTree::eLiteral* b) {
  if (a->kind != b->kind) return false;
  switch (static_cast<eTree::eLiteral::Kind>(a->kind)) {
  case eTree::eLiteral::Kind::integral:
    return as<eTree::eLiteral::integral>(a).value == as<eTree::eLiteral::integral>(b).value;
  case eTree::eLiteral::Kind::float_:
    return as<eTree::eLiteral::float_>(a).value == as<eTree::eLiteral::float_>(b).value;
  case eTree::eLiteral::Kind::character:
    return as<eTree::eLiteral::character>(a).value == as<eTree::eLiteral::character>(b).value;
  case eTree::eLiteral::Kind::string:
    return as<eTree::eLiteral::string>(a).value == as<eTree::eLiteral::string>(b).value;
  default:
    return a == b;
  }
}

// Whether the computed value is the value term as written (a literal written as the value).
bool isWrittenValue(const eTerm* computed, const eTerm* written) {
  if (computed == written) return true;
  return is<eTerm::constant>(computed) && is<eTerm::constant>(written) &&
         sameLiteral(as<eTerm::constant>(computed).literal, as<eTerm::constant>(written).literal);
}

// Gives a constant without a declared type the type of its calculated value. With the value
// written as 3, the computed literal equals the written one and the inferred type stays; with 1+2
// the computed literal 3 differs from the written term, so the type is taken from that literal. It
// must run after the value's constraints are resolved.
void setConstantType(bool isExplicit, eTree::eConstantInfo& constant) {
  if (isExplicit) return;
  const std::optional<calculate::termValue> value = constant._tryGetValue();
  // Without a calculated value term there is nothing to derive a type from, so the inferred type
  // is kept.
  if (!value || value->kind != calculate::termValue::Kind::value || !value->term) return;
  const eTerm* computed = value->term;
  if (isWrittenValue(computed, constant._getValueTerm())) return;
  if (is<eTerm::constant>(computed)) {
    const auto& literal = as<eTerm::constant>(computed);
    // No expected type is passed, so the literal alone decides its type. Binary elements are not
    // typed here, and the state is dropped without being resolved.
    state unused;
    constant.setType(_getLiteralType(false, eTree::mkTypeExpression::notypeexpression(),
                                     literal.info->_getCursor(), literal.literal, unused));
    return;
  }
  // A computed value that is not a literal is fine for other types, which keep the inferred one,
  // but a numeric constant must reduce to a literal.
  if (eTree::eTypeTools::is_NumericType(constant._getType()))
    messageMgr::internalError(constant._getCursor(), u"constant value not calculated");
}

// Any one of three tests is enough: the types unify, the fact's interface has the property's type
// among its supertypes, or the fact's type is a subtype under the normal literal mode. If either
// type is not an interface, the second test is skipped and the last one decides.
bool checkType_forPropertyImplementedByFact(const eTypeExpression* property, const eTypeExpression* fact) {
  if (typeUnification::tryUnify(property, fact)) return true;
  eTree::eInterfaceDefinition* propertyInterface =
      eTree::eTypeTools::_tryGetInterface_eTypeExpression(property);
  eTree::eInterfaceDefinition* factInterface = eTree::eTypeTools::_tryGetInterface_eTypeExpression(fact);
  if (propertyInterface && factInterface)
    if (eTree::eScopeSupport* support = factInterface->_scopeSupport())
      if (support->isSuperType(property)) return true;
  return typeConstraintSupport::isSubType(literalSubtype::normal, property, fact);
}

// For a pattern with an ellipsis the list covers the fixed arguments only, so its length is
// compared with the number of types and not with the number of terms. An anyflow pattern has no
// list and raises.
const std::vector<const eTree::eFlow*> flowsOf(const eTree::eFlowPattern* pattern) {
  eTree::eList<eTree::eFlow> flows;
  if (is<eTree::eFlowPattern::flowpattern>(pattern))
    flows = as<eTree::eFlowPattern::flowpattern>(pattern).flows;
  else if (is<eTree::eFlowPattern::flowpatternwithellipsis>(pattern))
    flows = as<eTree::eFlowPattern::flowpatternwithellipsis>(pattern).flows;
  else
    eTree::raiseEntityException(u"typeAnalysis", u"getFlowList", u"Unhandled anyflow/all-input");
  return std::vector<const eTree::eFlow*>(flows.begin(), flows.begin() + flows.size());
}

// Reports what is left of the three lists from the point where they stopped matching. With three
// terms, two types, two flows and no ellipsis, the walk stops at index 2 and the message shows the
// third term, no types and an empty flow list. The indexes may equal the list sizes but must not
// exceed them.
[[noreturn]] void argumentMismatch(eTree::eList<eTerm> terms, std::uint32_t k, const typeList& types,
                                   std::size_t t, const std::vector<const eTree::eFlow*>& flows,
                                   std::size_t f) {
  std::vector<const eTerm*> restTerms(terms.begin() + k, terms.begin() + terms.size());
  std::vector<const eTypeExpression*> restTypes(types.begin() + static_cast<std::ptrdiff_t>(t), types.end());
  std::u16string flowText;
  for (std::size_t j = f; j < flows.size(); ++j)
    flowText += (j > f ? u", " : u"") + eTree::eTools::_flow2Message(flows[j]);
  // The error is placed at the first unmatched flow; when all flows are used up there is none to
  // point at, so a predefined cursor stands in.
  const cursor position =
      f < flows.size() ? flows[f]->info->_getCursor() : basicTypes::_createPredefinedCursor();
  messageMgr::internalError(
      position, u"Argument mismatch: ",
      eTree::eTools::_termList2Message(eTree::mkList<eTerm>(std::span<const eTerm* const>(restTerms))),
      u" / ",
      eTree::eTools::_typeExpressionList2Message(
          eTree::mkList<eTypeExpression>(std::span<const eTypeExpression* const>(restTypes))),
      u" / [", flowText, u"]");
}

// The implementation's own scope object, which holds its delegations and takes added families.
eTree::eClassImplementationScope& scopeOf(eClassImplementation* implementation) {
  auto* scope = dynamic_cast<eTree::eClassImplementationScope*>(implementation);
  if (!scope)
    eTree::raiseEntityException(u"typeAnalysis", u"typeAnalyze_eImplementation", u"Unknown implementation");
  return *scope;
}

void typeAnalyze_addedClauses(eClassImplementation* implementation) {
  auto& families = addedClauseFamily();
  // Typing a family can queue further families at the back, so emptiness is tested again on each
  // round and the loop ends only when no clause adds another.
  while (!families.empty()) {
    // Copied before `pop_front`, which destroys the element that `front` refers to.
    const eTree::eClauseFamily family = families.front();
    families.pop_front();
    // The family joins the implementation before its clauses are typed.
    scopeOf(implementation).addClauseFamily(family);
    for (const eClause* clause : family) type_clause_trapped(implementation, clause);
  }
}

// Types one term as an item of its own, with a new validity info and an empty state. It serves the
// delegations, which hand in a bare object term and no validity info.
void type_term_resolve(const eTerm* term, const eTypeExpression* expected) {
  eTree::eValidityInfo* validity = eTree::eValidityInfo::_new(basicTypes::_createPredefinedCursor());
  typeConstraint::setCurrentValidity(validity);
  resetPrintNumbers();
  typeConstraintState::resolveState(type_term(term, expected, literalSubtype::literal, state{}));
}

// Runs before any term of the clause is typed, so that uses of the object in the clause find its
// type. A type that is already set is kept, and clauses that are not object members need none.
void setThisType(eClassImplementation* implementation, eTree::eClauseInfo& clause) {
  if (!clause.isObjectMember()) return;
  variableInfo* self = clause.thisVariableInfoOpt();
  if (!self) eTree::raiseEntityException(u"typeAnalysis", u"maybeSetType", u"core::some(ThisVarInfo)");
  if (self->_tryGetType()) return;
  self->setType(implementation->_scopeSupport()->_mkObjectType());
}

} // namespace

// The mode for head inputs only; outputs and the result are typed in the `literal` mode whatever
// the option says.
literalSubtype _getStrongTypeCheckLiteralSubtype() {
  return compilerState::isWeakTypeCheck() ? literalSubtype::literal : literalSubtype::normal;
}

headTypes getHeadTypes(eTree::eClauseInfo& clause) {
  const eTree::eMemberDeclaration* member = clause._getMemberDeclaration();
  const eTypeExpression* type = eTree::eTools::_getActualMemberType(member);
  // The substitution comes before the reduction to the effective type, so the arrow test and the
  // lists taken from the arrow see the types as they apply to this clause.
  if (typeSubstitution* substitution = clause.getTypeSubstitution()) type = substitution->_substitute(type);
  type = eTree::eTools::_getEffectiveType(type);
  // `internalError` does not return, so the `as` below can rely on an arrow type.
  if (!is<TE::arrowtype>(type))
    messageMgr::internalError(clause._getCursor(), u"Unknown predicate/constructor ");
  const auto& arrow = as<TE::arrowtype>(type);
  const eTree::eList<eTypeExpression> arguments = arrow.arguments->list();
  return headTypes{typeList(arguments.begin(), arguments.begin() + arguments.size()), arrow.ellipsis,
                   flowsOf(arrow.flowPattern), arrow.returnType};
}

// Walks terms, types and flows in step and types every term whose flow is not output. With flows
// (i,o) and terms (X,Y) it types X and passes over Y, which `type_output_terms` handles after the
// body. All three lists are still checked for equal length, apart from one extra term for an
// ellipsis.
state type_input_terms(eTree::eList<eTerm> terms, const typeList& types, const eTree::eEllipsisType* ellipsis,
                       const std::vector<const eTree::eFlow*>& flows, state s) {
  std::uint32_t k = 0;
  std::size_t t = 0;
  for (; k < terms.size(); ++k, ++t) {
    if (t == types.size()) {
      // One term beyond the types is accepted only as the last term, with an ellipsis declared and
      // all flows used. With two types, two flows and three terms, k is 2 and k + 1 is 3, so the
      // third term gets the ellipsis type.
      if (k + 1 != terms.size() || !is<eTree::eEllipsisType::ellipsis>(ellipsis) || t != flows.size())
        argumentMismatch(terms, k, types, t, flows, t);
      const cursor position = as<eTree::eEllipsisType::ellipsis>(ellipsis).info->_getCursor();
      return type_term(terms[k], _mk_ellipsisType(position), _getStrongTypeCheckLiteralSubtype(),
                       std::move(s));
    }
    if (t == flows.size()) argumentMismatch(terms, k, types, t, flows, t);
    if (!is<eTree::eFlow::output>(flows[t]))
      s = type_term(terms[k], types[t], _getStrongTypeCheckLiteralSubtype(), std::move(s));
  }
  // Reached when the terms ran out without an ellipsis term; it catches a head with fewer terms
  // than types or flows.
  if (t != types.size() || t != flows.size()) argumentMismatch(terms, k, types, t, flows, t);
  return s;
}

// The counterpart of `type_input_terms`, run after the body so that the outputs meet the
// constraints the body has added. It expects the same lists that the input pass has already
// checked.
state type_output_terms(eTree::eList<eTerm> terms, const typeList& types,
                        const std::vector<const eTree::eFlow*>& flows, state s) {
  std::uint32_t k = 0;
  std::size_t t = 0;
  for (; k < terms.size(); ++k, ++t) {
    if (t == types.size()) {
      // An extra last term is the ellipsis argument. The input pass has typed it, or reported it
      // if no ellipsis is declared, so it is passed over here.
      if (k + 1 != terms.size() || t != flows.size()) argumentMismatch(terms, k, types, t, flows, t);
      return s;
    }
    if (t == flows.size()) argumentMismatch(terms, k, types, t, flows, t);
    if (is<eTree::eFlow::output>(flows[t]))
      s = type_term(terms[k], types[t], literalSubtype::literal, std::move(s));
  }
  if (t != types.size() || t != flows.size()) argumentMismatch(terms, k, types, t, flows, t);
  return s;
}

// Runs the typing of one item within the reduction budget; an item past it gets the limit's
// error (c750, a limit of the compiler, not of the language) and is marked erroneous, so no later
// phase relies on half-made types.
template <class Typing>
bool withinReductionBudget(eTree::eValidityInfo& item, const cursor& position, Typing&& typing) {
  // The count starts again for each item, so a costly clause does not use up the budget of the
  // next. A constant typed on demand inside a clause does not reset it and so counts towards that
  // clause.
  typeConstraint::resetReductionWork();
  try {
    typing();
  } catch (const typeConstraint::reductionBudgetExceeded&) {
    // The message takes a 32-bit count, so the 64-bit work is capped at `UINT32_MAX` before the
    // cast instead of wrapping round to a small number.
    messageMgr::errorAndContinue(
        position,
        message::numberofentitiesexceedsthelimit(
            u"units of type analysis work in one clause",
            static_cast<std::uint32_t>(std::min<std::uint64_t>(typeConstraint::reductionWork(), UINT32_MAX)),
            static_cast<std::uint32_t>(typeConstraint::reductionBudget)));
    item.errorFlag(true);
    return false;
  }
  return true;
}

// Collects the constraints of the whole clause in one state and resolves them together, so a
// variable's type can come from the head or from the body. Anyflow calls and conversion
// distribution follow only once the types are resolved. A clause already marked erroneous is
// skipped.
void type_clause(eClassImplementation* implementation, const eClause* clause) {
  eTree::eClauseInfo& info = *clause->info;
  if (info.errorFlag()) return;
  typeConstraint::setCurrentValidity(&info);
  setThisType(implementation, info);
  const headTypes head = getHeadTypes(info);
  resetPrintNumbers();
  const bool typed = withinReductionBudget(info, info._getCursor(), [&] {
    // Each call consumes the state and returns the extended one, so the result must be assigned
    // back before `s` is used again.
    state s = type_input_terms(clause->arguments, head.arguments, head.ellipsis, head.flows, state{});
    s = type_formula(clause->body, std::move(s));
    s = type_output_terms(clause->arguments, head.arguments, head.flows, std::move(s));
    s = type_term(clause->result, head.result, literalSubtype::literal, std::move(s));
    typeConstraintState::resolveState(s);
  });
  // After an exceeded budget the types are incomplete, so neither the anyflows nor the
  // distribution may run on them.
  if (!typed) {
    typeConstraint::setCurrentValidity(nullptr);
    return;
  }
  typeConstraintState::resolveAnyflows(addClauseFamilyListener);
  // Distribution chooses operators by the types of the terms, so it has to come after
  // `resolveState`.
  distribute_list(clause->arguments);
  distribute(clause->result);
  distribute(clause->body);
  typeConstraint::setCurrentValidity(nullptr);
}

void type_clause_trapped(eClassImplementation* implementation, const eClause* clause) {
  clauseTrace tracing;
  clauseRecords records;
  try {
    type_clause(implementation, clause);
    // Released inside the `try`, so an entity exception raised while the records move is also
    // reported with its clause. Exceptions of other types pass through unchanged, and the
    // destructors still run.
    records.release();
  } catch (const eTree::entityException& e) {
    eTree::raiseEntityException(u"typeAnalysis", u"type_clause_trapped",
                                e.qualifiedText() + u" in " + eTree::eTools::_clause2Message(clause));
  }
}

// The object of a predicate delegation has no declared type to meet, so it is checked against a
// fresh type variable. The object of an interface delegation must fit the object type of that
// interface, built with the delegation's own parameters.
void type_delegation(const eTree::eDelegation* delegation) {
  if (is<eTree::eDelegation::predicatedelegation>(delegation)) {
    type_term_resolve(as<eTree::eDelegation::predicatedelegation>(delegation).object,
                      eTree::eTools::_mk_eTypeMetaVariable(u"T"));
    return;
  }
  const auto& d = as<eTree::eDelegation::interfacedelegation>(delegation);
  eTree::eScope* scope = d.interface->info->_getScope();
  type_term_resolve(d.object, scope->_scopeSupport()->_mkObjectType(d.interface->parameters));
}

// Can be reached from the declaration pass or from a use of the constant; whichever comes first
// does the work, and later calls return at the checked flag.
void maybe_type_constantDecl(const eTree::eMemberDeclaration* declaration) {
  if (!is<eTree::eMemberDeclaration::constant>(declaration)) return;
  eTree::eConstantInfo& constant = *eTree::eTools::_getConstantInfo(declaration);
  if (constant.isTypeChecked()) return;
  // The built-in constants and the compiler's own constants of a declared type come with types
  // and values the compiler made; their value terms name types that no phase resolves, so they
  // are not typed again.
  if (eTree::builtIn::embeddedScopesBuilder::isBuiltInClassDeclaration(constant.getOwnScope()) ||
      (constant.isInternal() && !is<TE::typemetavariable>(constant._getType()))) {
    constant.isTypeChecked(true);
    return;
  }
  // Set before the value is typed. A constant whose value leads back to itself then returns at the
  // check above instead of recursing without end.
  constant.isTypeChecked(true);
  // The types the analysis makes for the value go with the constant.
  const eTree::fileHolderRegionGuard withConstant(&constant);
  const eTypeExpression* type = constant._getType();
  // Decided before typing, because resolving the constraints may give the type variable a type,
  // and then the two cases could no longer be told apart.
  const bool isExplicit = !is<TE::typemetavariable>(type);
  {
    // The block ends before the type is set from the value, so the caller's validity info is
    // current again from there on.
    validityScope item(&constant);
    const eTerm* value = constant._getValueTerm();
    resetPrintNumbers();
    state final = type_term(value, type, literalSubtype::literal, state{});
    // Set again so that errors found while resolving go to this constant, whatever item
    // `type_term` left as the current one.
    typeConstraint::setCurrentValidity(&constant);
    typeConstraintState::resolveState(final);
  }
  setConstantType(isExplicit, constant);
  distribute(constant._getValueTerm());
}

// Compares the fact's type with the type of each property it is reported to implement. When a
// substitution is given, the property's type is rewritten with it first, so that type parameters
// are compared with their actual types.
void type_factVariable_asPropertyImplementation(eTree::eFactInfo& fact) {
  const eTypeExpression* factType = fact._getType();
  fact.tryGetImplementedProperty_nd(
      [&](eTree::ePredicateInfo* property, typeSubstitution* substitution, eTree::eClauseInfo* clause) {
        const eTypeExpression* propertyType =
            substitution ? substitution->_substitute(property->_getType()) : property->_getType();
        if (!checkType_forPropertyImplementedByFact(propertyType, factType)) {
          messageMgr::errorAndContinue(
              fact._getCursor(),
              message::facttypeisinconflictwithpropertytype(
                  eTree::eTools::_typeExpression2Message(factType),
                  eTree::eTools::_property2Message(static_cast<eTree::ePropertyInfo*>(property)),
                  eTree::eTools::_typeExpression2Message(propertyType)));
          messageMgr::seeAlso(property->_getCursor());
          // The clause is optional; when there is one it is marked erroneous, which makes
          // `type_clause` skip it later.
          if (clause) clause->errorFlag(true);
        }
        return true;
      });
}

// Only constants and fact variables have work to do here; other kinds of declaration pass through
// without effect.
void type_decl(const eTree::eMemberDeclaration* declaration) {
  if (is<eTree::eMemberDeclaration::constant>(declaration))
    maybe_type_constantDecl(declaration);
  else if (is<eTree::eMemberDeclaration::factvariable>(declaration))
    type_factVariable_asPropertyImplementation(*eTree::eTools::_getFactInfo(declaration));
}

void typeAnalyze_eImplementation(eClassImplementation* implementation) {
  scopeOf(implementation)._getDelegation_nd([](const eTree::eDelegation* delegation) {
    type_delegation(delegation);
    return true;
  });
  implementation->_getClause_nd([&](const eClause* clause) {
    type_clause_trapped(implementation, clause);
    return true;
  });
  // Must come last and before the next implementation, since the queued families are added to the
  // implementation passed here.
  typeAnalyze_addedClauses(implementation);
}

std::size_t clauseRecordPeakBytes() {
  return clauseRecordPeak();
}

void typeAnalyze(eTree::eCompilationUnit& unit, bool implementationsRun) {
  const sharedCandidateInstances::sharingScope sharing;
  const namedSubtypeAnswers::keepingScope keepingAnswers;
  const typeConstraint::operandKindScope keepingOperandKinds;
  clauseRecordPeak() = 0;
  try {
    // The declaration pass runs in full before any implementation, so the constants of these
    // scopes are typed before the clauses that may use them. Domain declarations are left out.
    unit._getPassScope_nd(implementationsRun, [](eTree::eScope* scope) {
      if (eTree::eScopeSupport* support = scope->_scopeSupport())
        support->_getMemberDeclaration_nd([](const eTree::eMemberDeclaration* member) {
          if (!is<eTree::eMemberDeclaration::domain>(member)) type_decl(member);
          return true;
        });
      return true;
    });
    unit._getClassImplementation_nd([](eClassImplementation* implementation) {
      typeAnalyze_eImplementation(implementation);
      return true;
    });
  } catch (...) {
    // The queue and the constraint state are shared across runs, so an aborted run must empty them
    // too, or its leftovers would enter the next one. The exception then goes on unchanged.
    addedClauseFamily().clear();
    typeConstraintState::clear();
    throw;
  }
  addedClauseFamily().clear();
  typeConstraintState::clear();
}

} // namespace cvx::compiler::typeAnalysis
