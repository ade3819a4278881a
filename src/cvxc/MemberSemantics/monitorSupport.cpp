// Generated monitor support. The working lists of one implementation's set-up live in a
// set-up object, so nothing carries over to the next implementation or unit. Generated terms name
// the built-in monitor predicates by name only; the scope linker resolves them with the other
// clause terms.
#include "cvxc/MemberSemantics/monitorSupport.h"

#include "cvxc/MemberSemantics/factSemantics.h"
#include "cvxc/MemberSemantics/monitorSemantics.h"
#include "cvxc/MemberSemantics/objectSemantics.h"
#include "cvxc/Semantics/scopeLinker.h"
#include "cvxc/Semantics/semanticCalculate.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eAnyflowInfo.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/Scope/eScopeInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/calculate/calculateServices.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eBasicDeclarations.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTools/eScopeTools.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/eTools/eTypeConstructors.h"
#include "cvxc/eTree/eTreeMake.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace cvx::compiler::monitorSupport {

using namespace eTree;

namespace {

// The downcast is unchecked: it relies on each `eClassImplementation` handed to this code being an
// `eClassImplementationScope`, the class that holds the monitor slots filled in below.
eClassImplementationScope* scopeOf(eClassImplementation* implementation) {
  return static_cast<eClassImplementationScope*>(implementation);
}

// The handle type comes from the basic declarations current at the time of the call, so these must
// be in place before any control fact is made. Their absence is reported as an internal error, not
// as a user error.
const eMemberDeclaration* handleDomain(const cursor& at) {
  const eMemberDeclaration* handle = eTypeTools::currentBasicDeclarations().handleDeclaration;
  if (!handle) messageMgr::internalError(at, u"monitorSemantics::init_MonitorSupport: No handle domain");
  return handle;
}

// Builds the application `name(arguments)`. The name stays an unresolved term here, so a misspelt
// predicate name shows up only when the scope linker runs over the generated clause.
const eTerm* call(const cursor& at, std::u16string_view name, std::vector<const eTerm*> arguments) {
  return mkTerm::termapplication(eApplicationInfo::_new(at),
                                 monitorSemantics::_mk_NamedTerm(at, mkName(name)),
                                 mkList<eTerm>(std::span<const eTerm* const>(arguments)));
}

const eTerm* callOf(const cursor& at, const eMemberDeclaration* member) {
  return mkTerm::termapplication(eApplicationInfo::_new(at),
                                 monitorSemantics::_mk_NamedTerm_eMemberDeclaration(at, member), {});
}

// Wraps a goal so that its success or failure becomes a boolean value. This lets the outcome of a
// guard be passed as an argument to `_create_entry_guard` and `_set_signaled`.
const eTerm* toBoolean(const cursor& at, const eTerm* goal) {
  return mkTerm::tobooleanoperation(eTermInfo::_new(at), goal);
}

// Callers pass at least one term: `factOperations_` and the closing terms contain the one for
// `_monitor_fact`, and `setEvents_` is tested for emptiness beforehand.
const eTerm* conjunction(const std::vector<const eTerm*>& terms) {
  return eTools::_mk_andTerm_list(mkList<eTerm>(std::span<const eTerm* const>(terms)));
}

// The set-up of one monitor implementation I of kind K; C is I's cursor throughout.
class monitorSetUp {
public:
  monitorSetUp(phase4Context& context, eClassImplementation* implementation, eMemberKind kind)
      : context_(context), implementation_(implementation), kind_(kind), at_(implementation->_getCursor()) {}

