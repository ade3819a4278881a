// The facts initialisation check of one class implementation: gathers the single facts and fact
// variables, runs the static check of the initializers and the dynamic check of the
// constructors, and reports the facts that nothing initialises. Each fact is reported at most
// once per class implementation.
#include "cvxc/Normalize2/factsInitializationCheck/factsCheck.h"

#include "cvxc/Normalize2/factsInitializationCheck/factsInitializationCheck.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTools/eScopeTools.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"

namespace cvx::compiler::factsInitializationCheck {

// Does nothing unless the run is over implementations. Each implementation gets a fresh
// factsCheck, so the gathered facts, their modes and the record of reported facts are not carried
// from one class to the next.
void check_eCompilationUnit(eCompilationUnit* unit, bool implementationsRun) {
  if (!implementationsRun) return;
  unit->_getClassImplementation_nd([](eClassImplementation* implementation) {
    factsCheck(static_cast<eClassImplementationScope*>(implementation)).checkClassImplementation();
    return true;
  });
}

factsCheck::factsCheck(eClassImplementationScope* implementation) : classimplementation_(implementation) {}

// The order matters. Both checks work on the facts gathered first, and the dynamic check demands
// from constructors only those object facts that the static check has not marked as initialized.
void factsCheck::checkClassImplementation() {
  gatherSingleFacts();
  if (singlefact_.empty()) return;
  checkFactsInitialization_inStatic();
  checkFactsInitialization_inDynamic();
}

// --- Facts ----------------------------------------------------------------------------------

bool factsCheck::isSingleUserFact(const eFactInfo* fact) {
  // Internal facts are left out here, so everything held in singlefact_ is a user's own fact.
  return fact->factMode() == basicTypes::predicateMode::pm_procedure && !fact->isInternal();
}

// Does not look at the fact mode, so it also accepts facts that singlefact_ does not hold. A fact
// represented as erroneous is excluded: it needs no initial value.
bool factsCheck::isNotErroneousUserObjectFact(const eFactInfo* fact) {
  return fact->factKind() == eMemberKind::objectmember && !fact->isInternal() &&
         fact->factRepresentationKind() != basicTypes::factRepresentationKind::representfactas_erroneous;
}

// Has no test for internal facts, because it is applied to entries of singlefact_, where
// gatherSingleFacts has already dropped them.
bool factsCheck::classSingleFactMustBeInitialized(const eFactInfo* fact) {
  return fact->factKind() == eMemberKind::classmember &&
         fact->factRepresentationKind() != basicTypes::factRepresentationKind::representfactas_erroneous;
}

// Gives null when the term has no selector, when the selector names no member, or when the member
// is neither a fact nor a functor of one. Callers can therefore try it on an arbitrary term.
eFactInfo* factsCheck::_tryGetFactInfo_eTerm(const eTerm* term) {
  const eSelector* selector = eTools::_tryGetSelector_eTerm_full(term);
  if (!selector) return nullptr;
  const eMemberDeclaration* member = selector->info->_tryGetMemberDeclaration();
  return member ? eTools::_tryGetFactInfoFromFactOrFunctor(member) : nullptr;
}

// For terms already known to be facts: a failed lookup is an internal error, so the result is
// never null.
eFactInfo* factsCheck::_getFactInfo_eTerm(const eTerm* term) {
  if (eFactInfo* fact = _tryGetFactInfo_eTerm(term)) return fact;
  messageMgr::internalErrorf(eTools::_getCursor_eTerm(term), u"%s: Fact term is expected '%s'",
                             std::u16string(u"getFactInfo_eTerm"), eTools::_term2Message(term));
}

// Fact operations other than assertions give null as well, since only an assertion can set a
// value.
const eTerm* factsCheck::_tryGetAssertedFactTerm(const eTerm* term) {
  if (!is<eTerm::factoperation>(term)) return nullptr;
  const auto& operation = as<eTerm::factoperation>(term);
  return eTools::isAssertionFactOperation(operation.operation) ? operation.fact : nullptr;
}

// Each fact starts as im_none, meaning that no initializer has been seen to set it. The
// declaration is stored beside it because the reports build their text from the member.
void factsCheck::gatherSingleFacts() {
  classimplementation_->_scopeSupport()->_getNonDomain_nd([&](const eMemberDeclaration* member) {
    if (is<eMemberDeclaration::fact>(member) || is<eMemberDeclaration::factvariable>(member))
      if (eFactInfo* fact = eTools::_tryGetFactInfo(member); fact && isSingleUserFact(fact))
        singlefact_.insert(fact, singleFactInfo{member, initMode::im_none});
    return true;
  });
}

// --- Initializers -----------------------------------------------------------------------------

namespace {
// The check runs after the object argument was added: the object facts initializer takes its
// object as its only argument, the class facts initializer has none.
constexpr std::uint32_t classInitializerArity = 0;
// The arity is part of the lookup key. Searching for the object initializer with 0 arguments would
// find no clause, and its check would be skipped without a message.
constexpr std::uint32_t objectInitializerArity = 1;
} // namespace

// Returns the first clause of the family matching the name and arity as a predicate without
// ellipsis, or null when there is none. An absent initializer is a normal case for the callers.
const eClause* factsCheck::_lookUp_FactInitializerClause(eSymbol name, std::uint32_t arity) const {
  const auto family = classimplementation_->_lookUp_ClauseFamily(eClassImplementationScope::clauseProperties{
      name, arity, eEllipsis::noellipsis, basicTypes::predicateOrFunction::predicatekind});
  if (!family || family->empty()) return nullptr;
  return (*family)[0];
}

void factsCheck::checkFactsInitialization_inStatic() {
  const auto [classComplex, objectComplex] = classimplementation_->hasComplexFactInitializers();
  if (const eClause* clause = _lookUp_FactInitializerClause(
          runtime::InsertSymbol(u"_class_facts_initializer"), classInitializerArity))
    checkStaticFactsInitialization_ClauseAll(clause, classComplex, classInitializerArity);
  // Runs after the class initializer has marked what it sets, and also when there is no such
  // initializer; then every class fact that needs a value is reported. Object facts are not
  // reported here, because a constructor may still set them.
  check_AllClassSingleFactsAreStaticalyInitialized();
  if (const eClause* clause = _lookUp_FactInitializerClause(
          runtime::InsertSymbol(u"_object_facts_initializer"), objectInitializerArity)) {
    // Dependencies on class facts are ignored only while the object initializer is checked. The
    // former value is put back so the setting does not leak into later checks.
    const bool ignored = std::exchange(ignoredependencyonclassfact_, true);
    checkStaticFactsInitialization_ClauseAll(clause, objectComplex, objectInitializerArity);
    ignoredependencyonclassfact_ = ignored;
  }
}

// A simple initializer is checked directly. A complex one only calls assistant clauses, so each
// assistant is checked in its place, in the order of the calls, with the arity of the main clause.
void factsCheck::checkStaticFactsInitialization_ClauseAll(const eClause* clause, bool complex,
                                                          std::uint32_t arity) {
  if (!complex) {
    checkStaticFactsInitialization_Clause(clause, arity);
    return;
  }
  const std::vector<const eClause*> assistants = _gatherInitClauses(clause->body, arity);
  // An initializer marked complex must call at least one assistant; finding none means the clause
  // does not have the expected form.
  if (assistants.empty())
    messageMgr::internalErrorf(clause->info->_getCursor(),
                               u"%s: Illegal fact initializer equitant clause '%s' in class '%s'",
                               std::u16string(u"getActualInitClauses_fromMainInitClause"),
                               eTools::_member2Message(clause->info->_getMemberDeclaration()),
                               std::u16string(classimplementation_->originalName()));
  for (const eClause* assistant : assistants) checkStaticFactsInitialization_Clause(assistant, arity);
}

// The assistant clauses that the conjunction of calls names, in order; a loop over the right
// spine of the conjunction, so long bodies need no deep recursion.
std::vector<const eClause*> factsCheck::_gatherInitClauses(const eTerm* body, std::uint32_t arity) const {
  std::vector<const eClause*> clauses;
  std::vector<const eTerm*> pending{body};
  while (!pending.empty()) {
    const eTerm* term = pending.back();
    pending.pop_back();
    if (is<eTerm::andterm>(term)) {
      // The right side is pushed first so that the left is popped first. For (a, (b, c)) the stack
      // yields a, then the inner conjunction, then b and c, which keeps the order of execution.
      pending.push_back(as<eTerm::andterm>(term).right);
      pending.push_back(as<eTerm::andterm>(term).left);
    } else if (is<eTerm::termapplication>(term)) {
      // A call counts only if its name leads to a predicate clause of this class with the same
      // arity. Other calls and other kinds of term are passed over silently.
      if (const eSelector* selector = eTools::_tryGetSelector_eTerm(as<eTerm::termapplication>(term).applied))
        if (const eClause* clause = _lookUp_FactInitializerClause(selector->name.symbol, arity))
          clauses.push_back(clause);
    }
  }
  return clauses;
}

void factsCheck::check_AllClassSingleFactsAreStaticalyInitialized() {
  for (auto& [fact, info] : singlefact_.entries())
    if (info.mode != initMode::im_staticinitialization && classSingleFactMustBeInitialized(fact))
      errorReport_noInitializationForSingleFact(const_cast<eFactInfo*>(fact), info.member);
}

// The fact must be among those in singlefact_, else it is an internal error. During the
// constructor check that map is a fresh copy for each constructor, so a mode set for one does not
// count for the next.
void factsCheck::registerSingleFactInitialization(eFactInfo* fact, initMode mode) {
  singleFactInfo* entry = singlefact_.find(fact);
  if (!entry)
    messageMgr::internalErrorf(fact->_getCursor(), u"%s: Single fact not found '%s'",
                               std::u16string(u"factsInitializationCheck::registerSingleFactInitialization"),
                               std::u16string(fact->originalName()));
  // Only static initialization insists on an untouched entry: a second initializer for the same
  // fact is an internal error. A dynamic registration simply overwrites the mode.
  if (mode == initMode::im_staticinitialization && entry->mode != initMode::im_none)
    messageMgr::internalErrorf(fact->_getCursor(), u"%s: Duplicated single fact initialization '%s'",
                               std::u16string(u"ensure_notInitialized"),
                               std::u16string(fact->originalName()));
  entry->mode = mode;
}

// --- Reports ----------------------------------------------------------------------------------

void factsCheck::registerErrorReport(const eFactInfo* fact) {
  // The flag stays false until checkConstructorClause sets it again for the next constructor,
  // while the record of reported facts is kept for the whole class implementation.
  tobecontinued_ = false;
  errorreported_.add(fact);
}

// The fact need not be in singlefact_: a fact that an initializer reads may be of another mode,
// and the constructor check narrows the map. Its original name is used then.
std::u16string factsCheck::_getFactString_foErrorReport(eFactInfo* fact) {
  if (const singleFactInfo* entry = singlefact_.find(fact)) return eTools::_member2Message(entry->member);
  return std::u16string(fact->originalName());
}

void factsCheck::errorReport_noInitializationForSingleFact(eFactInfo* fact,
                                                           const eMemberDeclaration* member) {
  if (isAlreadyReported(fact)) return;
  messageMgr::errorAndContinue(fact->_getCursor(),
                               message::noinitializationforsinglefact(eTools::_member2Message(member)));
  registerErrorReport(fact);
}

// The message is placed at the fact and followed by a reference to the constructor. If two
// constructors both leave a fact unset, only the first one walked is named.
void factsCheck::errorReport_noInitializationForSingleFact_inClause(eFactInfo* fact,
                                                                    const eMemberDeclaration* member,
                                                                    const eClause* clause) {
  if (isAlreadyReported(fact)) return;
  messageMgr::errorAndContinue(fact->_getCursor(),
                               message::noinitializationforsinglefact_inconstructor(
                                   eTools::_member2Message(member), eTools::_clause2Message(clause)));
  messageMgr::seeAlso(clause->info->_getCursor());
  registerErrorReport(fact);
}

// The fact being initialized is the one marked as reported. The fact it reads is only referred to,
// so it can still get a report of its own.
void factsCheck::errorReport_incorrectSingleFactStaticInitialization(eFactInfo* fact, eFactInfo* read) {
  if (isAlreadyReported(fact)) return;
  messageMgr::errorAndContinue(
      fact->_getCursor(), message::incorrectfactstaticinitialization(_getFactString_foErrorReport(fact),
                                                                     _getFactString_foErrorReport(read)));
  messageMgr::seeAlso(read->_getCursor());
  registerErrorReport(fact);
}

void factsCheck::errorReport_recursion(eFactInfo* fact, const cursor& at) {
  // Set before the test for an earlier report, so the fact is flagged as recursive even when no
  // second message is given.
  fact->recursionFlag(1);
  if (isAlreadyReported(fact)) return;
  messageMgr::errorAndContinue(fact->_getCursor(),
                               message::recursivedeclaration(_getFactString_foErrorReport(fact)));
  messageMgr::seeAlso(at);
  registerErrorReport(fact);
}

// The first clause of the class implementation that belongs to the member the selector names.
const eClause* factsCheck::_lookUpClause_eNamedTermInfo(const eSelector* selector) const {
  const eMemberDeclaration* member = selector->info->_tryGetMemberDeclaration();
  if (!member) return nullptr;
  // Member infos are compared rather than declarations, since the selector and the clause may
  // reach the same member through different declaration nodes. The result is null when the
  // selector names no member or this class implementation has no clause for it.
  const eMemberInfo* wanted = eTools::_getMemberInfo(member);
  const eClause* found = nullptr;
  classimplementation_->_getClause_nd([&](const eClause* clause) {
    const eMemberDeclaration* own = clause->info->_tryGetMemberDeclaration();
    if (own && eTools::_getMemberInfo(own) == wanted) {
      found = clause;
      // Returning false ends the enumeration, so a later clause of the same member cannot replace
      // the first.
      return false;
    }
    return true;
  });
  return found;
}

} // namespace cvx::compiler::factsInitializationCheck
