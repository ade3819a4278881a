// Last-call marking. The marking walk follows only last positions (the right of a conjunction,
// both branches of a disjunction and of an if-then-else, the alternatives of a case, the inside
// of a cut scope and the terms that references share) with a flag that says whether a backtrack
// point made earlier may still exist; it runs on an explicit stack, so long conjunctions and
// deep nesting need no machine recursion. The rewrite walk runs only when a shared term was
// copied, and rebuilds just the last positions.
#include "cvxc/TailCallAnalysis/tailCallAnalysis.h"

#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/Scope/smallVector.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCopy.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/ePredicateOrigins.h"
#include "cvxc/eTree/eTreeMake.h"

#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace cvx::compiler::tailCallAnalysis {

using namespace eTree;

namespace {

using mode = eApplicationInfo::lastCallOptimizationMode;

// The flag after a term entered with `backtrack`: a term that can succeed without passing a cut
// keeps it, one that can leave a backtrack point sets it, and one whose every success passes a
// cut clears it.
bool backtrackAfter(const eTerm* term, bool backtrack) {
  const cutMode::outcomes m = eTools::_getCutModeOutcomes_eTerm(term);
  if (m.has(cutMode::outcomes::Backtrack)) return true;
  return m.has(cutMode::outcomes::SucceedPreCut) ? backtrack : false;
}

// The flag after the conjuncts `lefts` entered with `backtrack`, as backtrackAfter over them in
// order gives it. It is the work of the last conjunct that sets or clears it (the ones that keep
// it are passed), so they are asked from the last on and only up to that one.
bool flagAfter(std::span<const eTerm* const> lefts, bool backtrack) {
  for (std::size_t i = lefts.size(); i-- > 0;) {
    const cutMode::outcomes m = eTools::_getCutModeOutcomes_eTerm(lefts[i]);
    if (m.has(cutMode::outcomes::Backtrack)) return true;
    if (!m.has(cutMode::outcomes::SucceedPreCut)) return false;
  }
  return backtrack;
}

// Whether the marking walk reads the flag it enters `term` with: a call of a member that can be
// called, a shared term and the terms holding last positions do, anything else marks nothing.
bool usesBacktrackFlag(const eTerm* term) {
  using K = eTerm::Kind;
  switch (static_cast<K>(term->kind)) {
  case K::commoncase:
  case K::cutscope:
  case K::orterm:
  case K::ifthenelseterm:
  case K::termreference:
    return true;
  case K::termapplication: {
    const eMemberDeclaration* member =
        eTools::_tryGetMemberDeclaration_eTerm(as<eTerm::termapplication>(term).applied);
    return member && eTools::memberCanBeCalled(member);
  }
  default:
    return false;
  }
}

// Set while a family is marked inside another pass's walk: a failure is then not reported but
// raised as markingStopped, and the family is marked again later in a walk of its own.
bool deferFailures = false;
struct markingStopped {};

[[noreturn]] void fail(const cursor& at, std::u16string_view operation, std::u16string_view text) {
  if (deferFailures) throw markingStopped{};
  messageMgr::internalErrorf(at, u"%s::%s: %s", std::u16string(u"TailCallAnalysis/tailCallAnalysis"),
                             std::u16string(operation), std::u16string(text));
}

// The state of one clause.
class clauseAnalysis {
public:
  void mark(const eTerm* body);
  const eTerm* rewrite(const eTerm* term, bool backtrack);
  bool rewritingNeeded() const { return rewritingNeeded_; }

private:
  struct trInfo {
    bool backtrack;
    eTermReferenceInfo* copy;
  };
  struct position {
    const eTerm* term;
    bool backtrack;
    eTermReferenceInfo* enclosing;
  };
  void markCall(eApplicationInfo* info, const eTerm* callee, bool backtrack, eTermReferenceInfo* enclosing);
  void markReference(eTermReferenceInfo* reference, bool backtrack, smallVector<position, 16>& pending);
  const eTerm* rewriteReference(eTermReferenceInfo* reference, bool backtrack);
  const eTerm* rewriteShared(eTermReferenceInfo* reference, bool backtrack);

