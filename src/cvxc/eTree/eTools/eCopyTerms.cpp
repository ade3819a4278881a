// Copies of terms, term lists, case matches, matches and literals. A term's information object is
// made first, then its arguments from left to right; the last argument is copied in a loop rather
// than by recursion (right-nested chains and the last argument of a list stay flat), and the other
// nested terms recurse through deepStack, so the deepest term is copied on any stack.
#include "cvxc/compiler/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/eTools/eCopy.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTreeMake.h"

#include <unordered_map>

namespace cvx::compiler::eTree::eTools {
namespace {

// The term references whose deep copy is under way on this thread, with the new reference that
// stands for each: a reference met again inside its own term refers to that copy instead of
// being followed forever.
// (Looked up by identity only; nothing is ordered by it.)
thread_local std::unordered_map<const eTermReferenceInfo*, const eTerm*> referencesInProgress;

const eTerm* shareTermReference(const eTerm* term) {
  return term;
}

template <class T> T* newNode() {
  return allocNode<T>();
}

// A list of `count` slots in the current region.
const eTerm** newTermSlots(std::uint32_t count) {
  return static_cast<const eTerm**>(
      currentRegion().allocate(count * sizeof(const eTerm*), alignof(const eTerm*)));
}

class termCopy {
public:
  explicit termCopy(termReferenceCopier copier) : copier_(copier) {}

  const eTerm* copy(const eTerm* term) {
    const eTerm* result = nullptr;
    const eTerm** slot = &result;
    while (term) term = step(term, slot);
    return result;
  }

  // A nested term that is not its holder's last argument: copied on a stack with room.
  const eTerm* nested(const eTerm* term) {
    const eTerm* result = nullptr;
    deepStack::call([&] { result = copy(term); });
    return result;
  }

  eList<eTerm> list(eList<eTerm> terms) {
    if (terms.empty()) return {};
    const eTerm** items = newTermSlots(terms.size());
    for (std::uint32_t i = 0; i < terms.size(); ++i) items[i] = nested(terms[i]);
    return eList<eTerm>{items, terms.size()};
  }