  // The steps depend on each other. The functors of the control facts return the database domain,
  // so it must exist first; the domain gets its real type only after every guard has added its
  // functor; and the initializer, event and closing predicates are built from lists that the entry
  // step completes. Run it once per implementation, because each run adds the members anew.
  void run() {
    _add_EmptyDatabase();
    init_CommonMonitorData();
    updateMonitorEntryWithCheckAll();
    databaseSemantic();
    createMonitorInitializationPredicate_withClause();
    // Null means that no entry has a guard. There are then no events to set, and no
    // `_leave_guarded_monitor` is generated.
    if (const eMemberDeclaration* setEvents = _add_SetQuardEventsPredicateIfNeed())
      add_LeaveGuardedMonitorPredicate(setEvents);
    // Only monitors of kind `objectmember` get closing code. For other kinds the set-up ends here,
    // and neither `_close_monitor` nor a finaliser clause is made.
    if (kind_ != eMemberKind::objectmember) return;
    add_CloseMonitorPredicate();
    addOrExtendFinalizerIfNeed();
  }

private:
  void link(const eMemberDeclaration* member) {
    scopeLinker::link_eMemberDeclaration_withCurrentScope(context_, member, implementation_);
  }

  // --- The database and its control facts
  void _add_EmptyDatabase() {
    // The domain starts with an empty list of functors because the functors need it as their
    // return type. `databaseSemantic` replaces this provisional type later, and only then is the
    // domain linked and checked.
    const eMemberName* name = mk_eMemberName(mkName(u"_monitor_db"));
    eDomainInfo* info = eDomainInfo::_new_FactDB(at_, 0, name->name.text, implementation_,
                                                 mkTypeExpression::compoundtype({}, mkTerm::noterm()), kind_);
    info->isInternal(true);
    database_ = mkMemberDeclaration::domain(info, name, {});
    implementation_->addDomain(database_);
    // The constant carries the same name as the domain and stands for the database itself. Unlike
    // the domain, it is linked and calculated at once.
    const eMemberDeclaration* constant = eTools::_createNamedFactDatabaseConstant(at_, name, implementation_);
    link(constant);
    calculate::services().constantSemantic(*static_cast<eConstantInfo*>(constant->info));
  }

  // Makes one handle-valued fact variable and enters it in all the working lists: the fact for
  // closing, its functor for the database type, and its initialisation term for
  // `_monitor_initializer`. `guard` is null for the critical region, which therefore can't be
  // found through the guard lookup.
  const eMemberDeclaration* _add_ControlFactVariable(eName name, const eTerm* initialValue,
                                                     const eMemberInfo* guard) {
    const eMemberDeclaration* handle = handleDomain(at_);
    eFactInfo* info = eFactInfo::_new_FactVariable(at_, 0, name.text, implementation_,
                                                   eTools::_mk_typeName(handle, at_), initialValue, kind_);
    info->isInternal(true);
    const eMemberDeclaration* fact = mkMemberDeclaration::factvariable(info, mk_eMemberName(name), kind_);
    implementation_->addMember_withCheck(fact);
    link(fact);
    // The position in this list decides the closing order, so a fact must be appended when it is
    // created.
    controlFacts_.push_back(fact);
    if (guard) factByGuard_.emplace(guard, fact);
    // Must come after the database domain is made, as the functor's result type is a type name
    // taken from `database_`.
    add_ControlFactFunctor(fact, info, handle);
    factOperations_.push_back(factSemantics::_mkFactVariableInitializationTerm(fact));
    return fact;
  }

  // Declares the functor under the name of its fact, with one handle argument and the database as
  // result, for example `_monitor_fact : (handle) -> _monitor_db`. The fact's information is
  // passed to the functor's and the functor is recorded on the fact, so each can be reached from
  // the other.
  void add_ControlFactFunctor(const eMemberDeclaration* fact, eFactInfo* factInfo,
                              const eMemberDeclaration* handle) {
    eArrowTypeInfo* arrow =
        eArrowTypeInfo::_new(at_, basicTypes::predicateMode::pm_procedure, eCallingConvention::cc_ravave);
    // Must agree with the single handle type in the argument list below and with the arity 1 given
    // to the functor information.
    arrow->originalArity(1);
    const eTypeExpression* type = mkTypeExpression::arrowtype(
        arrow, eTypeExpressionList::_fixed(mkList<eTypeExpression>({eTools::_mk_typeName(handle, at_)})),
        mkEllipsisType::noellipsis(), eTools::_mk_typeName(database_, at_),
        mkFlowPattern::anyflowpattern(eAnyflowInfo::_new(at_)));
    eFunctorInfo* info =
        eFunctorInfo::_new_FactOrFactVariable(at_, 1, fact->name->name.text, implementation_, type, factInfo);
    info->isInternal(true);
    factInfo->factFunctor(info);
    const eMemberDeclaration* functor = mkMemberDeclaration::functor(info, fact->name);
    implementation_->addMember_withCheck(functor);
    link(functor);
    functors_.push_back(functor);
  }

