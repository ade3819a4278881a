// Term translation: one semantic term for each syntax term, with a new information object per
// node made from the syntax node's cursor. Names stay names and variables stay names; nothing is
// resolved here. Deep terms are translated on extra stack segments when the stack runs short.
#include "cvxc/y2eTranslator/y2eTerms.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/Scope/smallVector.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/yTree/yTools.h"
#include "cvxc/yTree/yTreeChecker.h"
#include "cvxc/yTree/yTreeDump.h"

#include <vector>

namespace cvx::compiler::y2eTranslator {

using namespace eTree;

namespace {

// Both the symbol and the written text are kept: operator names such as "=" are recognised by
// symbol, while the text keeps the spelling of the source.
eName nameOf(const yName* name) {
  return eName{name->symbol, name->text};
}

// The cut scope of its own that conditions, generators and loop bodies get.
const eTerm* withCutScope(const eTerm* term) {
  // The cursor comes from the translated term, not from a syntax node, so the term must be
  // complete before it is wrapped.
  return mkTerm::cutscope(eFormulaInfo::_new(eTools::_getCursor_eTerm(term)), term);
}

// The condition alone gets a cut scope of its own; the two branches are passed on unwrapped, so a
// cut written in a branch is not confined to that branch. A branch that is absent from the syntax
// becomes succeed at the cursor of the whole conditional, so neither branch slot ever holds a
// noterm.
const eTerm* translateIfThenElse(const yTerm::ifthenelseterm& t) {
  eFormulaInfo* info = eFormulaInfo::_new(t.cursor);
  const eTerm* condition = withCutScope(_translateTerm(t.condition));
  const eTerm* thenPart = _noTerm2succeed(t.cursor, _translateTerm(t.thenPart));
  const eTerm* elsePart = _noTerm2succeed(t.cursor, _translateTerm(t.elsePart));
  return mkTerm::ifthenelseterm(info, condition, thenPart, elsePart);
}

const eTerm* translateForeach(const yTerm::foreachterm& t) {
  eFormulaInfo* info = eFormulaInfo::_new(t.cursor);
  const eTerm* generator = withCutScope(_translateTerm(t.iteration));
  // The replacement of an empty body has to happen inside the wrapping: _noTerm2succeed looks at
  // the outermost node only and would not recognise a noterm already enclosed in a cut scope.
  const eTerm* body = withCutScope(_noTerm2succeed(t.cursor, _translateTerm(t.body)));
  return mkTerm::foreachterm(info, generator, body);
}

// Two information objects share the name's cursor, one for the term and one for its selector. The
// selector's object is the one that setFactVarOrPropertyMark changes when the name turns out to be
// the left side of an assignment.
const eTerm* translateNamedTerm(const yName* name) {
  eNamedTermInfo* selectorInfo = eNamedTermInfo::_new(name->cursor);
  eTermInfo* info = eTermInfo::_new(name->cursor);
  return mkTerm::namedterm(info, mkScopeExprOpt::noscope(), mk_eSelector(selectorInfo, nameOf(name)));
}

// Translates one level of the tree. Subterms go back through _translateTerm or an operation that
// calls it, not directly through this function, because the stack check sits in _translateTerm and
// a direct recursion would bypass it.
const eTerm* translateHere(const yTerm* term) {
  using K = yTerm::Kind;
  switch (term->kind) {
  case K::noterm:
    return mkTerm::noterm();
  case K::literal:
    return _translateLiteral(yTree::as<yTerm::literal>(term).value);
  case K::variable:
    // A variable met here is not the last element of a list inside a clause, so an ellipsis is
    // refused. The one call that allows it is in _translateTermList_LastElement.
    return _translateVariable(yTree::as<yTerm::variable>(term).value(), false);
  case K::namedterm:
    return translateNamedTerm(yTree::as<yTerm::namedterm>(term).name);
  case K::scopequalifiedterm: {
    const auto& t = yTree::as<yTerm::scopequalifiedterm>(term);
    eTermInfo* info = eTermInfo::_new(t.cursor);
    const eScopeExprOpt* scope = mkScopeExprOpt::scope(_translateScopeExpr(t.scope));
    return mkTerm::namedterm(info, scope, _translateSelector(t.member));
  }
  case K::termqualifiedterm: {
    const auto& t = yTree::as<yTerm::termqualifiedterm>(term);
    eTermInfo* info = eTermInfo::_new(t.cursor);
    // The object is translated in a statement of its own because C++ does not fix the order in
    // which call arguments are evaluated. This way its diagnostics come before those of the
    // member; the binary term kinds below do the same with their left side.
    const eTerm* object = _translateTerm(t.object);
    return mkTerm::objectselectorapplication(info, object, _translateSelector(t.member));
  }
  case K::termapplication: {
    const auto& t = yTree::as<yTerm::termapplication>(term);
    return _translateTermApplication(t.cursor, t.functor, t.arguments);
  }
  case K::binaryinclusion: {
    const auto& t = yTree::as<yTerm::binaryinclusion>(term);
    return _loadBinary(t.cursor, t.file);
  }
  case K::erroneousvalue:
    ++state().erroneousValuesMade;
    return mkTerm::erroneousvalue(eBaseInfo::_new(yTree::as<yTerm::erroneousvalue>(term).cursor));
  case K::andterm: {
    const auto& t = yTree::as<yTerm::andterm>(term);
    eFormulaInfo* info = eFormulaInfo::_new(t.cursor);
    const eTerm* left = _translateTerm(t.left);
    return mkTerm::andterm(info, left, _translateTerm(t.right));
  }
  case K::orterm: {
    const auto& t = yTree::as<yTerm::orterm>(term);
    eFormulaInfo* info = eFormulaInfo::_new(t.cursor);
    const eTerm* left = _translateTerm(t.left);
    return mkTerm::orterm(info, left, _translateTerm(t.right));
  }
  case K::cutterm:
    return mkTerm::cutterm(eBaseTermInfo::_new(yTree::as<yTerm::cutterm>(term).cursor));
  case K::ifthenelseterm:
    return translateIfThenElse(yTree::as<yTerm::ifthenelseterm>(term));
  case K::foreachterm:
    return translateForeach(yTree::as<yTerm::foreachterm>(term));
  case K::anonymouspredicateterm: {
    const auto& t = yTree::as<yTerm::anonymouspredicateterm>(term);
    // A null pointer stands for a predicate written without a parameter list, which differs from a
    // non-null pointer to an empty list.
    return _translateAnonymousPredicateTerm(t.cursor, t.hasParameters ? &t.parameters : nullptr, t.result,
                                            t.body);
  }
  case K::trycatchterm: {
    const auto& t = yTree::as<yTerm::trycatchterm>(term);
    return _translateTryCatchTerm(t.cursor, t.body, t.handlers);
  }
  case K::finallyterm: {
    const auto& t = yTree::as<yTerm::finallyterm>(term);
    eFormulaInfo* info = eFormulaInfo::_new(t.cursor);
    const eTerm* body = _translateTerm(t.body);
    return mkTerm::finallyterm(info, body, _translateTerm(t.finally));
  }
  case K::typeexpressionterm:
    return _translateTypeExpressionTerm(yTree::as<yTerm::typeexpressionterm>(term).type);
  }
  // Reached when the kind matches none of the cases. The internal error raises, so no value is
  // returned from here; a new term kind needs its own case above.
  messageMgr::internalError(yTools::_getCursor_yTerm(term), u"Unknown syntax term");
}

} // namespace

// The result travels through a captured local, since the callable handed to deepStack::call
// returns nothing itself.
const eTerm* _translateTerm(const yTerm* term) {
  const eTerm* result = nullptr;
  deepStack::call([&] { result = translateHere(term); });
  return result;
}

eList<eTerm> _translateTermList(yList<yTerm> terms) {
  // Most argument lists are short: gathered without a heap block, then copied into the region.
  eTree::smallVector<const eTerm*> translated;
  for (auto it = terms.begin(); it != terms.end();) {
    const yTerm* term = *it;
    ++it;
    // The iterator has already moved past the term, so equality with the end marks the last
    // element. For the arguments (A, B, ...) the first two take the ordinary path and the third
    // may be an ellipsis. An empty list skips the loop and gives an empty result.
    translated.push_back(it == terms.end() ? _translateTermList_LastElement(term) : _translateTerm(term));
  }
  return mkList<eTerm>(std::span<const eTerm* const>(translated.begin(), translated.size()));
}

const eTerm* _translateTermList_LastElement(const yTerm* term) {
  // Outside a clause, a final ellipsis falls through to _translateTerm, which reports it like one
  // in any other position. The test covers a bare variable only; an ellipsis deeper in the last
  // element is judged by the list it stands in.
  if (yTree::is<yTerm::variable>(term) && isInsideClause())
    return _translateVariable(yTree::as<yTerm::variable>(term).value(), true);
  return _translateTerm(term);
}

const eTerm* _translateVariable(const yVariable* variable, bool ellipsisAllowed) {
  using K = yVariable::Kind;
  switch (variable->kind) {
  case K::variablename: {
    const yName* name = yTree::as<yVariable::variablename>(variable).name;
    return _mk_VariableTerm(name->cursor,
                            mkLocation::variablename(eVariableInfo::_new(name->cursor), nameOf(name)));
  }
  case K::anonymousvariable: {
    const cursor& at = yTree::as<yVariable::anonymousvariable>(variable).cursor;
    return _mk_VariableTerm(at, mkLocation::anonymous(eVariableInfo::_new(at)));
  }
  case K::ellipsisvariable: {
    const cursor& at = yTree::as<yVariable::ellipsisvariable>(variable).cursor;
    check_EllipsisVariable(ellipsisAllowed, at);
    return _mk_VariableTerm(at, mkLocation::ellipsis(eVariableInfo::_new(at)));
  }
  }
  messageMgr::internalError(yTools::_getCursor_yVariable(variable), u"Unknown variable");
}

// The location's own information object is made by the caller; this adds a separate one for the
// term around it, at the same position.
const eTerm* _mk_VariableTerm(const cursor& at, const eLocation* location) {
  return mkTerm::location(eTermInfo::_new(at), location);
}

void check_EllipsisVariable(bool ellipsisAllowed, const cursor& at) {
  if (!ellipsisAllowed) error_IllegalUseOfEllipsis(at);
}

void error_IllegalUseOfEllipsis(const cursor& at) {
  messageMgr::errorAndContinue(at, message::illegaluseofellipsis());
}

// The succeed term takes the caller's cursor because a noterm is made without one. Any other term
// comes back as the same node, not a copy.
const eTerm* _noTerm2succeed(const cursor& at, const eTerm* term) {
  if (eTree::is<eTerm::noterm>(term)) return mkTerm::succeedterm(eSucceedTermInfo::_new(at));
  return term;
}

const eSelector* _translateSelector(const yTerm* term) {
  // This check must precede the cast below. The internal error raises, so the cast is not reached
  // with another kind of term.
  if (!yTree::is<yTerm::namedterm>(term))
    messageMgr::internalError(yTools::_getCursor_yTerm(term), u"Expecting a selector: ",
                              yTreeDump::_dumpTerm(term));
  const yName* name = yTree::as<yTerm::namedterm>(term).name;
  return mk_eSelector(eNamedTermInfo::_new(name->cursor), nameOf(name));
}

std::optional<bool> _tryGetUnificationMode_byName(eSymbol name) {
  static const eSymbol unify = runtime::InsertSymbol(u"=");
  static const eSymbol mustUnify = runtime::InsertSymbol(u"==");
  if (name == unify) return false;
  if (name == mustUnify) return true;
  return std::nullopt;
}

const eTerm* _translateTermApplication(const cursor& at, const yTerm* functor, yList<yTerm> arguments) {
  static const eSymbol assignment = runtime::InsertSymbol(u":=");
  const yListCell* first = arguments.cells();
  // Operators are recognised only for a plain, unqualified name with exactly two arguments. One or
  // three arguments, or a scope-qualified functor, give an ordinary application even when the name
  // is "=" or ":=".
  if (yTree::is<yTerm::namedterm>(functor) && first && first->next && !first->next->next) {
    const eSymbol name = yTree::as<yTerm::namedterm>(functor).name->symbol;
    const auto* left = static_cast<const yTerm*>(first->element);
    const auto* right = static_cast<const yTerm*>(first->next->element);
    // The condition tests whether a mode was found, not its value: "=" yields a present false and
    // still enters the branch. Testing the bool itself would turn "=" into an ordinary
    // application.
    if (const std::optional<bool> mustUnify = _tryGetUnificationMode_byName(name)) {
      eUnifyTermInfo* info = eUnifyTermInfo::_new_user(at, *mustUnify);
      const eTerm* a = _translateTerm(left);
      // Operands go through _translateTerm and not through the list translation, so an ellipsis on
      // the right of "=" is reported although it is the last argument.
      return mkTerm::unify(info, a, _translateTerm(right));
    }
    if (name == assignment) return _translateTermApplication_AssignmentOperator(at, left, right);
  }
  eApplicationInfo* info = eApplicationInfo::_new(at);
  const eTerm* applied = _translateTerm(functor);
  return mkTerm::termapplication(info, applied, _translateTermList(arguments));
}

const eTerm* _translateTermApplication_AssignmentOperator(const cursor& at, const yTerm* left,
                                                          const yTerm* right) {
  eTermInfo* info = eTermInfo::_new(at);
  eApplicationInfo* applicationInfo = eApplicationInfo::_new(at);
  eSucceedTermInfo* succeedInfo = eSucceedTermInfo::_new(at);
  const eTerm* target = _translateTerm(left);
  // The mark is set on the selector made for this occurrence, so other uses of the same name stay
  // unmarked. If there is no selector, the error is reported and the fact operation is still built
  // with the unmarked target.
  setFactVarOrPropertyMark(target);
  const eTerm* value = _translateTerm(right);
  // For example, count := 5 becomes an assertz of count(5), with no fact location and a succeed
  // term in the remaining operand.
  return mkTerm::factoperation(info, mkTerm::termapplication(applicationInfo, target, mkList<eTerm>({value})),
                               mkFactLocation::nolocation(), mkTerm::succeedterm(succeedInfo),
                               eFactOperationKind::assertionz);
}

void setFactVarOrPropertyMark(const eTerm* left) {
  if (const eSelector* selector = eTools::_tryGetSelector_eTerm(left)) {
    selector->info->isFactVariableOrPropertyAssign(true);
    return;
  }
  messageMgr::errorAndContinue(eTools::_getCursor_eTerm(left),
                               message::tokenexpected(u"fact variable or property name"));
}

const eTerm* _translateTypeExpressionTerm(const yTypeExpression* type) {
  eBaseInfo* info = eBaseInfo::_new(yTools::_getCursor_yTypeExpression(type));
  // The check reads the syntax form, where named and ellipsis arguments can still be told apart,
  // and runs before the translation so that its diagnostics come first.
  validateYTypeExpression_forTypeExpressionTerm(type);
  return mkTerm::typeexpressionterm(info, _translateTypeExpression(type));
}

void validateYTypeExpression_forTypeExpressionTerm(const yTypeExpression* type) {
  // Applications nest through their applied type; the innermost is checked first. Unnamed
  // arguments that are applications themselves are descended by the checker.
  std::vector<const yTypeExpression::typeapplication*> applications;
  // Each step follows the applied type of the application just stored. With an outer application
  // over a middle one over an inner one, the vector holds outer, middle, inner, and the reverse
  // walk below checks inner, middle, outer. A type that is no application leaves the vector empty
  // and nothing is checked. Being a loop, the walk uses no call stack however long the chain is.
  for (; yTree::is<yTypeExpression::typeapplication>(type); type = applications.back()->applied)
    applications.push_back(&yTree::as<yTypeExpression::typeapplication>(type));
  for (auto it = applications.rbegin(); it != applications.rend(); ++it)
    yTreeChecker::checkFormalArgumentList_HasOnlyUnnamedTypeExpressions((*it)->arguments);
}

} // namespace cvx::compiler::y2eTranslator