  eList<eCaseMatch> caseMatches(eList<eCaseMatch> cases) {
    if (cases.empty()) return {};
    auto** items = static_cast<const eCaseMatch**>(
        currentRegion().allocate(cases.size() * sizeof(const eCaseMatch*), alignof(const eCaseMatch*)));
    for (std::uint32_t i = 0; i < cases.size(); ++i) {
      const eMatch* match = _copyMatch(cases[i]->match);
      items[i] = mk_eCaseMatch(match, nested(cases[i]->branch));
    }
    return eList<eCaseMatch>{items, cases.size()};
  }

private:
  // Places the copy of `term` (all but its last nested term) in *slot. Returns the last nested
  // term still to be copied, with `slot` pointing at its place, or nullptr when the copy is whole.
  const eTerm* step(const eTerm* term, const eTerm**& slot) {
    using K = eTerm::Kind;
    switch (static_cast<K>(term->kind)) {
    case K::noterm:
      *slot = term;
      return nullptr;
    case K::failterm: {
      auto* n = newNode<eTerm::failterm>();
      n->info = eBaseTermInfo::_new_info(*as<eTerm::failterm>(term).info);
      *slot = n;
      return nullptr;
    }
    case K::succeedterm: {
      auto* n = newNode<eTerm::succeedterm>();
      n->info = eSucceedTermInfo::_new_succeedInfo(*as<eTerm::succeedterm>(term).info);
      *slot = n;
      return nullptr;
    }
    case K::cutterm: {
      auto* n = newNode<eTerm::cutterm>();
      n->info = eBaseTermInfo::_new_info(*as<eTerm::cutterm>(term).info);
      *slot = n;
      return nullptr;
    }
    case K::erroneousvalue: {
      auto* n = newNode<eTerm::erroneousvalue>();
      n->info = eBaseInfo::_new_info(*as<eTerm::erroneousvalue>(term).info);
      *slot = n;
      return nullptr;
    }
    case K::typeexpressionterm: {
      const auto& s = as<eTerm::typeexpressionterm>(term);
      auto* n = newNode<eTerm::typeexpressionterm>();
      n->info = eBaseInfo::_new_info(*s.info);
      n->type = s.type;
      *slot = n;
      return nullptr;
    }
    case K::literalmatch: {
      const auto& s = as<eTerm::literalmatch>(term);
      auto* n = newNode<eTerm::literalmatch>();
      n->info = eUnifyTermInfo::_new_info(*s.info);
      n->matched = _copyLocation(s.matched);
      n->literal = _copyLiteral(s.literal);
      *slot = n;
      return nullptr;
    }
    case K::commoncase: {
      const auto& s = as<eTerm::commoncase>(term);
      auto* n = newNode<eTerm::commoncase>();
      n->info = eBaseInfo::_new_info(*s.info);
      n->value = _copyLocation(s.value);
      n->cases = caseMatches(s.cases);
      return last(n, n->otherwise, s.otherwise, slot);
    }
    case K::functormatch: {
      const auto& s = as<eTerm::functormatch>(term);
      auto* n = newNode<eTerm::functormatch>();
      n->info = eUnifyTermInfo::_new_info(*s.info);
      n->matched = _copyLocation(s.matched);
      n->functor = _copyFunctor(s.functor);
      *slot = n;
      return nullptr;
    }
    case K::bind: {
      const auto& s = as<eTerm::bind>(term);
      auto* n = newNode<eTerm::bind>();
      n->info = eBaseInfo::_new_info(*s.info);
      n->where = _copyLocation(s.where);
      return last(n, n->value, s.value, slot);
    }
    case K::unify: {
      const auto& s = as<eTerm::unify>(term);
      auto* n = newNode<eTerm::unify>();
      n->info = eUnifyTermInfo::_new_info(*s.info);
      n->left = nested(s.left);
      return last(n, n->right, s.right, slot);
    }
    case K::cutscope:
      return formula1<eTerm::cutscope>(term, slot);
    case K::andterm:
      return formula2<eTerm::andterm>(term, slot);
    case K::orterm:
      return formula2<eTerm::orterm>(term, slot);
    case K::notterm:
      return formula1<eTerm::notterm>(term, slot);
    case K::ifthenelseterm: {
      const auto& s = as<eTerm::ifthenelseterm>(term);
      auto* n = newNode<eTerm::ifthenelseterm>();
      n->info = eFormulaInfo::_new_info(*s.info);
      n->condition = nested(s.condition);
      n->thenPart = nested(s.thenPart);
      return last(n, n->elsePart, s.elsePart, slot);
    }
    case K::foreachterm: {
      const auto& s = as<eTerm::foreachterm>(term);
      auto* n = newNode<eTerm::foreachterm>();
      n->info = eFormulaInfo::_new_info(*s.info);
      n->generator = nested(s.generator);
      return last(n, n->body, s.body, slot);
    }
    case K::hasdomainterm: {
      const auto& s = as<eTerm::hasdomainterm>(term);
      auto* n = newNode<eTerm::hasdomainterm>();
      n->info = eFormulaInfo::_new_info(*s.info);
      n->type = s.type;
      return last(n, n->term, s.term, slot);
    }
    case K::trapterm: {
      const auto& s = as<eTerm::trapterm>(term);
      auto* n = newNode<eTerm::trapterm>();
      n->info = eFormulaInfo::_new_info(*s.info);
      n->goal = nested(s.goal);
      n->error = _copyLocation(s.error);
      return last(n, n->handler, s.handler, slot);
    }
    case K::finallyterm: {
      const auto& s = as<eTerm::finallyterm>(term);
      auto* n = newNode<eTerm::finallyterm>();
      n->info = eFormulaInfo::_new_info(*s.info);
      n->goal = nested(s.goal);
      return last(n, n->always, s.always, slot);
    }
    case K::location: {
      const auto& s = as<eTerm::location>(term);
      auto* n = newNode<eTerm::location>();
      n->info = eTermInfo::_new_info(*s.info);
      n->where = _copyLocation(s.where);
      *slot = n;
      return nullptr;
    }
    case K::namedterm: {
      const auto& s = as<eTerm::namedterm>(term);
      auto* n = newNode<eTerm::namedterm>();
      n->info = eTermInfo::_new_info(*s.info);
      n->scope = _copyScopeExprOpt(s.scope);
      n->selector = _copySelector(s.selector);
      *slot = n;
      return nullptr;
    }
    case K::objectselectorapplication: {
      const auto& s = as<eTerm::objectselectorapplication>(term);
      auto* n = newNode<eTerm::objectselectorapplication>();
      n->info = eTermInfo::_new_info(*s.info);
      n->object = nested(s.object);
      n->selector = _copySelector(s.selector);
      *slot = n;
      return nullptr;
    }
    case K::termapplication: {
      const auto& s = as<eTerm::termapplication>(term);
      auto* n = newNode<eTerm::termapplication>();
      n->info = eApplicationInfo::_new_info(*s.info);
      if (s.arguments.empty()) return last(n, n->applied, s.applied, slot);
      n->applied = nested(s.applied);
      return lastOfList(n, n->arguments, s.arguments, slot);
    }
    case K::box:
      return term1<eTerm::box>(term, slot);
    case K::unbox:
      return term1<eTerm::unbox>(term, slot);
    case K::typelib: {
      const auto& s = as<eTerm::typelib>(term);
      auto* n = newNode<eTerm::typelib>();
      n->info = eTermInfo::_new_info(*s.info);
      n->name = s.name;
      return lastOfList(n, n->parameterLibraries, s.parameterLibraries, slot);
    }
    case K::factoperation: {
      const auto& s = as<eTerm::factoperation>(term);
      auto* n = newNode<eTerm::factoperation>();
      n->info = eTermInfo::_new_info(*s.info);
      n->fact = nested(s.fact);
      n->result = _copyFactLocation(s.result);
      n->operation = s.operation;
      return last(n, n->second, s.second, slot);
    }
    case K::childthis: {
      const auto& s = as<eTerm::childthis>(term);
      auto* n = newNode<eTerm::childthis>();
      n->info = eTermInfo::_new_info(*s.info);
      n->where = _copyLocation(s.where);
      *slot = n;
      return nullptr;
    }
    case K::findalloperation: {
      const auto& s = as<eTerm::findalloperation>(term);
      auto* n = newNode<eTerm::findalloperation>();
      n->info = eTermInfo::_new_info(*s.info);
      n->collected = nested(s.collected);
      return last(n, n->goal, s.goal, slot);
    }
    case K::tobooleanoperation:
      return term1<eTerm::tobooleanoperation>(term, slot);
    case K::constant: {
      const auto& s = as<eTerm::constant>(term);
      auto* n = newNode<eTerm::constant>();
      n->info = eTermInfo::_new_info(*s.info);
      n->literal = _copyLiteral(s.literal);
      *slot = n;
      return nullptr;
    }
    case K::boundnessoperation: {
      const auto& s = as<eTerm::boundnessoperation>(term);
      auto* n = newNode<eTerm::boundnessoperation>();
      n->info = eBoundnessInfo::_new_info(*s.info);
      n->variable = eVariableInfo::_new_info(*s.variable);
      n->name = s.name;
      *slot = n;
      return nullptr;
    }
    case K::conversionoperation: {
      const auto& s = as<eTerm::conversionoperation>(term);
      auto* n = newNode<eTerm::conversionoperation>();
      n->info = eConversionInfo::_new_Info(*s.info);
      n->type = s.type;
      return last(n, n->term, s.term, slot);
    }
    case K::termreference:
      *slot = copier_(term);
      return nullptr;
    case K::anonymouspredicateterm: {
      const auto& s = as<eTerm::anonymouspredicateterm>(term);
      const eList<eTerm>* arguments = s.arguments;
      if (arguments) {
        auto* copied = currentRegion().make<eList<eTerm>>();
        *copied = list(*arguments);
        arguments = copied;
      }
      auto* n = newNode<eTerm::anonymouspredicateterm>();
      n->info = eAnonymousPredicateTermInfo::_new_info(*s.info);
      n->arguments = arguments;
      n->result = nested(s.result);
      return last(n, n->body, s.body, slot);
    }
    }
    return nullptr;
  }

