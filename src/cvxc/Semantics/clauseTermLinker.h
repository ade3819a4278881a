// The linking of clause terms: every clause of every class implementation is rewritten so that
// each name in its head and body carries the declarations it may denote (the candidates, in
// look-up order; which one a call means is decided later). The linker is a term rewriter: it
// overrides the kinds it changes and leaves the rest to the identity rewriter, which comes back
// through the linker for every sub-term. While it walks it knows whether a term stands where a
// value is expected (an expression) or where a goal is (a formula), the arity of the application
// whose callee it visits, and whether type expressions are allowed where it is.
//
// Besides binding names it puts a few shapes into their canonical forms: nullary calls written
// without parentheses, fail and succeed, object selectors used as goals, the power of the literal
// 1, and conversions to the universal type (calls of toAny). Assignments to a name without an
// object qualification may assign a writable property.
#pragma once

#include "cvxc/Semantics/phase4Context.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/Scope/eScope/lookUpMemo.h"
#include "cvxc/eTree/eClauseReadAhead.h"
#include "cvxc/eTree/eTermWalkers/eTermRewriterSupport.h"

#include <unordered_set>
#include <vector>

namespace cvx::compiler::scopeLinker {

// Step 04: the clauses of every class implementation the unit shows, their type-operator
// applications calculated afterwards.
void linkAllClauseTerms(phase4Context& context);
// The same in two parts, for the driver that links the implementations one at a time: the clauses
// are linked and the type-operator applications met are left in `context`; the second part
// calculates those, each once, in order of appearance.
void linkClauseTermsLeavingTypeOperators(phase4Context& context);
void calculateTypeOperators(phase4Context& context);

// The access variant of a property that a use needs.
enum class propertyFilterKind : std::uint8_t { pfk_readonly = 1, pfk_writeonly };

class clauseTermLinker final : public eTree::eTermRewriterSupport {
public:
  using eClause = eTree::eClause;
  using eClauseFamily = eTree::eClauseFamily;
  using eTerm = eTree::eTerm;
  using eScopeExprOpt = eTree::eScopeExprOpt;
  using eSelector = eTree::eSelector;
  using eNamedTermInfo = eTree::eNamedTermInfo;
  using declSubstList = eTree::declSubstList;
  using lookUpIdent = eTree::eScope::lookUpIdent;

  // The kinds left to the identity rewriter hand back the term they walk where none of its parts
  // changed: a clause is rebuilt only along the paths to the terms the linking changed.
  explicit clauseTermLinker(phase4Context& context) : context_(context) { keepsUnchangedTerms_ = true; }

  // The type-operator applications met so far are calculated, each once, in order of appearance.
  void substituteDomainFunctions();
  // Hands the type-operator applications met so far, not yet calculated, to the caller.
  std::vector<eTree::eTermReferenceInfo*> takeTypeOperators();
  // The family's clauses rewritten in order; the fact-term registry is emptied afterwards. Each
  // clause's memory is asked for while the one before it is linked; `following` and
  // `afterFollowing` are the first clauses of the next two families, if known, which the last
  // clauses of this one ask for.
  eClauseFamily linkFamily(eTree::eClassImplementation* implementation, eClauseFamily family,
                           const eClause* following = nullptr, const eClause* afterFollowing = nullptr);
  // A term in value position, and a list of them.
  const eTerm* _visit_Expression(const eTerm* term);
  eTree::eList<eTerm> _visit_Expression_list(eTree::eList<eTerm> terms);
  // A term of a declaration in `scope` (a constant's value, a bound, a size, an align term, an
  // argument attribute's term): linked as a value outside any clause, its type operators
  // calculated at once.
  const eTerm* linkDeclarationTerm(eTree::eScope* scope, const eTerm* term);
  // A list in which a type expression is illegal (arguments, binary literals, parameters).
  eTree::eList<eTerm> _visit_argumentList_withoutTE(eTree::eList<eTerm> terms);

