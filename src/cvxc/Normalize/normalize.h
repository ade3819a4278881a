// Phase 8: every clause family of a class implementation becomes one clause in normal form. Head
// arguments become argument locations tested or bound in the body, the clause bodies are joined
// into one right-nested disjunction, every unification is split by the binding states phase 6
// recorded into binds, literal and functor matches and comparisons, and the leading matches of
// the alternatives are arranged into case trees. One normaliser object serves one family.
#pragma once

#include "cvxc/eTree/eTree.h"

#include <optional>

namespace cvx::compiler {

using namespace eTree;

// The list without its first `count` elements.
template <class T> eList<T> dropFirst(eList<T> list, std::uint32_t count = 1) {
  return count >= list.size() ? eList<T>{} : eList<T>{list.items + count, list.size() - count};
}

// The conjunction of the parts through the simplifying constructor. When the parts are the node's
// own and none is noterm, succeed or fail, the constructor would make the same conjunction again:
// the node is kept instead.
const eTerm* conjunctionOf(const eTerm::andterm& node, const eTerm* left, const eTerm* right);

// What normalising a head argument or a return value adds to the body: the tests of inputs before
// it, the calls that compute outputs after it, then the binds of the output locations. Each is
// noterm when there is nothing to do.
struct bodyParts {
  const eTerm* preBody;
  const eTerm* postCalls;
  const eTerm* postBinds;
};

// Two declarations of one member: the same kind and the same member information.
bool sameDeclaration(const eMemberDeclaration* a, const eMemberDeclaration* b);

class normalize {
public:
  normalize(eClassImplementation* implementation, eClauseInfo* clauseInfo)
      : implementation_(implementation), clauseinfo_(clauseInfo) {}
  // For the clause of a lifted anonymous predicate, whose body has been through the extractor
  // already (its head arguments and result have not).
  static normalize forExtractedBody(eClassImplementation* implementation, eClauseInfo* clauseInfo) {
    normalize normaliser(implementation, clauseInfo);
    normaliser.bodyExtracted_ = true;
    return normaliser;
  }

  // The phase over the unit's class implementations.
  static void normalizeUnit(eCompilationUnit& unit, bool implementationsRun);
  // The one-clause family that replaces the family; an internal error for an empty one.
  static eClauseFamily _norm_eClauseFamily(eClassImplementation* implementation, eClauseFamily family);
  // The first clause's own information for a family of one; else a new information spanning the
  // family that holds every clause's variables, each marked with its clause's position.
  static eClauseInfo* _createInfo1(eClauseInfo* first, eClauseFamily others);

  eClauseFamily _normalizeFamily(const eClause* first, eClauseFamily others);
  const eClause* _norm_eClause(const eClause* clause);

  // Head arguments and return values.
  static eList<eBindingState> _getFlow(eClauseInfo& info, eList<eTerm> arguments);
  struct argumentList {
    eList<eTerm> arguments;
    bodyParts parts;
  };
  argumentList norm_Argument_list(std::int32_t position, eList<eBindingState> states, eList<eTerm> arguments);
  struct returnValue {
    const eTerm* result;
    bodyParts parts;
  };
  returnValue norm_returnValue(const eTerm* result);
  bodyParts norm_Argument(const eLocation* location, const eBindingState* state, const eTerm* term);
  const eTerm* _norm_GetActualHeadArgument(const eTerm* term);

  // c502 at the term when it produces no value.
  void checkThatTermProducesValue(const eTerm* term);
  void checkThatTermProducesValue_TermToApply(const eTerm* applied);
  static bool termProducesValue(const eTerm* term);
  static bool termProducesValue_termApplication(const eTerm* applied);
  static bool isNoType(const eTypeExpression* type);

  // The unification normal form of a body.
  const eTerm* _norm_Unify(const eTerm* term);
  eList<eTerm> _norm_Unify_list(eList<eTerm> terms);
  const eTerm* _norm_Unify_unify(eUnifyTermInfo* info, const eTerm* left, const eTerm* right);
  const eTerm* _norm_Unify_location(eUnifyTermInfo* info, eTermInfo* termInfo, const eLocation* location,
                                    const eTerm* other);

  // Conjunctions simplified, disjunctions nested to the right, type tests dropped; then the
  // disjunctions on the conjunctive spine made into case trees.
  const eTerm* _norm_AndOr(const eTerm* term);
  const eTerm* _pattern(const eTerm* term);

  eClauseInfo& clauseInfo() { return *clauseinfo_; }

private:
  const eTerm* _norm_Unify_free(eUnifyTermInfo* info, eTermInfo* termInfo, const eLocation* location,
                                const eTerm* other);
  const eTerm* _norm_Unify_bound(eUnifyTermInfo* info, eTermInfo* termInfo, const eLocation* location,
                                 const eTerm* other);
  const eTerm* _norm_Unify_bound_location(eUnifyTermInfo* info, eTermInfo* termInfo,
                                          const eLocation* location, eTermInfo* otherInfo,
                                          const eLocation* otherLocation);
  // c651 for a written unification of `_` with a value that does nothing, outside cloned clauses.
  void report_unreachableOrExcessiveCode_IfNeed(const eUnifyTermInfo& info, const eTerm* other);

  bodyParts norm_Argument_compound(const eLocation* location, const eFunctor* functor,
                                   eList<eBindingState> states, const eTerm* term);
  bodyParts norm_Argument_Compound_list(const eLocation* parent, const eFunctor* functor, std::uint32_t index,
                                        eList<eBindingState> states, eList<eTerm> components);
  // Reading fact operations find their fact through a fresh fact variable whose components are
  // tested against the arguments; the other kinds have their parts normalised.
  const eTerm* _norm_Unify_factOperation(eTermInfo* info, const eTerm* fact, const eFactLocation* location,
                                         const eTerm* test, eFactOperationKind kind);
  const eTerm* _norm_Unify_namedterm(eTermInfo* info, const eScopeExprOpt* scope, const eSelector* selector);
  const eTerm* _norm_Unify_anonymousPredicate(const eTerm::anonymouspredicateterm& term);
  const eTerm* _norm_AndOr_or(eFormulaInfo* info, const eTerm* left, const eTerm* right);

  eClassImplementation* implementation_;
  eClauseInfo* clauseinfo_;
  bool bodyExtracted_ = false;
  bool isinsideconstantdefinition_fv_ = false;
};

} // namespace cvx::compiler
