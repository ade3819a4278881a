// The goal: a class predicate "goal" of the global class declaration, linked as "_RAVAVE_Goal",
// whose one clause goes into a new implementation of the global class; the built-in class's
// implementation joins the unit with it. One goal per source file, its included files counted.
#include "cvxc/Support/message/message.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/y2eTranslator/y2eTranslator.h"
#include "cvxc/y2eTranslator/y2eTranslatorParts.h"
#include "cvxc/yTree/yTools.h"

namespace cvx::compiler::y2eTranslator {

namespace {

using eTree::builtIn::embeddedScopesBuilder;

// Builds the goal in two steps driven by add_goal: a member is added to the existing global class
// declaration, then a clause under the same member name goes into a freshly made implementation
// that is handed to the unit. The helpers only make nodes; the region guard in force around each
// call decides where those nodes live. Two fields of the translator state take part: the goal
// cursor, which marks that a goal was already met, and the current namespace, which is the root
// while the goal is built and is put back at the end.
constexpr std::u16string_view goalLinkName = u"_RAVAVE_Goal";
constexpr std::u16string_view goalName = u"goal";

// Declaration and clause both take their name from here, so they agree. The symbol comes from the
// link name and only the text is "goal".
eTree::eName goalMemberName() {
  return eTree::eName{runtime::InsertSymbol(goalLinkName), goalName};
}

const eTree::eMemberDeclaration* _mk_GoalDeclaration(const cursor& goalCursor, eClassDeclaration* global) {
  using namespace eTree;
  const basicTypes::predicateMode mode = currentOptions()._getGoalMode();
  const eTypeExpression* type = _mk_ArrowTypeExpression(
      goalCursor, {}, mkEllipsisType::noellipsis(), mkTypeExpression::notypeexpression(), mode,
      mkFlowPattern::flowpattern({}), eCallingConvention::cc_c, {});
  ePredicateInfo* info = ePredicateInfo::_new(goalCursor, 0, goalName, global, type);
  const eTerm* linkName = mkTerm::constant(eTermInfo::_new(goalCursor), mkLiteral::string(goalLinkName));
  const eMemberDeclaration* declaration = mkMemberDeclaration::predicate(
      info, mk_eMemberName(goalMemberName()), eMemberKind::classmember, linkName);
  // The declaration node and the info get the same link name term, so the two cannot differ.
  info->setLinkName(linkName);
  return declaration;
}

eTree::eClauseFamily _mk_GoalClause(const cursor& goalCursor, const yTerm* body, const yEndClause* end) {
  using namespace eTree;
  // A goal without a body translates to a noterm, which becomes a succeed term here, so the clause
  // has a term to run.
  const eTerm* translated =
      _noTerm2succeed(goalCursor, _translateTerm_inContext(body, termContext::tc_clause));
  // Reaches to the closing dot when one was written, otherwise it is goalCursor itself.
  const cursor clauseCursor = _mk_ClauseCursor(goalCursor, end);
  const eClause* clause = mk_eClause(eClauseInfo::_new(clauseCursor),
                                     mk_eClauseName(eBaseInfo::_new(goalCursor), goalMemberName()), {},
                                     mkTerm::noterm(), translated);
  return mkList<eClause>({clause});
}

} // namespace

void add_goal(eCompilationUnit* unit, const cursor& unitCursor, const yTerm* body, const yEndClause* end) {
  y2eTranslatorState& s = state();
  // The first goal wins: a later one is reported at its own unit with a pointer to the first, and
  // neither the state nor the unit is changed.
  if (s.goalcursor) {
    messageMgr::errorAndContinue(unitCursor, message::duplicatedgoal());
    messageMgr::seeAlso(*s.goalcursor);
    return;
  }
  s.goalcursor = unitCursor;
  const namespacePath remembered = s.currentnamespace_fv;
  s.currentnamespace_fv = rootNamespacePath();
  // A missing body has no position of its own, so the unit's cursor stands in.
  const cursor goalCursor = is<yTerm::noterm>(body) ? unitCursor : yTools::_getCursor_yTerm(body);
  eClassDeclaration* global = unit->_getGlobalClassDeclaration();
  {
    // With the file's global class, which goes with the file.
    eTree::eScopeSupport& support = static_cast<eTree::eClassDeclarationScope*>(global)->support();
    // The scope keeps the new member, so the member must be made in the region of that scope and
    // not in whichever region happens to be current.
    eTree::regionGuard inGlobalRegion(support.region());
    support.addMember(_mk_GoalDeclaration(goalCursor, global));
  }
  {
    // The clause is built as an argument below, so the translated body also falls under this
    // guard.
    eTree::regionGuard inFile(eTree::fileRegion());
    eTree::eClassImplementationScope* implementation = embeddedScopesBuilder::_mk_GlobalClassImplementation(
        goalCursor, _mk_GoalClause(goalCursor, body, end));
    // The goal is built in the root namespace, so the namespace it was written in is opened on the
    // implementation instead. When that was the root itself there is nothing to open.
    if (!eTree::isRootNamespacePath(remembered)) implementation->support().addOpenedNamespace(remembered);
    unit->addClassImplementation(implementation);
    unit->addClassImplementation(embeddedScopesBuilder::_mk_BuiltinClassImplementation(goalCursor));
  }
  // A return added above this line would leave the units that follow in the root namespace.
  s.currentnamespace_fv = remembered;
}

} // namespace cvx::compiler::y2eTranslator
