// The inference of cut modes: which rule of the algebra applies to which term, how leaves get
// their modes, and the check of a clause against its declaration.

#include "cvxc/ModeAnalysis/modeAnalysis.h"

#include "cvxc/ModeAnalysis/cutModeAlgebra.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/Scope/smallVector.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTools/ePredicateOrigins.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeConstructors.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"

#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace cvx::compiler::modeAnalysis {

using namespace eTree;
using basicTypes::predicateMode;
using cutMode::mode;

namespace {

// The validity object that the checking combinators report through: the clause being analysed in
// phase 9, and outside it one object of its own, so that on-demand reports mark no clause.
eValidityInfo& initialValidity() {
  static eValidityInfo* initial = new eValidityInfo(basicTypes::_createPredefinedCursor());
  return *initial;
}
eValidityInfo* currentValidity = nullptr;
std::uint64_t argumentWalks = 0;

eValidityInfo& validity() {
  return currentValidity ? *currentValidity : initialValidity();
}

// Puts the previous validity object back when the clause is done, also on an exception.
class validityScope {
public:
  explicit validityScope(eValidityInfo& clause) : previous_(currentValidity) { currentValidity = &clause; }
  ~validityScope() { currentValidity = previous_; }
  validityScope(const validityScope&) = delete;
  validityScope& operator=(const validityScope&) = delete;

private:
  eValidityInfo* previous_;
};

using cutMode::modeFlags;

// The walk is written once for two values. Phase 9 and the tree services carry modeFlags: which
// outcomes a term has, read where its information stores them and stored where it stores none,
// with the checks of the combinators made on the way. Where a check or the clause's check places a
// message at an outcome, the mode with its cursors is worked out by walking the part again with
// `mode` as the value: that walk reads and stores nothing, checks nothing, and follows the same
// rules, so that its outcomes are the flags'.
template <class V> constexpr bool withCursors = std::is_same_v<V, mode>;

template <class V> V _ma_eTerm1(const eTerm* term);

bool hasCachedMode(const eTerm* term) {
  const eFormulaInfo* info = eTools::_tryGetTermInfo(term);
  return info && info->hasCutMode();
}

modeFlags storedFlags(const eFormulaInfo& info) {
  return cutMode::flagsOf(*info._tryGetCutModeOutcomes());
}

void store(eFormulaInfo* info, const modeFlags& flags) {
  if (info) info->setCutModeOutcomesOfParts(cutMode::outcomesOf(flags));
}

// The mode of the term, walked on a fresh stack segment where this one has no room left.
template <class V> V walkedMode(const eTerm* term) {
  // Accelerate the common case: with room here, the mode is made where it is returned, not copied.
  if (deepStack::hasRoom()) return _ma_eTerm1<V>(term);
  V result;
  deepStack::call([&] { result = _ma_eTerm1<V>(term); });
  return result;
}

// Computes the flags of a term whose information (if any) stores none, and stores them there.
modeFlags calculateAndStore(const eTerm* term, eFormulaInfo* info) {
  const modeFlags result = walkedMode<modeFlags>(term);
  store(info, result);
  return result;
}

template <class V> V cutModeOf(const eTerm* term) {
  if constexpr (withCursors<V>) {
    return walkedMode<mode>(term);
  } else {
    eFormulaInfo* info = eTools::_tryGetTermInfo(term);
    if (info && info->hasCutMode()) return storedFlags(*info);
    return calculateAndStore(term, info);
  }
}

// The modes with cursors of the terms that references share, each worked out once in a walk with
// cursors (the flags walk keeps them in the terms' information): a term referenced from many
// places, itself referencing others, is not walked once per path to it.
using referencedModes = std::unordered_map<const eTerm*, mode>;
referencedModes* referencedInWalk = nullptr;

mode referencedCursors(const eTerm* referenced) {
  if (!referencedInWalk) return walkedMode<mode>(referenced);
  if (const auto found = referencedInWalk->find(referenced); found != referencedInWalk->end())
    return found->second;
  const mode walked = walkedMode<mode>(referenced);
  referencedInWalk->emplace(referenced, walked);
  return walked;
}

// The mode of the term with its cursors, walked once with the memory of referenced terms.
mode cursorsOf(const eTerm* term) {
  referencedModes referenced;
  struct restore {
    referencedModes* outer;
    ~restore() { referencedInWalk = outer; }
  } const restoring{std::exchange(referencedInWalk, &referenced)};
  return walkedMode<mode>(term);
}

// The mode of the term with its cursors, for a message: the outcomes are the flags given (those
// phase 9 found); an outcome the walk places nowhere is placed at the term.
mode cursorsFor(const eTerm* term, const modeFlags& flags) {
  const mode walked = cursorsOf(term);
  const basicTypes::cursor at = eTools::_getCursor_eTerm(term);
  const auto field = [&](bool isSet, const cutMode::cursorOpt& found) {
    if (!isSet) return cutMode::cursorOpt();
    return found ? found : cutMode::cursorOpt(at);
  };
  return mode{field(flags.FailPreCut, walked.FailPreCut), field(flags.FailPostCut, walked.FailPostCut),
              field(flags.SucceedPreCut, walked.SucceedPreCut),
              field(flags.SucceedPostCut, walked.SucceedPostCut), field(flags.Backtrack, walked.Backtrack)};
}

// A right-nested chain of conjunctions (or of disjunctions) in a loop: the left parts in source
// order, then the combination from the innermost pair outwards, storing every inner link's flags.
// A single link (the common left part of an enclosing conjunction) is combined at once, in the
// same order: its left part first, then its right part. The walk with cursors stores nothing and
// reads nothing stored: it follows the chain to its end.
template <class Link, class V> V chainMode(const eTerm* term, V (*combine)(const V&, const V&)) {
  const auto endsChain = [](const eTerm* rest) {
    if constexpr (withCursors<V>)
      return !is<Link>(rest);
    else
      return !is<Link>(rest) || hasCachedMode(rest);
  };
  const Link& first = as<Link>(term);
  if (endsChain(first.right)) {
    const V left = cutModeOf<V>(first.left);
    return combine(left, cutModeOf<V>(first.right));
  }
  eTree::smallVector<const Link*, 16> links;
  const eTerm* rest = term;
  do {
    links.push_back(&as<Link>(rest));
    rest = links.back()->right;
  } while (!endsChain(rest));
  eTree::smallVector<V, 4> lefts;
  lefts.reserve(links.size());
  for (const Link* link : links) lefts.push_back(cutModeOf<V>(link->left));
  V combined = cutModeOf<V>(rest);
  for (std::size_t i = links.size(); i-- > 0;) {
    combined = combine(lefts[i], combined);
    if constexpr (!withCursors<V>)
      if (i > 0) store(eTools::_tryGetTermInfo(links[i]), combined);
  }
  return combined;
}

// The mode of a leaf of the predicate mode, at the information's cursor.
template <class V> V leafMode(const eCursorInfo& info, predicateMode predicateMode) {
  if constexpr (withCursors<V>)
    return cutMode::_mk_mode(info, predicateMode);
  else
    return cutMode::_mk_flags(predicateMode);
}

template <class V> V procedureAt(const eCursorInfo& info) {
  return leafMode<V>(info, predicateMode::pm_procedure);
}

template <class V> V determAt(const eCursorInfo& info) {
  return leafMode<V>(info, predicateMode::pm_determ);
}

template <class V> V _mk_CutModeByUnifyInfo(const eUnifyTermInfo& info) {
  return info.isMustUnify() ? procedureAt<V>(info) : determAt<V>(info);
}

template <class V> V _getConversionMode(const eConversionInfo& info) {
  return info.getConversionKind() == conversionKind::ck_try ? determAt<V>(info) : procedureAt<V>(info);
}

template <class V> V _getArrowTypeMode(const eCursorInfo& call, const eTerm* callee) {
  const eTypeExpression* type = eTools::_getType(callee);
  if (!is<eTypeExpression::arrowtype>(type))
    messageMgr::internalError(eTools::_getCursor_eTerm(callee), u"Unexpected type of term: ",
                              eTools::_term2Message(callee));
  return leafMode<V>(call, as<eTypeExpression::arrowtype>(type).info->_getMode());
}

// Leaves whose mode is a procedure at their own cursor; as the first part of a conjunction such a
// mode leaves the second as it is.
bool isProcedureLeaf(const eTerm* term) {
  switch (static_cast<eTerm::Kind>(term->kind)) {
  case eTerm::Kind::location:
  case eTerm::Kind::constant:
  case eTerm::Kind::namedterm:
    return true;
  default:
    return false;
  }
}

// Arguments store no mode of their own: and(Xn, ... and(X1, start)). An argument whose flags were
// stored already (a later phase asks for nested values before the values around them) is read,
// not walked again: walked, every cell of a long list would walk its whole tail once more.
template <class V> V _ma_eTerm_list(eList<eTerm> arguments, V accumulated) {
  for (const eTerm* argument : arguments) {
    if (isProcedureLeaf(argument)) continue;
    if constexpr (!withCursors<V>) {
      const eFormulaInfo* info = eTools::_tryGetTermInfo(argument);
      if (info && info->hasCutMode()) {
        accumulated = cutMode::_modeAnd(storedFlags(*info), accumulated);
        continue;
      }
      ++argumentWalks;
    }
    accumulated = cutMode::_modeAnd(walkedMode<V>(argument), accumulated);
  }
  return accumulated;
}

// oneOf(T1, oneOf(T2, ... oneOf(Tn, D))), walked first to last without the cache.
// Every branch's flags are stored in its information, as every other part's are: the phases after
// this one read them there instead of calculating them again.
template <class V> V _ma_commonCase(eList<eCaseMatch> cases, const eTerm* otherwise) {
  std::vector<V> branches;
  branches.reserve(cases.size());
  for (const eCaseMatch* c : cases) branches.push_back(cutModeOf<V>(c->branch));
  V combined = walkedMode<V>(otherwise);
  for (std::size_t i = branches.size(); i-- > 0;) combined = cutMode::_modeOneOf(branches[i], combined);
  return combined;
}

// and(F1, and(F2, ... and(Fn, procedure(I)))) over the facts of a database.
template <class V> V _calcMaxMode(const eCursorInfo& info, eList<eMemberDeclaration> declarations) {
  std::vector<V> facts;
  for (std::uint32_t i = 0; i < declarations.size(); ++i) {
    const eMemberDeclaration* d = declarations[i];
    eFactInfo* fact = nullptr;
    if (is<eMemberDeclaration::functor>(d)) fact = eTools::_getFunctorInfo(d)->_tryGet_FactInfo();
    if (!fact) {
      std::u16string rest;
      for (std::uint32_t j = i; j < declarations.size(); ++j)
        rest += (j > i ? u", " : u"") + eTools::_memberWithFlow2Message(declarations[j]);
      messageMgr::internalError(info._getCursor(), u"Unexpected fact domain [", rest, u"]");
    }
    facts.push_back(leafMode<V>(info, fact->factMode()));
  }
  V combined = procedureAt<V>(info);
  for (std::size_t i = facts.size(); i-- > 0;) combined = cutMode::_modeAnd(facts[i], combined);
  return combined;
}

template <class V> V _ma_factTerm(const eTerm* fact) {
  if (is<eTerm::termapplication>(fact)) {
    const eTerm* callee = as<eTerm::termapplication>(fact).applied;
    if (is<eTerm::namedterm>(callee)) {
      const eNamedTermInfo* selector = as<eTerm::namedterm>(callee).selector->info;
      if (const eMemberDeclaration* d = selector->_tryGetMemberDeclaration()) {
        if (is<eMemberDeclaration::functor>(d))
          if (eFactInfo* info = eTools::_getFunctorInfo(d)->_tryGet_FactInfo())
            return leafMode<V>(*selector, info->factMode());
        if (is<eMemberDeclaration::fact>(d))
          return leafMode<V>(*selector, eTools::_getFactInfo(d)->factMode());
      }
    }
  }
  const eTypeExpression* type = eTools::_getType(fact);
  if (is<eTypeExpression::typename_>(type)) {
    const eTypeName* name = as<eTypeExpression::typename_>(type).name;
    if (name->info->isDeclared()) {
      const eTypeExpression* domainType = name->info->domainInfo()->_getType();
      if (is<eTypeExpression::compoundtype>(domainType))
        return _calcMaxMode<V>(*name->info, as<eTypeExpression::compoundtype>(domainType).functors);
    }
  }
  messageMgr::internalError(eTools::_getCursor_eTerm(fact), u"Unsupported fact term: ",
                            eTools::_term2Message(fact));
}

template <class V>
V _ma_factOperation(const eTermInfo& info, const eTerm* fact, const eTerm* test, eFactOperationKind kind) {
  switch (kind) {
  case eFactOperationKind::assertiona:
  case eFactOperationKind::assertionz:
    return cutModeOf<V>(fact);
  case eFactOperationKind::factcall:
  case eFactOperationKind::retraction: {
    const V factMode = _ma_factTerm<V>(fact);
    return cutMode::_modeAnd(factMode, cutModeOf<V>(test));
  }
  case eFactOperationKind::retractionall:
    return procedureAt<V>(info);
  case eFactOperationKind::checkerroneous:
    return determAt<V>(info);
  }
  return procedureAt<V>(info);
}

// Creating the closure succeeds once; an arrow type without a mode gets the mode of the body.
template <class V> V anonymousPredicateMode(const eTerm::anonymouspredicateterm& term) {
  const V body = cutModeOf<V>(term.body);
  if constexpr (!withCursors<V>) {
    const eTypeExpression* type = eTools::_getEffectiveType(term.info->_getType());
    if (is<eTypeExpression::arrowtype>(type)) {
      eArrowTypeInfo* arrow = as<eTypeExpression::arrowtype>(type).info;
      if (!arrow->_tryGetMode()) arrow->setMode(cutMode::_toMode(body));
    }
  }
  return procedureAt<V>(*term.info);
}

template <class V> V callMode(const eTerm::termapplication& call) {
  const V callee = cutModeOf<V>(call.applied);
  const V arrow = _getArrowTypeMode<V>(*call.info, call.applied);
  return _ma_eTerm_list<V>(call.arguments, cutMode::_modeAnd(callee, arrow));
}

// --- The combinators that check their parts -----------------------------------------------------
// With cursors they only combine; with flags they check, and work out the cursors of a part only
// where a message places one.

template <class V>
V ifMode(const eTerm* conditionTerm, const V& condition, const V& thenPart, const V& elsePart) {
  if constexpr (withCursors<V>)
    return cutMode::_modeIf1(condition, thenPart, elsePart);
  else
    return cutMode::_modeIf(validity(), conditionTerm, condition, thenPart, elsePart);
}

template <class V> V forEachMode(const eTerm::foreachterm& t, const V& condition, const V& body) {
  if constexpr (!withCursors<V>) {
    cutMode::forEach_checkCondition(t.generator, condition);
    if (body.FailPreCut || body.FailPostCut || body.Backtrack)
      cutMode::forEach_actionPrecondition(validity(), cursorsFor(t.body, body));
  }
  return procedureAt<V>(*t.info);
}

template <class V> V finallyMode(const eTerm::finallyterm& t, const V& body, const V& always) {
  if constexpr (!withCursors<V>) {
    if (body.Backtrack) cutMode::finally_preCondition(validity(), cursorsFor(t.goal, body), t.goal);
    if (always.Backtrack) cutMode::finally_preCondition(validity(), cursorsFor(t.always, always), t.always);
  }
  return cutMode::_modeFinally1(body, always);
}

template <class V> V findallMode(const eTerm::findalloperation& t, const V& collected, const V& goal) {
  if constexpr (withCursors<V>) {
    return cutMode::_modeFindall1(*t.info, collected, goal);
  } else {
    if (collected.Backtrack)
      cutMode::findall_preCondition(validity(), cursorsFor(t.collected, collected), t.collected);
    return cutMode::_modeFindall1(collected, goal);
  }
}

template <class V> V toBooleanMode(const eTerm::tobooleanoperation& t, const V& operand) {
  if constexpr (withCursors<V>) {
    return cutMode::_erroneousOrProcedure(*t.info, operand);
  } else {
    if (operand.Backtrack) cutMode::toBoolean_preCondition(validity(), cursorsFor(t.goal, operand), t.goal);
    return cutMode::_erroneousOrProcedure(operand);
  }
}

template <class V> V _ma_eTerm1(const eTerm* term) {
  using K = eTerm::Kind;
  switch (static_cast<K>(term->kind)) {
  case K::noterm:
    return V{};
  case K::failterm:
    return leafMode<V>(*as<eTerm::failterm>(term).info, predicateMode::pm_failure);
  case K::succeedterm:
    return procedureAt<V>(*as<eTerm::succeedterm>(term).info);
  case K::cutterm:
    if constexpr (withCursors<V>)
      return cutMode::_modeCut(*as<eTerm::cutterm>(term).info);
    else
      return cutMode::_flagsCut();
  case K::erroneousvalue:
    return procedureAt<V>(*as<eTerm::erroneousvalue>(term).info);
  case K::typeexpressionterm:
    return procedureAt<V>(*as<eTerm::typeexpressionterm>(term).info);
  case K::literalmatch:
    return _mk_CutModeByUnifyInfo<V>(*as<eTerm::literalmatch>(term).info);
  case K::commoncase: {
    const auto& t = as<eTerm::commoncase>(term);
    return _ma_commonCase<V>(t.cases, t.otherwise);
  }
  case K::functormatch:
    return _mk_CutModeByUnifyInfo<V>(*as<eTerm::functormatch>(term).info);
  case K::bind:
    return cutModeOf<V>(as<eTerm::bind>(term).value);
  case K::unify: {
    const auto& t = as<eTerm::unify>(term);
    const V left = cutModeOf<V>(t.left);
    const V right = cutModeOf<V>(t.right);
    return cutMode::_modeAnd(left, cutMode::_modeAnd(right, _mk_CutModeByUnifyInfo<V>(*t.info)));
  }
  case K::cutscope:
    return cutMode::_modeCutScope(cutModeOf<V>(as<eTerm::cutscope>(term).goal));
  case K::andterm:
    return chainMode<eTerm::andterm, V>(term, cutMode::_modeAnd);
  case K::orterm:
    return chainMode<eTerm::orterm, V>(term, cutMode::_modeOr);
  case K::notterm:
    return cutMode::_modeNot(cutModeOf<V>(as<eTerm::notterm>(term).goal));
  case K::ifthenelseterm: {
    const auto& t = as<eTerm::ifthenelseterm>(term);
    const V condition = cutModeOf<V>(t.condition);
    const V thenPart = cutModeOf<V>(t.thenPart);
    const V elsePart = cutModeOf<V>(t.elsePart);
    return ifMode<V>(t.condition, condition, thenPart, elsePart);
  }
  case K::foreachterm: {
    const auto& t = as<eTerm::foreachterm>(term);
    const V condition = cutModeOf<V>(t.generator);
    const V body = cutModeOf<V>(t.body);
    return forEachMode<V>(t, condition, body);
  }
  case K::hasdomainterm:
    messageMgr::internalError(as<eTerm::hasdomainterm>(term).info->_getCursor(), u"ma_eTerm1 ",
                              eTools::_term2Message(term));
  case K::trapterm: {
    const auto& t = as<eTerm::trapterm>(term);
    const V body = cutModeOf<V>(t.goal);
    const V handler = cutModeOf<V>(t.handler);
    return cutMode::_modeTrap(term, body, handler);
  }
  case K::finallyterm: {
    const auto& t = as<eTerm::finallyterm>(term);
    const V body = cutModeOf<V>(t.goal);
    const V always = cutModeOf<V>(t.always);
    return finallyMode<V>(t, body, always);
  }
  case K::location:
    return procedureAt<V>(*as<eTerm::location>(term).info);
  case K::namedterm:
    return procedureAt<V>(*as<eTerm::namedterm>(term).selector->info);
  case K::objectselectorapplication:
    return cutModeOf<V>(as<eTerm::objectselectorapplication>(term).object);
  case K::termapplication:
    return callMode<V>(as<eTerm::termapplication>(term));
  case K::box:
    return cutModeOf<V>(as<eTerm::box>(term).value);
  case K::unbox:
    return cutModeOf<V>(as<eTerm::unbox>(term).value);
  case K::typelib:
    return procedureAt<V>(*as<eTerm::typelib>(term).info);
  case K::factoperation: {
    const auto& t = as<eTerm::factoperation>(term);
    return _ma_factOperation<V>(*t.info, t.fact, t.second, t.operation);
  }
  case K::childthis:
    return procedureAt<V>(*as<eTerm::childthis>(term).info);
  case K::findalloperation: {
    const auto& t = as<eTerm::findalloperation>(term);
    const V collected = cutModeOf<V>(t.collected);
    const V goal = cutModeOf<V>(t.goal);
    return findallMode<V>(t, collected, goal);
  }
  case K::tobooleanoperation: {
    const auto& t = as<eTerm::tobooleanoperation>(term);
    return toBooleanMode<V>(t, cutModeOf<V>(t.goal));
  }
  case K::constant:
    return procedureAt<V>(*as<eTerm::constant>(term).info);
  case K::boundnessoperation:
    return determAt<V>(*as<eTerm::boundnessoperation>(term).info);
  case K::conversionoperation: {
    const auto& t = as<eTerm::conversionoperation>(term);
    const V converted = cutModeOf<V>(t.term);
    return cutMode::_modeAnd(_getConversionMode<V>(*t.info), converted);
  }
  case K::termreference:
    if constexpr (withCursors<V>)
      return referencedCursors(as<eTerm::termreference>(term).info->term());
    else
      return cutModeOf<V>(as<eTerm::termreference>(term).info->term());
  case K::anonymouspredicateterm:
    return anonymousPredicateMode<V>(as<eTerm::anonymouspredicateterm>(term));
  }
  messageMgr::internalError(eTools::_getCursor_eTerm(term), u"ma_eTerm1 ", eTools::_term2Message(term));
}

cutMode::cursorOpt _firstPos(const cutMode::cursorOpt& a, const cutMode::cursorOpt& b) {
  return a ? a : b;
}

struct components {
  bool canFail, canSucceed, canBacktrack;
};

components toComponents(predicateMode m) {
  switch (m) {
  case predicateMode::pm_erroneous:
    return {false, false, false};
  case predicateMode::pm_failure:
    return {true, false, false};
  case predicateMode::pm_procedure:
    return {false, true, false};
  case predicateMode::pm_determ:
    return {true, true, false};
  case predicateMode::pm_multi:
    return {false, true, true};
  case predicateMode::pm_nondeterm:
    return {true, true, true};
  }
  return {false, true, false};
}

void modeMismatchMessage(const basicTypes::cursor& at, message::severity level,
                         const eMemberDeclaration* declaration, predicateMode declared,
                         predicateMode inferred) {
  messageMgr::addMessage(at, level,
                         message::modemismatch(eTools::_memberWithFlow2Message(declaration),
                                               basicTypes::_predicateMode2String(declared),
                                               basicTypes::_predicateMode2String(inferred)));
}

bool notDeclaredInInterface(const eMemberDeclaration* declaration) {
  const eScope* owner = eTools::_getMemberInfo(declaration)->getOwnScope();
  return !(owner && owner->isInterface());
}

bool weakModeWarnings(const eMemberDeclaration* declaration) {
  if (!notDeclaredInInterface(declaration)) return false;
  const ePredicateInfo* predicate = eTools::_tryGetPredicateInfo(declaration);
  return predicate && predicate->weakModeWarnings();
}

} // namespace