  // Runs before any guard is looked at, so `_monitor_fact` is the first element of each
  // creation-order list: it is initialised first and closed last.
  void init_CommonMonitorData() {
    const eMemberDeclaration* fact =
        _add_ControlFactVariable(mkName(u"_monitor_fact"), call(at_, u"_create_monitor", {}), nullptr);
    // `add_LeaveGuardedMonitorPredicate` reads the region back from here to name the fact it
    // passes to `_leave_monitor`.
    scopeOf(implementation_)->monitorCriticalRegion(fact);
  }

  // --- Entries and their guards
  const eMemberDeclaration* _tryGetRegisteredFact_byGuard(const eMemberInfo* guard) const {
    // The key is the guard's member information and not its name, so two entries share a fact only
    // if they refer to the same guard predicate.
    const auto found = factByGuard_.find(guard);
    return found == factByGuard_.end() ? nullptr : found->second;
  }

  const eMemberDeclaration* _add_GuardFactVariable(const eMemberDeclaration* guard) {
    // Symbol and text are derived separately, each from its counterpart in the guard's name. A
    // guard `canRead` gives `_canRead_fact`.
    const eName name{runtime::InsertSymbol(u"_" + std::u16string(guard->name->name.symbol) + u"_fact"),
                     mkName(u"_" + std::u16string(guard->name->name.text) + u"_fact").text};
    // An object monitor creates the guard handle with the state `false` and doesn't call the guard
    // during initialisation. For the other kinds the guard is evaluated at that point and its
    // outcome is the initial state.
    const eTerm* state = kind_ == eMemberKind::objectmember
                             ? monitorSemantics::_mk_NamedTerm(at_, mkName(u"false"))
                             : toBoolean(at_, callOf(at_, guard));
    const eMemberDeclaration* fact =
        _add_ControlFactVariable(name, call(at_, u"_create_entry_guard", {state}), guard->info);
    // Adds one conjunct for `_set_guard_events`, which evaluates the guard again and passes the
    // result to `_set_signaled` with the guard's handle. It is added once per distinct guard,
    // however many entries use that guard.
    setEvents_.push_back(call(
        at_, u"_set_signaled",
        {monitorSemantics::_mk_NamedTerm_eMemberDeclaration(at_, fact), toBoolean(at_, callOf(at_, guard))}));
    return fact;
  }

  // Gives a guarded entry its control fact, reusing an existing one. If `get` and `peek` are both
  // guarded by `notEmpty`, the first creates `_notEmpty_fact` and the second finds it, leaving one
  // handle and one event term. An entry without a guard stays unchanged. The guard fact must still
  // be unset on arrival; a set one means that the entry was already processed, which is an
  // internal error.
  void updateMonitorEntry(eMonitorEntry* entry) {
    const eMemberDeclaration* member = entry->predicateOrProperty();
    if (entry->guardControlFact())
      messageMgr::internalErrorf(
          eTools::_getCursor_eMemberDeclaration(member), u"%s: Incorrect info for monitor entry '%s'",
          std::u16string(u"monitorSemantics::ensure_noGuardControlFact"), eTools::_member2Message(member));
    const eMemberDeclaration* guard = entry->guardPredicate();
    if (!guard) return;
    const eMemberDeclaration* fact = _tryGetRegisteredFact_byGuard(guard->info);
    entry->guardControlFact(fact ? fact : _add_GuardFactVariable(guard));
  }