  // --- The kinds the linker changes (clauseTermLinker.cpp) --------------------------------------------
  const eTerm* _visit_eTerm(const eTerm* term) override;
  const eTerm* _visit_bind(eTree::eBaseInfo* info, const eTree::eLocation* where,
                           const eTerm* value) override;
  const eTerm* _visit_andTerm(eTree::eFormulaInfo* info, const eTerm* left, const eTerm* right) override;
  const eTerm* _visit_location(eTree::eTermInfo* info, const eTree::eLocation* where) override;
  const eTerm* _visit_constant(eTree::eTermInfo* info, const eTree::eLiteral* literal) override;
  const eTerm* _visit_unify(eTree::eUnifyTermInfo* info, const eTerm* left, const eTerm* right) override;
  const eTerm* _visit_findallOperation(eTree::eTermInfo* info, const eTerm* collected,
                                       const eTerm* goal) override;
  const eTerm* _visit_termReference(eTree::eTermReferenceInfo* info) override;
  const eTerm* _visit_termApplication(eTree::eApplicationInfo* info, const eTerm* applied,
                                      eTree::eList<eTerm> arguments) override;
  const eTerm* _visit_objectSelectorApplication(eTree::eTermInfo* info, const eTerm* object,
                                                const eSelector* selector) override;
  const eTerm* _visit_termTypeExpression(eTree::eBaseInfo* info, const eTree::eTypeExpression* type) override;
  const eTerm* _visit_typeLib(eTree::eTermInfo* info, const eTree::eTypeName* name,
                              eTree::eList<eTerm> parameterLibraries) override;
  const eTerm* _visit_conversionOperation(eTree::eConversionInfo* info, const eTree::eTypeExpression* type,
                                          const eTerm* term) override;
  const eTerm* _visit_hasDomainTerm(eTree::eFormulaInfo* info, const eTree::eTypeExpression* type,
                                    const eTerm* term) override;
  const eTree::eLiteral* _visit_eLiteral(const eTree::eLiteral* literal) override;
  const eTerm* _visit_anonymousPredicateTerm(eTree::eAnonymousPredicateTermInfo* info,
                                             const eTree::eList<eTerm>* arguments, const eTerm* result,
                                             const eTerm* body) override;
  // --- Named terms (namedTermLookUp.cpp) -------------------------------------------------------------
  const eTerm* _visit_namedTerm(eTree::eTermInfo* info, const eScopeExprOpt* scope,
                                const eSelector* selector) override;
  // --- Fact operations (factOperationLinking.cpp) ----------------------------------------------------
  const eTerm* _visit_factOperation(eTree::eTermInfo* info, const eTerm* fact,
                                    const eTree::eFactLocation* result, const eTerm* test,
                                    eTree::eFactOperationKind operation) override;

private:
  // The identity rewriting of `term` with `term` known as the term being visited.
  const eTerm* visitKeepingOriginal(const eTerm* term);

  // Applications.
  const eTerm* finishRewrittenApplication(const eTerm* rewritten);
  static bool isTypeOperator(const eTerm* applied);
  const eTerm* typeOperatorReference(eTree::eApplicationInfo* info, const eTerm* applied,
                                     const eTerm* argument);
  const eTerm* finishApplication(eTree::eApplicationInfo* info, const eTerm* applied,
                                 eTree::eList<eTerm> arguments);
  const eTerm* finishPower(eTree::eApplicationInfo* info, const eTerm* applied, const eTerm* base,
                           const eTerm* exponent, eNamedTermInfo* selector);
  const eTerm* toAnyCall(const basicTypes::cursor& at, const eTerm* value);
  void linkTypeInTerm(const eTree::eTypeExpression* type);