  // Publishes the node and leaves its last field to the loop.
  const eTerm* last(const eTerm* node, const eTerm*& field, const eTerm* source, const eTerm**& slot) {
    *slot = node;
    slot = &field;
    return source;
  }

  // The list's elements but the last copied here, the last one left to the loop.
  const eTerm* lastOfList(const eTerm* node, eList<eTerm>& field, eList<eTerm> source, const eTerm**& slot) {
    *slot = node;
    if (source.empty()) {
      field = {};
      return nullptr;
    }
    const eTerm** items = newTermSlots(source.size());
    for (std::uint32_t i = 0; i + 1 < source.size(); ++i) items[i] = nested(source[i]);
    field = eList<eTerm>{items, source.size()};
    slot = &items[source.size() - 1];
    return source[source.size() - 1];
  }

  template <class T> const eTerm* formula1(const eTerm* term, const eTerm**& slot) {
    const auto& s = as<T>(term);
    auto* n = newNode<T>();
    n->info = eFormulaInfo::_new_info(*s.info);
    return last(n, n->goal, s.goal, slot);
  }
  template <class T> const eTerm* formula2(const eTerm* term, const eTerm**& slot) {
    const auto& s = as<T>(term);
    auto* n = newNode<T>();
    n->info = eFormulaInfo::_new_info(*s.info);
    n->left = nested(s.left);
    return last(n, n->right, s.right, slot);
  }
  template <class T> const eTerm* term1(const eTerm* term, const eTerm**& slot) {
    const auto& s = as<T>(term);
    auto* n = newNode<T>();
    n->info = eTermInfo::_new_info(*s.info);
    if constexpr (requires { s.value; })
      return last(n, n->value, s.value, slot);
    else
      return last(n, n->goal, s.goal, slot);
  }