namespace {

// The check of checkMode over the outcomes of the body; `bodyCursors` gives the body's mode with
// its cursors, asked only for the position of an error.
template <class Cursors>
void checkModeOf(eClauseInfo& clause, const eBaseInfo& nameInfo, const modeFlags& body,
                 Cursors&& bodyCursors) {
  const eMemberDeclaration* declaration = clause._getMemberDeclaration();
  const predicateMode declared = eTools::_getMode_eMemberDeclaration(declaration);
  const predicateMode inferred = cutMode::_toMode(body);
  const components allowed = toComponents(declared);
  enum class outcome { backtrack, fail, succeed };
  const std::pair<bool, outcome> allowedOutcomes[] = {{allowed.canBacktrack, outcome::backtrack},
                                                      {allowed.canFail, outcome::fail},
                                                      {allowed.canSucceed, outcome::succeed}};
  const auto arises = [&](outcome o) {
    switch (o) {
    case outcome::backtrack:
      return body.Backtrack;
    case outcome::fail:
      return body.FailPostCut || body.FailPreCut;
    case outcome::succeed:
      return body.SucceedPostCut || body.SucceedPreCut;
    }
    return false;
  };
  const auto positionOf = [](const mode& m, outcome o) {
    switch (o) {
    case outcome::backtrack:
      return m.Backtrack;
    case outcome::fail:
      return _firstPos(m.FailPostCut, m.FailPreCut);
    case outcome::succeed:
      return _firstPos(m.SucceedPostCut, m.SucceedPreCut);
    }
    return cutMode::cursorOpt();
  };

  for (const auto& [isAllowed, o] : allowedOutcomes)
    if (!isAllowed && arises(o)) {
      clause.errorFlag(true);
      modeMismatchMessage(*positionOf(bodyCursors(), o), message::severity::error, declaration, declared,
                          inferred);
      return;
    }
  if (!weakModeWarnings(declaration)) return;
  const ePredicateInfo* predicate = eTools::_tryGetPredicateInfo(declaration);
  if (predicate->isClonedViaAnyFlow()) return;
  for (const auto& [isAllowed, o] : allowedOutcomes)
    if (isAllowed && !arises(o)) {
      modeMismatchMessage(nameInfo._getCursor(), message::severity::warning, declaration, declared, inferred);
      messageMgr::seeAlso(predicate->_getCursor());
      return;
    }
}

} // namespace