  // Named-term look-up.
  eTree::eScope::lookUpKind lookUpKindOf(const eNamedTermInfo* selector) const;
  // The object kind a named term's look-up asks for in the clause being linked: the clause's,
  // taken once when the linker enters the clause (see objectKindOf).
  eTree::eScope::isObjectKind objectKind() const { return clauseObjectKind_; }
  static eTree::eScope::isObjectKind objectKindOf(const eTree::eClauseInfo* clause);
  void linkScopeQualification(const eScopeExprOpt* scope, const basicTypes::cursor& at);
  void checkForbiddenCall(const eSelector* selector);
  declSubstList candidatesOf(const eScopeExprOpt* scope, const lookUpIdent& ident, propertyFilterKind filter,
                             const eTree::lookUpMemo::answer* kept = nullptr);
  const eTree::lookUpMemo::answer* keptCandidatesOf(const eScopeExprOpt* scope, const lookUpIdent& ident);
  bool passesEveryFilter(const eTree::lookUpMemo::answer& kept, const eScopeExprOpt* scope,
                         propertyFilterKind filter) const;
  eTree::eList<eTree::declSubst> listOfKept(const eTree::lookUpMemo::answer& kept);
  declSubstList lookUpInScope(const lookUpIdent& ident, const eTree::eScopeExpr* scope);
  eTree::eScope* lookUpScope(const eTree::eScopeExpr* scope) const;
  bool isLookUpFromCurrentScope(const eTree::eScopeExpr* scope) const;
  declSubstList adjustBaseScope(declSubstList candidates, eTree::eScope* scope, const eTree::eScopeExpr* expr,
                                const lookUpIdent& ident) const;
  declSubstList filterObjectMembers(const declSubstList& candidates, const eTree::eScopeExpr* scope,
                                    propertyFilterKind filter) const;
  declSubstList filterExtraProperties(const declSubstList& candidates, propertyFilterKind filter) const;
  declSubstList filterBuiltInsAsValues(eTree::eTermInfo* info, eTree::eText text, declSubstList candidates);
  bool passesPropertyFilter(const eTree::eMemberDeclaration* property, propertyFilterKind filter) const;
  void reportUndeclaredQualified(const declSubstList& before, const declSubstList& after,
                                 const eTree::eScopeExpr* scope, const lookUpIdent& ident,
                                 propertyFilterKind filter) const;
  void reportEmptiedAssignment(const eNamedTermInfo* selector, const declSubstList& before,
                               const declSubstList& after, const eScopeExprOpt* scope,
                               eTree::eText text) const;
  const eTerm* namedTermOrApplication(eTree::eTermInfo* info, const eScopeExprOpt* scope,
                                      const eSelector* selector);

  // Fact operations.
  void registerFactNamedTerm(const eTerm* fact);
  const eTerm* tryPropertyAssignment(eTree::eTermInfo* info, const eTerm* fact,
                                     const eTree::eFactLocation* result, const eTerm* test,
                                     eTree::eFactOperationKind operation);
  std::optional<declSubstList> assignmentTargets(const eScopeExprOpt* scope, const eSelector* selector,
                                                 eTree::eClassImplementation* implementation);

  phase4Context& context_;
  // The term whose visit runs (the innermost): a kind whose parts come back unchanged hands it back
  // instead of a copy.
  const eTerm* visiting_ = nullptr;
  eTree::eScope* currentScope_ = nullptr;
  eTree::eClauseInfo* clauseInfo_ = nullptr;
  // objectKindOf(clauseInfo_), set with it.
  eTree::eScope::isObjectKind clauseObjectKind_ = eTree::eScope::isObjectKind::nomatterisobject;
  // The name of the clause being linked, as its head writes it.
  std::optional<std::u16string_view> clauseName_;
  std::uint32_t currentArity_ = eTree::noArity;
  bool isExpression_ = false;
  bool restrictedTypeArguments_ = false;
  bool visitingCallee_ = false;
  // The selectors of the fact terms of the family being linked, compared by identity.
  std::unordered_set<const eNamedTermInfo*> factTerms_;
  // The type-operator applications (sizeofdomain and the others) met so far, and how many of them
  // were calculated (a vector: a linker is made for every declaration term, and most meet none).
  std::vector<eTree::eTermReferenceInfo*> pendingTypeOperators_;
  std::size_t calculatedTypeOperators_ = 0;
  // The clause linked after the current one, asked for while the current one is walked: a few
  // lines with each term entered (see visitKeepingOriginal), the rest when the clause is done.
  eTree::clauseReadAhead readAhead_;
};

// The term being visited when it is a `Node` with the information object `info`: a node rebuilt
// from the same parts would equal it, so it is handed back instead (terms are never changed, and
// most of a clause comes out of the linking as it went in).
template <class Node> const Node* visitedAs(const eTree::eTerm* visiting, const void* info) {
  if (!visiting || !eTree::is<Node>(visiting)) return nullptr;
  const Node& node = eTree::as<Node>(visiting);
  return static_cast<const void*>(node.info) == info ? &node : nullptr;
}

// Saves a field of the linker and restores it when the scope ends.
template <class T> class savedField {
public:
  savedField(T& field, T value) : field_(field), saved_(field) { field_ = value; }
  ~savedField() { field_ = saved_; }
  savedField(const savedField&) = delete;
  savedField& operator=(const savedField&) = delete;

private:
  T& field_;
  T saved_;
};

} // namespace cvx::compiler::scopeLinker