  void updateMonitorEntryWithCheckAll() {
    // The entries are gathered before any is updated, because an update can add facts and functors
    // to the implementation whose entries are being enumerated.
    std::vector<eMonitorEntry*> entries;
    scopeOf(implementation_)->_getMonitorEntry_nd([&](eMonitorEntry* entry) {
      entries.push_back(entry);
      return true;
    });
    for (eMonitorEntry* entry : entries) {
      if (ePredicateInfo* predicate =
              eTools::_tryGetPredicateOrPropertyPredicateInfo(entry->predicateOrProperty()))
        monitorSemantics::checkEntryMode(predicate, entry->predicateOrProperty());
      updateMonitorEntry(entry);
    }
  }

  // Replaces the provisional type by one listing all functors, so no control fact may be added
  // afterwards. With a single guard `g` the alternatives are `_monitor_fact` and `_g_fact`, in
  // that order. Type and unique type are set to the same expression before the domain is updated,
  // linked and checked.
  void databaseSemantic() {
    auto* info = static_cast<eDomainInfo*>(database_->info);
    const eTypeExpression* type = mkTypeExpression::compoundtype(
        mkList<eMemberDeclaration>(std::span<const eMemberDeclaration* const>(functors_)), mkTerm::noterm());
    info->setType(type);
    info->setUniqueType(type);
    info->sem_initialUpdate(database_);
    link(database_);
    semanticCalculate::domainSemantic(*info);
  }

  // --- Generated predicates
  const eMemberDeclaration* addNullaryPredicate(std::u16string_view name, eMemberKind kind,
                                                eCallingConvention convention, const eTerm* body) {
    // The declaration is made first because the clause is attached to it. All predicates built
    // this way have procedure mode.
    const eMemberDeclaration* predicate = monitorSemantics::_add_InternalNullaryPredicateDecl(
        at_, mkName(name), implementation_, kind, convention, basicTypes::predicateMode::pm_procedure);
    monitorSemantics::add_InternalNullaryPredicateClause(at_, predicate, body, implementation_);
    return predicate;
  }

  // The body is the conjunction of the initialisation terms of all control facts in creation
  // order, with `_monitor_fact` first. Entries must have been processed by now, or the handles of
  // their guards would not be created.
  void createMonitorInitializationPredicate_withClause() {
    addNullaryPredicate(u"_monitor_initializer", kind_, eCallingConvention::cc_ravave,
                        conjunction(factOperations_));
  }

  const eMemberDeclaration* _add_SetQuardEventsPredicateIfNeed() {
    if (setEvents_.empty()) return nullptr;
    const eMemberDeclaration* predicate = addNullaryPredicate(
        u"_set_guard_events", kind_, eCallingConvention::cc_ravave, conjunction(setEvents_));
    // Recorded on the implementation, in addition to being called from `_leave_guarded_monitor`.
    scopeOf(implementation_)->evaluateGuardsPredicate(predicate);
    return predicate;
  }

  // The body reads `_set_guard_events(), _leave_monitor(_monitor_fact)`. The order matters: the
  // guards are evaluated and their handles updated before the call that leaves the critical
  // region.
  void add_LeaveGuardedMonitorPredicate(const eMemberDeclaration* setEvents) {
    const cursor at = setEvents->info->_getCursor();
    const eMemberDeclaration* region = scopeOf(implementation_)->monitorCriticalRegion();
    const eTerm* body = eTools::_mk_andTerm(
        callOf(at, setEvents),
        call(at, u"_leave_monitor", {monitorSemantics::_mk_NamedTerm_eMemberDeclaration(at, region)}));
    const eMemberDeclaration* predicate =
        addNullaryPredicate(u"_leave_guarded_monitor", kind_, eCallingConvention::cc_ravave, body);
    // No clause generated here calls this predicate, so it is marked as used explicitly.
    predicate->info->setUsed(eMemberInfo::isUsedState::usedstate);
    scopeOf(implementation_)->leaveGuardedMonitorPredicate(predicate);
  }

