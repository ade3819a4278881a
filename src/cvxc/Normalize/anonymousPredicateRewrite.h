// The lifting of one anonymous predicate into a class predicate of its implementation: a name
// "anonymous$<n>$<line>_<column>$<enclosing>", a clause made of its arguments, result and body in
// which every variable of the enclosing clause that it uses (also This, "..." and the type
// libraries of type variables) arrives in one closure argument in front, the clause normalised
// at once, and the declaration that makes the term in the enclosing clause a closure. One object
// serves one anonymous predicate; the extractor of phase 8 is its only user.
#pragma once

#include "cvxc/eTree/eTermWalkers/eTermRewriterSupport.h"
#include "cvxc/eTree/eTreeForward.h"

#include <vector>

namespace cvx::compiler {

using namespace eTree;

class anonymousPredicateRewrite : public eTermRewriterSupport {
public:
  // Lifts the anonymous predicate with these parts (arguments nullptr: written without a list).
  // The changes that stay: the new members and clause family of the implementation, the info's
  // name, captured terms and declaration, and the variables of the info's clause information.
  static void rewrite(eClassImplementation* implementation, eAnonymousPredicateTermInfo* info,
                      const eList<eTerm>* arguments, const eTerm* result, const eTerm* body);

  anonymousPredicateRewrite(eClassImplementation* implementation, eAnonymousPredicateTermInfo* info);
  void doRewrite(const eList<eTerm>* arguments, const eTerm* result, const eTerm* body);
  // The generated name with its length and symbol hash, which the closure domain's name goes on from.
  struct liftedName {
    eSymbol symbol;
    std::size_t length;
    std::uint32_t hash;
  };
  // Takes the next number of the run and stores the generated name as the info's predicate name.
  static liftedName _updateName(eAnonymousPredicateTermInfo& info);

  // Variables of the enclosing clause seen before the term, This and "..." become captures.
  const eTerm* _visit_location(eTermInfo* info, const eLocation* where) override;
  // An unqualified object member used inside captures This.
  const eTerm* _visit_namedTerm(eTermInfo* info, const eScopeExprOpt* scope,
                                const eSelector* selector) override;
  // A nested anonymous predicate is a closure already (lifted first): the base rewrites its
  // captured terms, so what it captured from the enclosing clause is captured here too.

  static constexpr std::u16string_view classNameText = u"Normalize/anonymousPredicateRewrite";

private:
  anonymousPredicateRewrite(eClassImplementation* implementation, eAnonymousPredicateTermInfo* info,
                            liftedName name);

  // One component of the closure: the variable's name ("this", "...", or none for a type
  // library), the component's type, the component in the head and the bound use that replaces
  // the captured occurrence inside.
  struct captured {
    eSymbol key;
    const eTypeExpression* type;
    const eTerm* headArgument;
    const eLocation* inner;
  };

  eList<eTerm> _mk_anonymousArgList();
  const eTerm* _mk_AnonymVarTerm(const eTypeExpression* type);
  const captured* findCaptured(eSymbol key) const;
  const eTerm* captureVariable(eTermInfo* info, const eLocation* where, eSymbol name, eText text);
  const eTerm* captureEllipsis(eTermInfo* info, const eLocation* where);
  const eLocation* _tryGetThisLocation();
  const eLocation* _getThisLocation(variableInfo* self);
  static bool isObjectMember(const eMemberDeclaration* declaration);
  eClauseFamily _mkClause(eList<eTerm> arguments, const eTerm* result, const eTerm* body);
  static const eTerm* _getBody_family(eClauseFamily family);
  void mkPredicateDeclaration(eList<eTerm> arguments, const eTerm* result, eClauseFamily family);

  // Type libraries and the closure argument (anonymousPredicateClosure.cpp).
  void handleTypeLibArgs();
  void handleTypeLibArgs_type(const eTypeExpression* type);
  void addTypeVariable(const eTypeVariable* variable);
  static eText _getName_typeVar(const eTypeVariable* variable);
  eList<eTerm> _handleClosureArg(eList<eTerm> arguments);
  const eTerm* _mkClosureArg();

  eClassImplementation* implementation_;
  eAnonymousPredicateTermInfo* info_;
  cursor cursor_;
  eSymbol name_;
  eText nameText_;
  std::uint32_t nameHash_;
  eClauseInfo* clauseinfo_;
  std::vector<captured> captured_;
  std::vector<const eTypeVariable*> capturedtypevar_;
  // The parameters end in "...": inside, "..." names the predicate's own varying arguments.
  bool ownEllipsis_ = false;
};

} // namespace cvx::compiler