void checkMode(eClauseInfo& clause, const eBaseInfo& nameInfo, const mode& body) {
  checkModeOf(clause, nameInfo, cutMode::flagsOf(body), [&]() -> const mode& { return body; });
}

void ma_eClause(const eClause* clause) {
  if (clause->info->errorFlag()) return;
  validityScope scope(*clause->info);
  const modeFlags body = cutModeOf<modeFlags>(clause->body);
  checkModeOf(*clause->info, *clause->name->info, body, [&] { return cursorsFor(clause->body, body); });
}

void modeAnalyze(eCompilationUnit& unit) {
  unit._getClassImplementation_nd([](eClassImplementation* implementation) {
    implementation->_getClause_nd([](const eClause* clause) {
      ma_eClause(clause);
      return true;
    });
    return true;
  });
}

mode _getCutMode_eTerm(const eTerm* term) {
  return cursorsFor(term, cutModeOf<modeFlags>(term));
}

predicateMode _getPredicateMode_eTerm(const eTerm* term) {
  return cutMode::_toMode(cutModeOf<modeFlags>(term));
}

std::uint64_t argumentsWalked() {
  return argumentWalks;
}

predicateMode _getPredicateMode_cutMode(const mode& m) {
  return cutMode::_toMode(m);
}

namespace {
// The information that stores a term's mode: a bind has none, its mode is its value's, stored in
// the value's information.
const eTerm* storingTerm(const eTerm* term) {
  while (is<eTerm::bind>(term)) term = as<eTerm::bind>(term).value;
  return term;
}

// The mode as a later read of the store gives it: each outcome at the cursor of the information
// that stores it, or at the term's own where none does.
mode calculateMissingMode(const eTerm* term) {
  term = storingTerm(term);
  eFormulaInfo* info = eTools::_tryGetTermInfo(term);
  const modeFlags flags = info && info->hasCutMode() ? storedFlags(*info) : calculateAndStore(term, info);
  return info ? info->storedCutMode() : cutMode::_mk_mode_at(flags, eTools::_getCursor_eTerm(term));
}

// Only the outcomes of a stored mode are read.
cutMode::outcomes calculateMissingOutcomes(const eTerm* term) {
  term = storingTerm(term);
  eFormulaInfo* info = eTools::_tryGetTermInfo(term);
  if (info)
    if (const std::optional<cutMode::outcomes> cached = info->_tryGetCutModeOutcomes()) return *cached;
  return cutMode::outcomesOf(calculateAndStore(term, info));
}
} // namespace

void addTreeServices(eTree::treeServices& services) {
  services.cutMode = &calculateMissingMode;
  services.cutModeOutcomes = &calculateMissingOutcomes;
}

} // namespace cvx::compiler::modeAnalysis
