// Copies of terms, term lists and case matches. A term's information object is
// made first, then its arguments from left to right; the last argument is copied in a loop rather
// than by recursion (right-nested chains and the last argument of a list stay flat), and the other
// nested terms recurse through deepStack, so the deepest term is copied on any stack.
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/eTermOperations.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/eTools/eCopy.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTreeMake.h"

#include <type_traits>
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

// The fields a copy shares with its source.
template <class Field>
constexpr bool sharedByCopies =
    std::is_same_v<Field, const eTypeExpression*> || std::is_same_v<Field, const eTypeName*> ||
    std::is_same_v<Field, eName> || std::is_same_v<Field, eFactOperationKind>;

// New information made from the source's, of the field's own class.
template <class Info>
requires std::is_base_of_v<eInfoObject, Info> Info* copyOf(Info* info) {
  return Info::_new_info(*info);
}
eSucceedTermInfo* copyOf(eSucceedTermInfo* info) {
  return eSucceedTermInfo::_new_succeedInfo(*info);
}
eConversionInfo* copyOf(eConversionInfo* info) {
  return eConversionInfo::_new_Info(*info);
}

// The copies of the parts of terms.
const eLocation* copyOf(const eLocation* location) {
  return _copyLocation(location);
}
const eLiteral* copyOf(const eLiteral* literal) {
  return _copyLiteral(literal);
}
const eFunctor* copyOf(const eFunctor* functor) {
  return _copyFunctor(functor);
}
const eSelector* copyOf(const eSelector* selector) {
  return _copySelector(selector);
}
const eScopeExprOpt* copyOf(const eScopeExprOpt* scope) {
  return _copyScopeExprOpt(scope);
}
const eFactLocation* copyOf(const eFactLocation* location) {
  return _copyFactLocation(location);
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
    const eTerm* rest = nullptr;
    withTermOperation(term, [&]<class Node>(const Node& source, auto) {
      if constexpr (std::is_same_v<Node, eTerm::noterm>) {
        *slot = term;
      } else if constexpr (std::is_same_v<Node, eTerm::termreference>) {
        *slot = copier_(term);
      } else if constexpr (std::is_same_v<Node, eTerm::anonymouspredicateterm>) {
        // The argument list is copied before the node and its information.
        const eList<eTerm>* arguments = source.arguments;
        if (arguments) {
          auto* copied = currentRegion().make<eList<eTerm>>();
          *copied = list(*arguments);
          arguments = copied;
        }
        auto* n = newNode<eTerm::anonymouspredicateterm>();
        n->info = eAnonymousPredicateTermInfo::_new_info(*source.info);
        n->arguments = arguments;
        n->result = nested(source.result);
        rest = last(n, n->body, source.body, slot);
      } else {
        rest = copyFields(source, slot);
      }
    });
    return rest;
  }

  // The copy of a node made field by field in layout order: information objects anew, the parts
  // by their copies, types, type names and plain values shared. A nested term is copied when the
  // next field that needs a copy is reached, so that everything is made in field order; the last
  // nested term (or the last element of a last term list) is left to the loop.
  template <class Node> const eTerm* copyFields(const Node& source, const eTerm**& slot) {
    Node* n = newNode<Node>();
    *n = source;
    const eTerm** pendingTerm = nullptr;
    eList<eTerm>* pendingList = nullptr;
    auto copyPending = [&] {
      if (pendingTerm) *pendingTerm = nested(*pendingTerm);
      if (pendingList) *pendingList = list(*pendingList);
      pendingTerm = nullptr;
      pendingList = nullptr;
    };
    forEachField(*n, [&]<class Field>(const char*, Field& field) {
      if constexpr (std::is_same_v<Field, const eTerm*>) {
        copyPending();
        pendingTerm = &field;
      } else if constexpr (std::is_same_v<Field, eList<eTerm>>) {
        if (field.empty()) {
          field = {};
        } else {
          copyPending();
          pendingList = &field;
        }
      } else if constexpr (std::is_same_v<Field, eList<eCaseMatch>>) {
        copyPending();
        field = caseMatches(field);
      } else if constexpr (!sharedByCopies<Field>) {
        copyPending();
        field = copyOf(field);
      }
    });
    if (pendingTerm) return last(n, *pendingTerm, *pendingTerm, slot);
    if (pendingList) return lastOfList(n, *pendingList, *pendingList, slot);
    *slot = n;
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

} // namespace cvx::compiler::eTree::eTools