  termReferenceCopier copier_;
};

} // namespace

const eTerm* _copyTerm(const eTerm* term) {
  return termCopy(&_copy_TR_internal).copy(term);
}

const eTerm* _copyTerm_withoutTermReferences(const eTerm* term) {
  return termCopy(&shareTermReference).copy(term);
}

const eTerm* _copyTerm_internal(const eTerm* term, termReferenceCopier copier) {
  return termCopy(copier).copy(term);
}

const eTerm* _copy_TR_internal(const eTerm* term) {
  if (!is<eTerm::termreference>(term))
    messageMgr::internalErrorf(_getCursor_eTerm(term), u"%s::%s: term reference expected '%s'",
                               u"eTree/eTools", u"copy_TR_internal", _term2Message(term));
  const eTermReferenceInfo* source = as<eTerm::termreference>(term).info;
  if (auto known = referencesInProgress.find(source); known != referencesInProgress.end())
    return known->second;
  // The new reference exists before its term is copied, so that the term can refer back to it.
  auto* info = currentRegion().make<eTermReferenceInfo>(source->term());
  const eTerm* copy = mkTerm::termreference(info);
  referencesInProgress.emplace(source, copy);
  struct forgetOnExit {
    const eTermReferenceInfo* source;
    ~forgetOnExit() { referencesInProgress.erase(source); }
  } forget{source};
  const eTerm* referenced = nullptr;
  deepStack::call([&] { referenced = _copyTerm(source->term()); });
  info->term(referenced);
  info->originalCursor(_getCursor_eTerm(referenced));
  return copy;
}

eList<eTerm> _copyTerm_list(eList<eTerm> terms) {
  return termCopy(&_copy_TR_internal).list(terms);
}

eList<eTerm> _copyTerm_list_internal(eList<eTerm> terms, termReferenceCopier copier) {
  return termCopy(copier).list(terms);
}

eList<eCaseMatch> _copyCaseMatch_list_internal(eList<eCaseMatch> cases, termReferenceCopier copier) {
  return termCopy(copier).caseMatches(cases);
}

const eMatch* _copyMatch(const eMatch* match) {
  if (is<eMatch::matchliteral>(match))
    return mkMatch::matchliteral(_copyLiteral(as<eMatch::matchliteral>(match).literal));
  return mkMatch::matchfunctor(_copyFunctor(as<eMatch::matchfunctor>(match).functor));
}

const eLiteral* _copyLiteral(const eLiteral* literal) {
  using K = eLiteral::Kind;
  switch (static_cast<K>(literal->kind)) {
  case K::predicate: {
    const auto& s = as<eLiteral::predicate>(literal);
    const eTerm* object = nullptr;
    deepStack::call([&] { object = _copyTerm(s.object); });
    return mkLiteral::predicate(object, _copySelector(s.selector));
  }
  case K::integral:
    return mkLiteral::integral(as<eLiteral::integral>(literal).value);
  case K::float_:
    return mkLiteral::float_(as<eLiteral::float_>(literal).value);
  case K::character:
    return mkLiteral::character(as<eLiteral::character>(literal).value);
  case K::string:
    return mkLiteral::string(as<eLiteral::string>(literal).value);
  case K::binary:
    return mkLiteral::binary(_copyTerm_list(as<eLiteral::binary>(literal).bytes));
  case K::nativebinary:
    return mkLiteral::nativebinary(as<eLiteral::nativebinary>(literal).value);
  }
  return literal;
}

} // namespace cvx::compiler::eTree::eTools