  // Binds the result of `_close_monitor_or_guard` to an anonymous variable, since the call returns
  // a value that `_close_monitor` has no use for.
  const eTerm* _mk_CloseEntityTerm(const eMemberDeclaration* fact) {
    const cursor at = fact->info->_getCursor();
    return mkTerm::bind(
        eBaseInfo::_new(at), mkLocation::anonymous(eVariableInfo::_new(at)),
        call(at, u"_close_monitor_or_guard", {monitorSemantics::_mk_NamedTerm_eMemberDeclaration(at, fact)}));
  }

  void add_CloseMonitorPredicate() {
    std::vector<const eTerm*> closings;
    // Walks the facts backwards. With guards `a` and `b` the list is `_monitor_fact`, `_a_fact`,
    // `_b_fact`, and the clause closes `_b_fact`, `_a_fact` and then `_monitor_fact`.
    for (auto fact = controlFacts_.rbegin(); fact != controlFacts_.rend(); ++fact)
      closings.push_back(_mk_CloseEntityTerm(*fact));
    const eMemberDeclaration* predicate = addNullaryPredicate(
        u"_close_monitor", eMemberKind::objectmember, eCallingConvention::cc_stdcall, conjunction(closings));
    predicate->info->setUsed(eMemberInfo::isUsedState::usedstate);
    scopeOf(implementation_)->closeMonitorPredicate(predicate);
  }

  // Adds the declaration `finalize` and one clause whose body calls `_close_monitor`. It does so
  // only when the implementation has no `finalize` clauses. `add_CloseMonitorPredicate` must have
  // run before, as the call is built from the predicate it records.
  void addOrExtendFinalizerIfNeed() {
    if (scopeOf(implementation_)->_lookUp_FinalizeClauseFamily()) return;
    // `false` records that the implementation itself writes no `finalize` clauses; the single
    // clause is supplied just below.
    const eMemberDeclaration* finalize =
        objectSemantics::_addFinalizePredicateDeclaration(implementation_, false);
    const cursor at = finalize->info->_getCursor();
    eClauseInfo* info = eClauseInfo::_new(at);
    info->setMemberDeclaration(finalize);
    const eClause* clause =
        mk_eClause(info, mk_eClauseName(eBaseInfo::_new(at), finalize->name->name), {}, mkTerm::noterm(),
                   callOf(at, scopeOf(implementation_)->closeMonitorPredicate()));
    scopeOf(implementation_)->addClauseFamily(mkList<eClause>({clause}));
  }

  phase4Context& context_;
  eClassImplementation* implementation_;
  eMemberKind kind_;
  cursor at_;
  // Set by the first step and read by the functors and by `databaseSemantic`; null until then.
  const eMemberDeclaration* database_ = nullptr;
  std::vector<const eTerm*> factOperations_;            // creation order
  std::vector<const eMemberDeclaration*> functors_;     // creation order
  std::vector<const eTerm*> setEvents_;                 // creation order
  std::vector<const eMemberDeclaration*> controlFacts_; // creation order
  // The control fact of each guard predicate (by its information); looked up only.
  std::unordered_map<const eMemberInfo*, const eMemberDeclaration*> factByGuard_;
};

} // namespace

// The temporary object holds all the lists and is dropped on return. What outlasts it are the
// members added to the implementation and the declarations recorded on it and on its entries.
void init_MonitorSupport(phase4Context& context, eClassImplementation* implementation, eMemberKind kind) {
  monitorSetUp(context, implementation, kind).run();
}

void init_MonitorSupportAll(phase4Context& context) {
  // The implementations are collected first, so that members are added only after the walk over
  // the unit has ended.
  std::vector<eClassImplementation*> implementations;
  context.unit->_getClassImplementation_nd([&](eClassImplementation* implementation) {
    implementations.push_back(implementation);
    return true;
  });
  for (eClassImplementation* implementation : implementations)
    if (const std::optional<eMemberKind> kind = scopeOf(implementation)->_tryGetMonitorKind())
      init_MonitorSupport(context, implementation, *kind);
}

} // namespace cvx::compiler::monitorSupport
