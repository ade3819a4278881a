// The and-chain moves of the term-creation places pass: a chain is flattened into links (each
// conjunct rewritten with its own record of what it binds and uses), movable binds move left as
// far as allowed, the last call is cleaned (tailCallPermutation.cpp), then movable binds move
// right as far as allowed, and the chain is rebuilt nested to the right. Only binds move; the
// other links keep their order. When nothing is movable no link is moved.
#include "cvxc/ModeAnalysis/cutModeAlgebra.h"
#include "cvxc/Optimizations/optimizationMisc.h"
#include "cvxc/Optimizations/termCreationPlacesRewriter.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/eTools/conjunctSpine.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/ePredicateOrigins.h"
#include "cvxc/eTree/eTools/eScopeTools.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"

#include <algorithm>
#include <span>

namespace cvx::compiler::optimization1 {

namespace {

using chainLink = termCreationPlacesRewriter::chainLink;
using chain = termCreationPlacesRewriter::chain;
using linkOrder = termCreationPlacesRewriter::linkOrder;

using o = cutMode::outcomes;

bool isCutModeWithManySolutions(o m) {
  return !m.has(o::FailPostCut) && m.has(o::SucceedPreCut) && !m.has(o::SucceedPostCut) &&
         m.has(o::Backtrack);
}
bool isProcedure_cutMode(o m) {
  return m.bits == o::SucceedPreCut;
}
bool isSucceedOnly(o m) {
  return !m.has(o::FailPreCut) && !m.has(o::FailPostCut) && !m.has(o::Backtrack);
}
bool isCut(o m) {
  return m.bits == o::SucceedPostCut;
}
bool canFailWithoutBackTrack(o m) {
  return (m.has(o::FailPreCut) || m.has(o::FailPostCut)) && !m.has(o::Backtrack);
}
bool isCallTerm(const eTerm* term) {
  return is<eTerm::termapplication>(term) || is<eTerm::objectselectorapplication>(term);
}

const eMemberDeclaration* calledMember(const eTerm* applied) {
  return is<eTerm::namedterm>(applied)
             ? as<eTerm::namedterm>(applied).selector->info->_tryGetMemberDeclaration()
             : nullptr;
}
bool isFunctorApplication(const eTerm* term) {
  if (!is<eTerm::termapplication>(term)) return false;
  const eMemberDeclaration* member = calledMember(as<eTerm::termapplication>(term).applied);
  return member && is<eMemberDeclaration::functor>(member);
}
bool isBind2FunctorApplication(const eTerm* term) {
  return is<eTerm::bind>(term) && isFunctorApplication(as<eTerm::bind>(term).value);
}

bool isMovable_FunctorApplication(const eTerm* term);
bool isMovable_BindValue(const eTerm* value) {
  if (is<eTerm::location>(value) || is<eTerm::typelib>(value) || is<eTerm::childthis>(value) ||
      is<eTerm::constant>(value))
    return true;
  if (is<eTerm::conversionoperation>(value))
    return as<eTerm::conversionoperation>(value).info->getConversionKind() == conversionKind::ck_unchecked &&
           isMovable_BindValue(as<eTerm::conversionoperation>(value).term);
  return isMovable_FunctorApplication(value);
}
bool isMovable_FunctorApplication(const eTerm* term) {
  if (!isFunctorApplication(term)) return false;
  for (const eTerm* argument : as<eTerm::termapplication>(term).arguments)
    if (!isMovable_BindValue(argument)) return false;
  return true;
}

// X = ArgN where X already shares the storage of argument N.
bool isLocationBindingToInputArgument(const eLocation* where, const eTerm* value) {
  if (!is<eTerm::location>(value) || !is<eLocation::argument>(as<eTerm::location>(value).where)) return false;
  const eLocation* sameAs = eTools::_getVariableInfo(where)->_tryGetSameAsLocation();
  return sameAs && is<eLocation::argument>(sameAs) &&
         as<eLocation::argument>(sameAs).index ==
             as<eLocation::argument>(as<eTerm::location>(value).where).index;
}

bool isPredicateOrFact_member(const eMemberDeclaration* member) {
  if (is<eMemberDeclaration::predicate>(member) || is<eMemberDeclaration::fact>(member)) return true;
  return is<eMemberDeclaration::functor>(member) &&
         static_cast<eFunctorInfo*>(member->info)->_tryGet_FactInfo();
}
bool isPredicateCallOrFactUsageWithBindings(const eTerm* term) {
  if (is<eTerm::termapplication>(term)) {
    const eTerm* applied = as<eTerm::termapplication>(term).applied;
    if (const eMemberDeclaration* member = eTools::_tryGetMemberDeclaration_eTerm(applied))
      return isPredicateOrFact_member(member);
    if (!is<eTerm::location>(applied)) return false;
    const eTypeExpression* type = eTools::_getVariableInfo(as<eTerm::location>(applied).where)->_tryGetType();
    return type && is<eTypeExpression::arrowtype>(type);
  }
  if (!is<eTerm::factoperation>(term)) return false;
  const eFactOperationKind kind = as<eTerm::factoperation>(term).operation;
  return kind == eFactOperationKind::factcall || kind == eFactOperationKind::retraction ||
         kind == eFactOperationKind::retractionall;
}

bool bindingLocationUsesOutputArguments(const eLocation* location) {
  for (int depth = 0; depth < 100000; ++depth) {
    if (is<eLocation::argument>(location) || is<eLocation::resultlocation>(location)) return true;
    if (is<eLocation::functorcomponent>(location)) {
      location = as<eLocation::functorcomponent>(location).parent;
    } else if (is<eLocation::variablename>(location)) {
      location = eTools::_getVariableInfo(location)->_tryGetSameAsLocation();
      if (!location) return false;
    } else {
      return false;
    }
  }
  return false; // a cycle of same-as links
}

bool contains(const variableList& list, const variableInfo* variable) {
  return std::find(list.begin(), list.end(), variable) != list.end();
}
bool intersects(const variableList& a, const variableList& b) {
  for (const variableInfo* variable : a)
    if (contains(b, variable)) return true;
  return false;
}

// Whether a later bind passes the variable, directly or through further binds, into an output
// argument or the result. `later` holds the links after the conjunct, nearest first; a worklist
// of variables to follow (each with the first link still to look at) instead of recursion.
bool isUsedAsOutputFunctorComponent(variableInfo* variable, std::span<const chainLink> later) {
  smallVector<std::pair<variableInfo*, std::size_t>, 8> pending{{variable, 0}};
  while (!pending.empty()) {
    auto [current, start] = pending.back();
    pending.pop_back();
    for (std::size_t i = start; i < later.size(); ++i) {
      const chainLink& link = later[i];
      if (!contains(link.usedVariables, current) || !is<eTerm::bind>(link.term)) continue;
      const eLocation* where = as<eTerm::bind>(link.term).where;
      if (bindingLocationUsesOutputArguments(where)) return true;
      pending.emplace_back(eTools::_getEVariableInfo(where)->_getVariableInfo(), i + 1);
    }
  }
  return false;
}

// The result's name is interned once: the check runs for every variable a passed link binds.
bool isResultVariable(const variableInfo* variable) {
  static const eSymbol resultName = runtime::InsertSymbol(u"@@");
  return variable->name() == resultName;
}

bool isMoveRightNeeded(const eTerm* passed, const eTerm* moving, o passedMode, o movingMode, o chainMode) {
  if (isProcedure_cutMode(passedMode) && isProcedure_cutMode(movingMode) &&
      (isBind2FunctorApplication(passed) || is<eTerm::termapplication>(passed)))
    return !isBind2FunctorApplication(moving) &&
           (!is<eTerm::termapplication>(moving) || !isProcedure_cutMode(chainMode));
  return true;
}

// `moving` passes `passed` to the left: it then runs before it.
bool isMoveLeftAllowed(const chainLink& moving, const chainLink& passed, o) {
  return passed.isMoveOverAllowed && !intersects(moving.usedVariables, passed.boundVariables) &&
         !intersects(moving.boundVariables, passed.boundVariables) &&
         !canFailWithoutBackTrack(passed.termMode);
}

bool isMoveRightAllowed(const chainLink& moving, const chainLink& passed, o chainMode) {
  if (!passed.isMoveOverAllowed || intersects(moving.boundVariables, passed.usedVariables) ||
      intersects(moving.boundVariables, passed.boundVariables))
    return false;
  for (const variableInfo* variable : passed.boundVariables)
    if (isResultVariable(variable)) return false;
  return !passed.termMode.has(o::Backtrack) && !passed.isTailCall &&
         isMoveRightNeeded(passed.term, moving.term, passed.termMode, moving.termMode, chainMode);
}

// Whether a shared term lies on the spine of the conjunction: the chain then takes its conjuncts
// in, where the unused-bind pass enters the shared term once, as a whole.
bool spinePassesSharedTerm(const eTerm* left, const eTerm* right) {
  smallVector<const eTerm*, 16> pending{left, right};
  while (!pending.empty()) {
    const eTerm* t = pending.back();
    pending.pop_back();
    if (is<eTerm::termreference>(t)) return true;
    if (is<eTerm::andterm>(t)) {
      pending.push_back(as<eTerm::andterm>(t).right);
      pending.push_back(as<eTerm::andterm>(t).left);
    }
  }
  return false;
}

// The conjuncts of a conjunction in order, kept in place while there are few.
smallVector<const eTerm*, 16> splitAndTerm(const eTerm* term) {
  smallVector<const eTerm*, 16> parts;
  eTools::appendConjuncts(term, parts);
  return parts;
}

// Whether the mode analysis would take the conjunction as one chain of these very conjuncts: a
// spine nested to the right with no mode stored on any of its links, and no conjunction or
// shared term as a conjunct.
bool isPlainSpine(const eTerm* conjunction) {
  const eTerm* rest = conjunction;
  for (; is<eTerm::andterm>(rest); rest = as<eTerm::andterm>(rest).right) {
    const auto& link = as<eTerm::andterm>(rest);
    if (link.info->hasCutMode() || is<eTerm::andterm>(link.left) || is<eTerm::termreference>(link.left))
      return false;
  }
  return !is<eTerm::termreference>(rest);
}

// Whether the links are the conjuncts themselves, in their order, and the rebuild would join
// them as they are joined (it drops no-terms and succeed terms that make no code).
bool keepsEveryConjunct(const chain& links, const linkOrder& order, std::span<const eTerm* const> conjuncts) {
  if (order.size() != conjuncts.size()) return false;
  for (std::size_t i = 0; i < order.size(); ++i)
    if (order[i] != i || links[i].term != conjuncts[i] || is<eTerm::noterm>(conjuncts[i]) ||
        is<eTerm::succeedterm>(conjuncts[i]))
      return false;
  return true;
}

using moveTest = bool (*)(const chainLink&, const chainLink&, o);

// Movable links, from the last, each move through the arranged part after it while the test
// holds. The arranged part is kept reversed, so that putting a link in front is a push.
linkOrder _moveRight(const chain& links, const linkOrder& order, moveTest test, o chainMode) {
  linkOrder arranged; // reversed: back() is the first link
  arranged.reserve(order.size());
  for (std::size_t i = order.size(); i-- > 0;) {
    const chainLink& link = links[order[i]];
    std::size_t position = arranged.size(); // from the front of the arranged part
    if (link.isMovable)
      while (position > 0 && test(link, links[arranged[position - 1]], chainMode)) --position;
    arranged.push_back(order[i]);
    std::rotate(arranged.begin() + position, arranged.end() - 1, arranged.end());
  }
  std::reverse(arranged.begin(), arranged.end());
  return arranged;
}

} // namespace

const eTerm* termCreationPlacesRewriter::_visit_andTerm(eFormulaInfo* info, const eTerm* left,
                                                        const eTerm* right, phaseParameter& parameter) {
  return rewriteConjunction(nullptr, info, left, right, parameter);
}

const eTerm* termCreationPlacesRewriter::_visit_conjunctionTerm(const eTerm* term,
                                                                phaseParameter& parameter) {
  const auto& conjunction = as<eTerm::andterm>(term);
  return rewriteConjunction(term, conjunction.info, conjunction.left, conjunction.right, parameter);
}

const eTerm* termCreationPlacesRewriter::rewriteConjunction(const eTerm* original, eFormulaInfo* info,
                                                            const eTerm* left, const eTerm* right,
                                                            phaseParameter& parameter) {
  if (unusedBinds_ && spinePassesSharedTerm(left, right))
    return afterUnusedBinds(original ? original : mkTerm::andterm(info, left, right), parameter);
  const eTerm* received = original ? original : mkTerm::andterm(info, left, right);
  const smallVector<const eTerm*, 16> conjuncts = splitAndTerm(received);
  // A plain chain's mode is combined here from its conjuncts' modes, taken in the order and in
  // the way the mode analysis takes them, and the conjuncts' modes serve their links too. The
  // spine is rebuilt, so no mode is stored on its links.
  smallVector<o, 16> conjunctModes;
  o mode;
  const bool plain = isPlainSpine(received);
  if (plain) {
    conjunctModes.reserve(conjuncts.size());
    for (const eTerm* conjunct : conjuncts)
      conjunctModes.push_back(eTools::_getCutModeOutcomes_eTerm(conjunct));
    mode = conjunctModes.back();
    for (std::size_t i = conjunctModes.size() - 1; i-- > 0;)
      mode = cutMode::_outcomesAnd(conjunctModes[i], mode);
  } else {
    mode = eTools::_getCutModeOutcomes_eTerm(received);
  }
  if (chainsInUse_ == chains_.size()) chains_.emplace_back();
  chain& links = chains_[chainsInUse_];
  const struct chainInUse {
    std::size_t& depth;
    explicit chainInUse(std::size_t& inUse) : depth(++inUse) {}
    ~chainInUse() { --depth; }
  } inUse(chainsInUse_);
  _visitListAndMakeChain(links, {conjuncts.begin(), conjuncts.size()},
                         {conjunctModes.begin(), conjunctModes.size()}, parameter);
  const linkOrder order = _optimizeChain(links, mode);
  if (order.empty())
    messageMgr::internalError(info->_getCursor(), u"termCreationPlacesRewriter chain2AndTerm");
  if (original && plain && keepsEveryConjunct(links, order, {conjuncts.begin(), conjuncts.size()}))
    return original;
  const eTerm* rebuilt = links[order.back()].term;
  for (std::size_t i = order.size() - 1; i-- > 0;)
    rebuilt = eTools::_mk_andTerm(links[order[i]].term, rebuilt);
  return rebuilt;
}

// The conjuncts from the last to the first: the last call, the cut-passed flag and the links
// after a conjunct are known when its own link is made. The links are filled in their places.
// `modesBefore` (when not empty) holds the conjuncts' modes taken before the rewrite; a mode is
// taken again for a bind that became a succeed term, and for every conjunct once a shared term
// was rewritten in place (a conjunct may reach it).
void termCreationPlacesRewriter::_visitListAndMakeChain(chain& links, std::span<const eTerm* const> conjuncts,
                                                        std::span<const o> modesBefore,
                                                        phaseParameter& parameter) {
  const std::size_t sharedTermsAtStart = sharedTermsEntered_;
  // The links an earlier chain of this depth left are taken again with their lists emptied (every
  // other field is set below); only the links beyond them are made.
  for (std::size_t i = 0, kept = std::min(links.size(), conjuncts.size()); i < kept; ++i) {
    links[i].boundVariables.clear();
    links[i].usedVariables.clear();
  }
  links.resize(conjuncts.size());
  bool callSeen = false;
  bool cutPassed = false;
  for (std::size_t i = conjuncts.size(); i-- > 0;) {
    const eTerm* conjunct = conjuncts[i];
    chainLink& link = links[i];
    optimizeTermCreationPlacesParam_c record(link.boundVariables, link.usedVariables);
    const eTerm* rewritten = parametrizedRewriterSupport::_visit_eTerm(conjunct, record);
    parameter.absorb(record);
    // A bind the unused-bind pass dropped on the way counts as the succeed term it became.
    if (is<eTerm::bind>(conjunct) && is<eTerm::succeedterm>(rewritten)) conjunct = rewritten;
    const bool lastCall = !callSeen && isCallTerm(conjunct);
    callSeen = callSeen || lastCall;
    const bool modeKnown =
        !modesBefore.empty() && conjunct == conjuncts[i] && sharedTermsEntered_ == sharedTermsAtStart;
    o mode = modeKnown ? modesBefore[i] : eTools::_getCutModeOutcomes_eTerm(conjunct);
    const bool nextCutPassed = cutPassed ? !mode.has(o::FailPreCut) : isCut(mode);
    if (cutPassed) mode.clear(o::Backtrack);
    cutPassed = nextCutPassed;
    const bool moveOverAllowed =
        _isMoveOverAllowed(record, rewritten, mode, std::span<const chainLink>(links).subspan(i + 1));
    link.term = rewritten;
    link.isMovable = _isMovable(rewritten, mode);
    link.isMoveOverAllowed = moveOverAllowed;
    link.isTailCall = lastCall;
    link.termMode = mode;
  }
}

bool termCreationPlacesRewriter::_isMovable(const eTerm* term, o mode) const {
  if (isSucceedOnly(mode)) return _isMovable_eTerm(term);
  if (isCutModeWithManySolutions(mode) || !is<eTerm::bind>(term)) return false;
  const eLocation* where = as<eTerm::bind>(term).where;
  return misc::isVariableOrArgument(where) && !isNotMovableBindingVariable(where) &&
         isMovable_FunctorApplication(as<eTerm::bind>(term).value);
}

bool termCreationPlacesRewriter::_isMovable_eTerm(const eTerm* term) const {
  if (!is<eTerm::bind>(term)) return false;
  const eLocation* where = as<eTerm::bind>(term).where;
  const eTerm* value = as<eTerm::bind>(term).value;
  return misc::isVariableOrArgument(where) && !isNotMovableBindingVariable(where) &&
         isMovable_BindValue(value) && !isLocationBindingToInputArgument(where, value);
}

// `later` holds the links after this conjunct, nearest first.
bool termCreationPlacesRewriter::_isMoveOverAllowed(optimizeTermCreationPlacesParam_c& parameter,
                                                    const eTerm* term, o mode,
                                                    std::span<const chainLink> later) const {
  if (parameter.wasNonRavaveCCMeet()) return false;
  if (!isCutModeWithManySolutions(mode) || !isPredicateCallOrFactUsageWithBindings(term) ||
      parameter.bound().empty())
    return true;
  for (variableInfo* variable : parameter.bound())
    if (isUsedAsOutputFunctorComponent(variable, later)) return false;
  return true;
}

termCreationPlacesRewriter::linkOrder termCreationPlacesRewriter::_optimizeChain(chain& links, o mode) const {
  linkOrder order;
  order.reserve(links.size());
  for (std::size_t i = 0; i < links.size(); ++i) order.push_back(static_cast<std::uint32_t>(i));
  // Only movable links ever change places, and the last call moves only over them.
  if (std::none_of(links.begin(), links.end(), [](const chainLink& link) { return link.isMovable; }))
    return order;
  std::reverse(order.begin(), order.end());
  order = _moveRight(links, order, &isMoveLeftAllowed, mode);
  order = _cleanTailCall(links, std::move(order));
  std::reverse(order.begin(), order.end());
  return _moveRight(links, order, &isMoveRightAllowed, mode);
}

} // namespace cvx::compiler::optimization1
