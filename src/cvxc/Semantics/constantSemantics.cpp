// The values of constants, each calculated once. A calculation that starts while none runs is an
// outermost one: it gets the next number of the context's counter, and every constant whose own
// calculation starts inside it takes that number. A constant met again with the running number
// and no value depends on itself: the outermost constant reports c211 under its own name and the
// constant met again gets the error value. Only an outermost result is tested for being constant
// (c204), so a non-constant use is reported once, at the constant the program asked for.
//
// Before an outermost calculation the constants that its value names through chains of other
// constants are calculated leaves first, on an explicit stack, so that a chain of any length
// needs no machine frame per link; a cycle met on the way is reported as above, the outermost
// constant naming it, before anything on it is calculated.
#include "cvxc/Semantics/semanticCalculate.h"
#include "cvxc/Semantics/semanticsAnalysis.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/calculate/calculate.h"
#include "cvxc/eTree/calculate/specialPredicates.h"
#include "cvxc/eTree/calculate/termValues.h"
#include "cvxc/eTree/eTools/eConstantValues.h"
#include "cvxc/eTree/eTools/eCursors.h"

#include <unordered_map>
#include <vector>

namespace cvx::compiler::semanticCalculate {

using namespace eTree;
using calculate::termValue;

namespace {

const eMemberDeclaration* soleDeclaration(const eTerm* term) {
  if (!is<eTerm::namedterm>(term)) return nullptr;
  const eNamedTermInfo* selector = as<eTerm::namedterm>(term).selector->info;
  if (const eMemberDeclaration* member = selector->_tryGetMemberDeclaration()) return member;
  const eList<declSubst> candidates = selector->declSubstList();
  return candidates.size() == 1 ? candidates[0]->declaration : nullptr;
}

// The constants without a value that a value term names, through applications and their
// arguments (the shapes constant expressions take).
std::vector<eConstantInfo*> uncalculatedConstantsOf(const eTerm* value) {
  std::vector<eConstantInfo*> found;
  std::vector<const eTerm*> pending{value};
  while (!pending.empty()) {
    const eTerm* term = pending.back();
    pending.pop_back();
    if (!term) continue;
    if (is<eTerm::termapplication>(term)) {
      const auto& application = as<eTerm::termapplication>(term);
      for (std::uint32_t i = application.arguments.size(); i-- > 0;)
        pending.push_back(application.arguments[i]);
      pending.push_back(application.applied);
    } else if (const eMemberDeclaration* member = soleDeclaration(term);
               member && is<eMemberDeclaration::constant>(member)) {
      auto* constant = static_cast<eConstantInfo*>(member->info);
      if (!constant->_tryGetValue() && constant->_tryGetValueTerm()) found.push_back(constant);
    }
  }
  return found;
}

// c204 for an outermost result that is not constant, unless it is a name that resolved to no
// declaration or to several (the name's own error is reported where it was linked).
void checkConstValue(const termValue& value, const eTerm* valueTerm) {
  if (value.kind != termValue::Kind::nocalculate) return;
  if (is<eTerm::namedterm>(value.term) &&
      as<eTerm::namedterm>(value.term).selector->info->_getMemberDeclarationList().size() != 1)
    return;
  specialPredicates::calc_ErrorNotConstantExpression(eTools::_getCursor_eTerm(valueTerm));
}

termValue calculateConstant(phase4Context& context, eConstantInfo& constant, const eTerm* valueTerm) {
  constant.recursionFlag(context.constantCalculation);
  return calculate::_calculateConstantValue(valueTerm);
}

// A chain's constant calculated ahead is not tested: as when it is calculated inside the constant
// that names it, a non-constant value shows in that constant's result.
termValue calculateOutermost(phase4Context& context, eConstantInfo& constant, const eTerm* valueTerm,
                             bool tested) {
  ++context.constantCalculation;
  context.constantInProgress = &constant;
  const termValue value = calculateConstant(context, constant, valueTerm);
  if (tested) checkConstValue(value, valueTerm);
  context.constantInProgress = nullptr;
  return value;
}

// c211 for a constant met again on the path from `root`: the root reports under its own name and
// the constant met again gets the error value, which ends the cycle.
void reportCycle(eConstantInfo& root, eConstantInfo& metAgain) {
  root.errorAndContinue(root._getCursor(),
                        message::recursivedeclaration(std::u16string(root.originalName())));
  metAgain.setValue(calculate::fatalerror(metAgain._getValueTerm()));
}

void precalculateChains(eConstantInfo& root, phase4Context& context) {
  struct frame {
    eConstantInfo* constant;
    std::vector<eConstantInfo*> next;
    std::size_t at = 0;
  };
  // true: on the path; false: calculated.
  std::unordered_map<eConstantInfo*, bool> onPath{{&root, true}};
  std::vector<frame> path;
  path.push_back({&root, uncalculatedConstantsOf(root._tryGetValueTerm())});
  while (!path.empty()) {
    frame& top = path.back();
    if (top.at < top.next.size()) {
      eConstantInfo* next = top.next[top.at++];
      const auto known = onPath.find(next);
      if (known == onPath.end()) {
        onPath.emplace(next, true);
        path.push_back({next, uncalculatedConstantsOf(next->_tryGetValueTerm())});
      } else if (known->second && !next->_tryGetValue()) {
        reportCycle(root, *next);
      }
      continue;
    }
    eConstantInfo* done = top.constant;
    path.pop_back();
    onPath[done] = false;
    if (done == &root || done->_tryGetValue()) continue;
    const termValue value = calculateOutermost(context, *done, done->_getValueTerm(), false);
    if (!done->_tryGetValue()) done->setValue(value);
  }
}

termValue calculateConstantWithRecursionCheck(phase4Context& context, eConstantInfo& constant,
                                              const eTerm* valueTerm) {
  if (eConstantInfo* running = context.constantInProgress) {
    if (constant.recursionFlag() != context.constantCalculation)
      return calculateConstant(context, constant, valueTerm);
    running->errorAndContinue(running->_getCursor(),
                              message::recursivedeclaration(std::u16string(running->originalName())));
    return calculate::fatalerror(valueTerm);
  }
  precalculateChains(constant, context);
  if (const std::optional<termValue> stored = constant._tryGetValue()) return *stored;
  return calculateOutermost(context, constant, valueTerm, true);
}

} // namespace

void constantSemantic(phase4Context& context, eConstantInfo& constant) {
  if (constant._tryGetValue()) return;
  const termValue value = calculateConstantWithRecursionCheck(context, constant, constant._getValueTerm());
  if (!constant._tryGetValue()) constant.setValue(value);
}

std::u16string _getFromComponentName(const eTerm* component) {
  if (const eLiteral::string* text = eTools::_tryGetStringLiteral_eTerm(component))
    return std::u16string(text->value);
  if (is<eTerm::namedterm>(component)) {
    const eList<eMemberDeclaration> members =
        as<eTerm::namedterm>(component).selector->info->_getMemberDeclarationList();
    if (members.size() == 1 && is<eMemberDeclaration::constant>(members[0])) {
      auto* constant = static_cast<eConstantInfo*>(members[0]->info);
      constant->setUsed(eMemberInfo::isUsedState::usedstate);
      const std::optional<termValue> value = constant->_tryGetValue();
      if (value && value->kind == termValue::Kind::value)
        if (const eLiteral::string* text = eTools::_tryGetStringLiteral_eTerm(value->term))
          return std::u16string(text->value);
    }
  }
  messageMgr::errorAndContinue(eTools::_getCursor_eTerm(component),
                               message::stringliteralorconstantexpected());
  return {};
}

} // namespace cvx::compiler::semanticCalculate
