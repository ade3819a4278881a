// Term constructors and the unreachable-code reports.
#include "cvxc/eTree/eTools/eTermConstructors.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eRunContext.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/eTree/hashedSymbolText.h"

#include <limits>

namespace cvx::compiler::eTree::eTools {
namespace {

// The next number to hand out, shared by all prefixes: _nextVarName reads it before stepping it,
// so after cleanup the first name ends in #0. It lives outside the run context, unlike the other
// counters here.
std::int32_t generatedNameCounter = 0;

// A succeed term may vanish from a conjunction only when its information asks for no code; one
// that needs code must stay in the tree to be generated.
bool isCodeFreeSucceed(const eTerm* term) {
  return is<eTerm::succeedterm>(term) && !as<eTerm::succeedterm>(term).info->needsCodesGeneration();
}

// The information of a formula over the two terms: the range from the earlier start to the later
// end of theirs (every conjunction made gets one).
eFormulaInfo* spanOf(const eTerm* a, const eTerm* b) {
  const eBaseInfo* from = _tryGetCursorInfo_eTerm(a);
  const eBaseInfo* to = _tryGetCursorInfo_eTerm(b);
  if (from && to) [[likely]]
    return eFormulaInfo::_new_spanning(*from, *to);
  // Reached when a side has no information object, for example a term reference that ends at a
  // noterm. _getCursor_eTerm still answers then, with the predefined cursor if need be.
  return eFormulaInfo::_new(basicTypes::_fromToCursor(_getCursor_eTerm(a), _getCursor_eTerm(b)));
}

} // namespace

// A nullptr answer means that the caller must build the conjunction itself, not that the result is
// empty. Fail terms get no treatment here; only andTermByFullRules and wise look at them.
const eTerm* _try_mk_andTerm_forSpecialTerms(const eTerm* a, const eTerm* b) {
  if (is<eTerm::noterm>(a)) return b;
  if (is<eTerm::succeedterm>(a)) {
    if (is<eTerm::noterm>(b)) return a;
    // When a is a succeed term that needs code, b is not examined further, so even a code-free
    // succeed term after it is kept and both are conjoined.
    return isCodeFreeSucceed(a) ? b : nullptr;
  }
  if (is<eTerm::noterm>(b)) return a;
  if (is<eTerm::succeedterm>(b)) return isCodeFreeSucceed(b) ? a : nullptr;
  return nullptr;
}

const eTerm* _mk_andTerm(const eTerm* a, const eTerm* b) {
  if (const eTerm* simplified = _try_mk_andTerm_forSpecialTerms(a, b)) return simplified;
  return mkTerm::andterm(spanOf(a, b), a, b);
}

namespace {

// The full rules of a conjunction; `made` gives the information of one that is made.
template <class Made> const eTerm* andTermByFullRules(const eTerm* a, const eTerm* b, Made made) {
  if (is<eTerm::noterm>(a)) return b;
  if (is<eTerm::noterm>(b)) return a;
  // The new fail node shares the information object of a, and with it the diagnostics flag, so a
  // report made through either node counts for both.
  if (is<eTerm::failterm>(a)) return mkTerm::failterm(as<eTerm::failterm>(a).info);
  if (is<eTerm::failterm>(b) && noSideEffects(a)) return mkTerm::failterm(as<eTerm::failterm>(b).info);
  // A fail term as b gets past the previous test only when noSideEffects(a) is false. The effects
  // of a must still happen before the failure, so the simplifications are skipped and both terms
  // are kept.
  if (!is<eTerm::failterm>(b)) {
    if (is<eTerm::succeedterm>(a)) return isCodeFreeSucceed(a) ? b : mkTerm::andterm(made(), a, b);
    if (isCodeFreeSucceed(b)) return a;
  }
  return mkTerm::andterm(made(), a, b);
}

} // namespace

const eTerm* _mk_andTerm(const eFormulaInfo& info, const eTerm* a, const eTerm* b) {
  return andTermByFullRules(a, b, [&] { return eFormulaInfo::_new_info(info); });
}

const eTerm* _mk_andTerm_full(const eTerm* a, const eTerm* b) {
  return andTermByFullRules(a, b, [&] { return spanOf(a, b); });
}

namespace {
// The fail term's own report first (once), then the chosen conjunction.
template <class Otherwise>
const eTerm* wise(eClauseInfo& clause, const eTerm* a, const eTerm* b, Otherwise otherwise) {
  if (!is<eTerm::failterm>(a)) return otherwise();
  eBaseTermInfo* info = as<eTerm::failterm>(a).info;
  if (info->isDiagnosticsEnabled()) {
    // The flag is cleared before reportUnreachableCode_IfNeed decides whether to warn, so a fail
    // term met first in a cloned clause uses up its one report without a warning.
    info->isDiagnosticsEnabled(false);
    reportUnreachableCode_IfNeed(clause, b);
  }
  return a;
}
} // namespace

const eTerm* _mk_andTerm_wise(eClauseInfo& clause, const eTerm* a, const eTerm* b) {
  return wise(clause, a, b, [&] { return _mk_andTerm(a, b); });
}

// Differs from the other overload in more than the information: it goes on to the full rules, so a
// failing b can also drop an a without side effects.
const eTerm* _mk_andTerm_wise(eClauseInfo& clause, const eFormulaInfo& info, const eTerm* a, const eTerm* b) {
  return wise(clause, a, b, [&] { return _mk_andTerm(info, a, b); });
}

const eTerm* _mk_andTerm_list(eList<eTerm> terms) {
  // Built from the end in a loop: the same right-nested result as the head-first rule.
  if (terms.empty()) return mkTerm::noterm();
  const eTerm* result = terms[terms.size() - 1];
  // The index is unsigned, so it is tested and then lowered in the condition. With three terms i
  // starts at 2 and the body sees 1, then 0, giving and(t0, and(t1, t2)); with one term the body
  // does not run and that term is the result.
  for (std::uint32_t i = terms.size() - 1; i-- > 0;) result = _mk_andTerm(terms[i], result);
  return result;
}

// The counterpart for disjunctions: a failing alternative adds nothing and is dropped, and of two
// fail terms the second is returned. A succeed term is not simplified, so the alternative after it
// stays.
const eTerm* _try_mk_orTerm_forSpecialTerms(const eTerm* a, const eTerm* b) {
  if (is<eTerm::noterm>(a)) return b;
  if (is<eTerm::noterm>(b)) return a;
  if (is<eTerm::failterm>(a)) return b;
  if (is<eTerm::failterm>(b)) return a;
  return nullptr;
}

const eTerm* _mk_orTerm(const eTerm* a, const eTerm* b) {
  if (const eTerm* simplified = _try_mk_orTerm_forSpecialTerms(a, b)) return simplified;
  return mkTerm::orterm(spanOf(a, b), a, b);
}

const eTerm* _mk_orTerm(const eFormulaInfo& info, const eTerm* a, const eTerm* b) {
  if (const eTerm* simplified = _try_mk_orTerm_forSpecialTerms(a, b)) return simplified;
  return mkTerm::orterm(eFormulaInfo::_new_info(info), a, b);
}

const eTerm* _mk_Constant(eTermInfo* info, const eLiteral* literal) {
  return mkTerm::constant(info, literal);
}

const eTerm* _mk_IntegralConstant(const cursor& position, const basicTypes::compileTimeInt_ex& value) {
  return _mk_Constant(eTermInfo::_new(position), mkLiteral::integral(value));
}

const eTerm* _mk_FloatConstant(const cursor& position, double value) {
  return _mk_Constant(eTermInfo::_new(position), mkLiteral::float_(value));
}

const eTerm* _mk_StringConstant(const cursor& position, std::u16string_view text) {
  // The characters are copied into the current region, so the literal does not depend on the
  // buffer behind the caller's view.
  return _mk_Constant(eTermInfo::_new(position), mkLiteral::string(currentRegion().copyText(text)));
}

const eTerm* _mk_succeedTerm(const eCursorInfo& at) {
  return mkTerm::succeedterm(eSucceedTermInfo::_new(at._getCursor()));
}

const eTerm* _mk_failTerm(const eCursorInfo& at) {
  return mkTerm::failterm(eBaseTermInfo::_new(at._getCursor()));
}

std::vector<const eTerm*> _getDisjuncts(const eTerm* term) {
  std::vector<const eTerm*> alternatives;
  std::vector<const eTerm*> pending{term};
  while (!pending.empty()) {
    const eTerm* t = pending.back();
    pending.pop_back();
    if (is<eTerm::orterm>(t)) {
      // The right side is pushed first so that the left is popped first. For or(or(x, y), z) the
      // stack holds z below or(x, y), then z, y, x from the bottom up, and the result is x, y, z.
      pending.push_back(as<eTerm::orterm>(t).right);
      pending.push_back(as<eTerm::orterm>(t).left);
      continue;
    }
    alternatives.push_back(t);
  }
  return alternatives;
}

eSymbol _nextVarName(std::u16string_view prefix) {
  // prefix#counter, composed on the stack when short (the prefixes are the passes' own few
  // letters) with its hash taken on the way: only the symbol table copies the text.
  const auto number = static_cast<std::uint32_t>(generatedNameCounter);
  // Tested before the increment, because stepping a signed counter past 2147483647 is undefined
  // behaviour in C++.
  if (generatedNameCounter == std::numeric_limits<std::int32_t>::max())
    messageMgr::internalErrorf(basicTypes::_createPredefinedCursor(), u"%s: Counter overflow",
                               u"nextVarName");
  ++generatedNameCounter;
  // Room for the prefix, the '#' and ten digits, the most a 32-bit number can have: a prefix of
  // two letters asks for 13 characters.
  hashedSymbolText name(prefix.size() + 1 + 10);
  name.put(prefix);
  name.put(u'#');
  name.putDecimal(number);
  return name.insert();
}

std::uint32_t _nextAnonymousPredicateNumber() {
  std::uint32_t& counter = runContext().anonymousPredicateCounter;
  // Without this test the unsigned counter would wrap to 0 and numbers already given out would
  // come again.
  if (counter == std::numeric_limits<std::uint32_t>::max())
    messageMgr::internalErrorf(basicTypes::_createPredefinedCursor(), u"%s: Counter overflow",
                               u"anonymousPredicateRewrite");
  return ++counter;
}

// The meta-variable counter is stepped before use, so 0 here makes the next number 1. The
// anonymous predicate counter is left alone on purpose of its numbering, which runs on across
// source files.
void cleanup() {
  generatedNameCounter = 0;
  runContext().typeMetaVariableCounter = 0;
}

bool isInternalPostBodyTerm(const eTerm* term) {
  // A conjunction of such terms, walked in a loop along its right-nested spine.
  std::vector<const eTerm*> pending{term};
  while (!pending.empty()) {
    const eTerm* t = pending.back();
    pending.pop_back();
    if (is<eTerm::andterm>(t)) {
      pending.push_back(as<eTerm::andterm>(t).left);
      pending.push_back(as<eTerm::andterm>(t).right);
      continue;
    }
    // One leaf of another kind settles the answer, so the result is true only if each leaf binds
    // from an anonymous location. A noterm is no bind and gives false.
    if (!is<eTerm::bind>(t)) return false;
    const eTerm* value = as<eTerm::bind>(t).value;
    if (!is<eTerm::location>(value) || !is<eLocation::anonymous>(as<eTerm::location>(value).where))
      return false;
  }
  return true;
}

void reportUnreachableCode_IfNeed(const eClauseInfo& clause, const eTerm* term) {
  // In a cloned clause the term is left untouched, including its own diagnostics flag.
  if (clause.isCloned() || isInternalPostBodyTerm(term)) return;
  reportUnreachableOrExcessiveCode_eTerm(term);
}

// These three kinds carry the diagnostics flag that limits a term to one report; nullptr tells the
// caller that there is no such flag to test or clear.
eBaseTermInfo* _tryGet_eBaseTermInfo(const eTerm* term) {
  if (is<eTerm::failterm>(term)) return as<eTerm::failterm>(term).info;
  if (is<eTerm::succeedterm>(term)) return as<eTerm::succeedterm>(term).info;
  if (is<eTerm::cutterm>(term)) return as<eTerm::cutterm>(term).info;
  return nullptr;
}

void reportUnreachableOrExcessiveCode_eTerm(const eTerm* term) {
  // Handled first because _getCursor_eTerm would follow the reference and place the warning at the
  // term it stands for instead of where the reference was written.
  if (is<eTerm::termreference>(term))
    return reportUnreachableOrExcessiveCode_cursor(as<eTerm::termreference>(term).info->originalCursor());
  if (eBaseTermInfo* info = _tryGet_eBaseTermInfo(term)) {
    if (!info->isDiagnosticsEnabled()) return;
    info->isDiagnosticsEnabled(false);
    return reportUnreachableOrExcessiveCode_cursor(info->_getCursor());
  }
  // Other kinds have no flag, so a second call for the same term warns again. A conjunction gets
  // one warning at its own cursor, not one for each part.
  reportUnreachableOrExcessiveCode_cursor(_getCursor_eTerm(term));
}

void reportUnreachableOrExcessiveCode_cursor(const cursor& position) {
  // A predefined cursor is what _getCursor_eTerm answers for a term without information, such as
  // noterm, so there is no source position to warn at.
  if (basicTypes::isPredefinedCursor(position)) return;
  messageMgr::warning(position, message::unreachableorexcessivecode());
}

} // namespace cvx::compiler::eTree::eTools