  bool rewritingNeeded_ = false;
  smallVector<const eTerm*, 32> lefts_; // the left conjuncts of the spine being marked
  std::unordered_map<const eTermReferenceInfo*, trInfo> registry_;
  std::unordered_set<const eTermReferenceInfo*> rewritten_;
};

void clauseAnalysis::mark(const eTerm* body) {
  smallVector<position, 16> pending{{body, false, nullptr}};
  while (!pending.empty()) {
    const position p = pending.back();
    pending.pop_back();
    const eTerm* t = p.term;
    using K = eTerm::Kind;
    switch (static_cast<K>(t->kind)) {
    case K::commoncase: {
      const auto& c = as<eTerm::commoncase>(t);
      pending.push_back({c.otherwise, p.backtrack, p.enclosing});
      for (std::uint32_t i = c.cases.size(); i-- > 0;)
        pending.push_back({c.cases[i]->branch, p.backtrack, p.enclosing});
      break;
    }
    case K::cutscope:
      pending.push_back({as<eTerm::cutscope>(t).goal, p.backtrack, p.enclosing});
      break;
    case K::andterm: {
      // Only the last conjunct is a last position: the spine is followed in a loop, and the
      // flag is taken only when that conjunct can use it.
      lefts_.clear();
      const eTerm* last = t;
      do {
        lefts_.push_back(as<eTerm::andterm>(last).left);
        last = as<eTerm::andterm>(last).right;
      } while (is<eTerm::andterm>(last));
      if (usesBacktrackFlag(last))
        pending.push_back({last, flagAfter({lefts_.begin(), lefts_.size()}, p.backtrack), p.enclosing});
      break;
    }
    case K::orterm: {
      const auto& o = as<eTerm::orterm>(t);
      pending.push_back({o.right, p.backtrack, p.enclosing});
      pending.push_back({o.left, true, p.enclosing});
      break;
    }
    case K::ifthenelseterm: {
      const auto& i = as<eTerm::ifthenelseterm>(t);
      pending.push_back({i.elsePart, p.backtrack, p.enclosing});
      pending.push_back({i.thenPart, p.backtrack, p.enclosing});
      break;
    }
    case K::termapplication: {
      const auto& a = as<eTerm::termapplication>(t);
      markCall(a.info, a.applied, p.backtrack, p.enclosing);
      break;
    }
    case K::termreference:
      markReference(as<eTerm::termreference>(t).info, p.backtrack, pending);
      break;
    default:
      break; // not a last position
    }
  }
}

void clauseAnalysis::markCall(eApplicationInfo* info, const eTerm* callee, bool backtrack,
                              eTermReferenceInfo* enclosing) {
  const eMemberDeclaration* member = eTools::_tryGetMemberDeclaration_eTerm(callee);
  if (!member || !eTools::memberCanBeCalled(member)) return;
  info->setLastCallOptimizationMode(backtrack ? mode::tailcall : mode::finalcall);
  if (!enclosing) return;
  const auto found = registry_.find(enclosing);
  if (found != registry_.end() && (found->second.backtrack != backtrack || found->second.copy))
    rewritingNeeded_ = true;
}

void clauseAnalysis::markReference(eTermReferenceInfo* reference, bool backtrack,
                                   smallVector<position, 16>& pending) {
  const auto found = registry_.find(reference);
  if (found == registry_.end()) {
    registry_.emplace(reference, trInfo{backtrack, nullptr});
    pending.push_back({reference->term(), backtrack, reference});
    return;
  }
  if (found->second.backtrack == backtrack || found->second.copy) return;
  // Reached with the other flag for the first time: a copy of the shared term for this flag.
  const eTerm* copied = eTools::_copyTerm_withoutTermReferences(reference->term());
  auto* copy = currentRegion().make<eTermReferenceInfo>(copied);
  copy->isLocalSubroutine(reference->isLocalSubroutine());
  found->second.copy = copy;
  pending.push_back({copied, backtrack, reference});
}

const eTerm* clauseAnalysis::rewrite(const eTerm* t, bool backtrack) {
  const eTerm* result = t;
  deepStack::call([&] {
    using K = eTerm::Kind;
    switch (static_cast<K>(t->kind)) {
    case K::commoncase: {
      const auto& c = as<eTerm::commoncase>(t);
      std::vector<const eCaseMatch*> cases;
      for (const eCaseMatch* m : c.cases)
        cases.push_back(mk_eCaseMatch(m->match, rewrite(m->branch, backtrack)));
      result =
          mkTerm::commoncase(c.info, c.value, mkList<eCaseMatch>(std::span<const eCaseMatch* const>(cases)),
                             rewrite(c.otherwise, backtrack));
      return;
    }
    case K::cutscope:
      result = mkTerm::cutscope(as<eTerm::cutscope>(t).info, rewrite(as<eTerm::cutscope>(t).goal, backtrack));
      return;
    case K::andterm: {
      // The right spine in a loop; the left operands are shared.
      std::vector<const eTerm::andterm*> spine;
      const eTerm* right = t;
      bool flag = backtrack;
      while (is<eTerm::andterm>(right)) {
        spine.push_back(&as<eTerm::andterm>(right));
        flag = backtrackAfter(spine.back()->left, flag);
        right = spine.back()->right;
      }
      const eTerm* rebuilt = rewrite(right, flag);
      for (auto it = spine.rbegin(); it != spine.rend(); ++it)
        rebuilt = mkTerm::andterm((*it)->info, (*it)->left, rebuilt);
      result = rebuilt;
      return;
    }
    case K::orterm: {
      const auto& o = as<eTerm::orterm>(t);
      const eTerm* left = rewrite(o.left, true);
      result = mkTerm::orterm(o.info, left, rewrite(o.right, backtrack));
      return;
    }
    case K::ifthenelseterm: {
      const auto& i = as<eTerm::ifthenelseterm>(t);
      const eTerm* thenPart = rewrite(i.thenPart, backtrack);
      result = mkTerm::ifthenelseterm(i.info, i.condition, thenPart, rewrite(i.elsePart, backtrack));
      return;
    }
    case K::termreference:
      result = rewriteReference(as<eTerm::termreference>(t).info, backtrack);
      return;
    case K::hasdomainterm:
      fail(eTools::_getCursor_eTerm(t), u"tca_Rewrite", u"Unexpected hasDomain term");
    case K::anonymouspredicateterm:
      fail(eTools::_getCursor_eTerm(t), u"tca_Rewrite", u"Unexpected anonymous predicate term");
    default:
      return; // off the last positions: shared unchanged
    }
  });
  return result;
}

const eTerm* clauseAnalysis::rewriteReference(eTermReferenceInfo* reference, bool backtrack) {
  const auto found = registry_.find(reference);
  if (found == registry_.end())
    fail(reference->_getCursor(), u"tca_Rewrite_termReference", u"Term reference is not registered");
  if (found->second.backtrack == backtrack) return rewriteShared(reference, backtrack);
  if (!found->second.copy)
    fail(reference->_getCursor(), u"tca_Rewrite_termReference", u"No copy for term reference");
  return rewriteShared(found->second.copy, backtrack);
}

const eTerm* clauseAnalysis::rewriteShared(eTermReferenceInfo* reference, bool backtrack) {
  if (rewritten_.insert(reference).second) reference->term(rewrite(reference->term(), backtrack));
  return mkTerm::termreference(reference);
}

// A family whose clauses all stay as they are is kept as it is.
eClauseFamily analyseFamily(void*, eClauseFamily family) {
  smallVector<const eClause*, 4> clauses;
  bool changed = false;
  for (const eClause* clause : family) {
    clauses.push_back(_tca_clause(clause));
    changed = changed || clauses.back() != clause;
  }
  if (!changed) return family;
  return mkList<eClause>(std::span<const eClause* const>(clauses.begin(), clauses.size()));
}

} // namespace

eClauseFamily familyMarking::next(void* context, eClauseFamily family) {
  familyMarking& marking = *static_cast<familyMarking*>(context);
  if (marking.stopped_) return family;
  struct deferring {
    deferring() { deferFailures = true; }
    ~deferring() { deferFailures = false; }
  } deferred;
  try {
    return analyseFamily(nullptr, family);
  } catch (const markingStopped&) {
    marking.stopped_ = true;
    return family;
  }
}

void familyMarking::finish(eCompilationUnit* unit) {
  if (!std::exchange(stopped_, false)) return;
  unit->rewriteClauseFamily(&analyseFamily, nullptr);
}

const eClause* _tca_clause(const eClause* clause) {
  clauseAnalysis analysis;
  analysis.mark(clause->body);
  if (!analysis.rewritingNeeded()) return clause;
  return mk_eClause(clause->info, clause->name, clause->arguments, clause->result,
                    analysis.rewrite(clause->body, false));
}

void tailCallAnalyze(eCompilationUnit* unit) {
  if (!compilerState::isOptimizeFinal()) return;
  unit->rewriteClauseFamily(&analyseFamily, nullptr);
}

} // namespace cvx::compiler::tailCallAnalysis
