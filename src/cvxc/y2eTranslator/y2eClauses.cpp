// Clauses and clause families: each clauses section of an implementation is walked in order, and
// the longest run of consecutive clauses of one predicate becomes a family of the implementation.
// A family whose predicate already has one in the implementation is reported and dropped, so
// the clauses of a predicate must stand together. Anonymous predicates inside a family's clauses
// get the family's "name/arity". Where the driver asks for it, the syntax tree behind the clauses
// translated is given back as the pass goes on (y2eClauseTreeRelease.h).
#include "cvxc/y2eTranslator/y2eClauses.h"

#include "cvxc/Support/decimalText.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/y2eTranslator/y2eLiteralValues.h"
#include "cvxc/y2eTranslator/y2eTerms.h"
#include "cvxc/yTree/yTools.h"

#include <string>
#include <vector>

namespace cvx::compiler::y2eTranslator {

using namespace eTree;

namespace {

bool isEllipsis(const yTerm* term) {
  return yTree::is<yTerm::variable>(term) &&
         yTree::is<yVariable::ellipsisvariable>(yTree::as<yTerm::variable>(term).value());
}

// The implementation's own look-up counts the arity without the ellipsis.
eClassImplementationScope::clauseProperties lookUpKey(const clauseProperties& p) {
  // An ellipsis is itself counted as an argument, so the arity is at least 1 here and the
  // subtraction cannot wrap. A head with two arguments and a closing ellipsis has arity 3 and is
  // looked up with 2; the ellipsis flag stays in the key.
  const std::uint32_t arity = p.ellipsis == eEllipsis::ellipsis ? p.arity - 1 : p.arity;
  return {p.name, arity, p.ellipsis, p.kind};
}

eClassImplementationScope& implementationScope(eClassImplementation* implementation) {
  auto* scope = dynamic_cast<eClassImplementationScope*>(implementation);
  if (!scope) messageMgr::internalError(basicTypes::_createPredefinedCursor(), u"Not a class implementation");
  return *scope;
}

// Must run before the first clause of a family is translated. Once per family is enough, because
// the clauses of a family have equal properties.
void initiateAnonymousPredicateNames(const clauseProperties& p) {
  state().equitantFamilyName = p.name;
  state().equitantFamilyArity = p.arity;
}

// Both families must hold at least one clause: the error stands at the first clause of the later
// family and points back to the first clause of the earlier one.
void errorReport_notGroupedClauses(eClauseFamily family, eClauseFamily earlier, const clauseProperties& p) {
  messageMgr::errorAndContinue(family[0]->info->_getCursor(),
                               message::notgroupedclauses(clauseFamilyText(family[0]->name->name.text, p)));
  messageMgr::seeAlso(earlier[0]->info->_getCursor());
}

} // namespace

// The arity printed counts the ellipsis: a function f with one argument and a closing ellipsis
// gives "f/2->", a predicate with the same head "f/2".
std::u16string clauseFamilyText(std::u16string_view writtenName, const clauseProperties& p) {
  std::u16string text = std::u16string(writtenName) + u"/" + decimalText(p.arity);
  if (p.kind == basicTypes::predicateOrFunction::functionkind) text += u"->";
  return text;
}

clauseProperties _getClauseProperties(const yClause* clause) {
  clauseProperties p{};
  // Only the presence of a result term makes a clause a function clause, so a predicate and a
  // function of equal name and arity form two families.
  p.kind = yTree::is<yTerm::noterm>(clause->result) ? basicTypes::predicateOrFunction::predicatekind
                                                    : basicTypes::predicateOrFunction::functionkind;
  p.ellipsis = eEllipsis::noellipsis;
  const yClauseHead* head = clause->head;
  switch (head->kind) {
  case yClauseHead::Kind::clausehead: {
    const auto& h = yTree::as<yClauseHead::clausehead>(head);
    p.name = h.name->symbol;
    for (const yListCell* cell = h.arguments.cells(); cell; cell = cell->next) {
      ++p.arity;
      // Only the last argument can make the clause an ellipsis clause; one standing earlier is
      // merely counted.
      if (!cell->next && isEllipsis(static_cast<const yTerm*>(cell->element)))
        p.ellipsis = eEllipsis::ellipsis;
    }
    break;
  }
  // The arity stays 0, so a head without parentheses falls in the same family as one with empty
  // parentheses. _translateClause reports the missing parentheses.
  case yClauseHead::Kind::clauseheadwithoutarguments:
    p.name = yTree::as<yClauseHead::clauseheadwithoutarguments>(head).name->symbol;
    break;
  // Callers must sort out guard declarations first, as translateClauseList does with
  // isGuardDeclaration; one that gets here is an internal error.
  case yClauseHead::Kind::clausehead_asguarddeclaration: {
    const yName* name = yTree::as<yClauseHead::clausehead_asguarddeclaration>(head).name;
    messageMgr::internalErrorf(name->cursor, u"%s: Unexpected guard declaration '%s'",
                               std::u16string(u"y2eTranslator::getClauseHeadProperties"),
                               std::u16string(name->text));
  }
  }
  return p;
}

// Spans from the start of the clause name to the end of the closing dot. Without a dot the cursor
// of the name serves alone.
cursor _mk_ClauseCursor(const cursor& start, const yEndClause* end) {
  if (!yTree::is<yEndClause::dot>(end)) return start;
  cursor whole = start;
  whole.end = yTree::as<yEndClause::dot>(end).cursor.end;
  return whole;
}

const eClause* _translateClause(const yClause* clause) {
  state().termcontext = termContext::tc_clause;
  const yName* name = yTools::_getName_yClauseHead(clause->head);
  const eClauseName* clauseName =
      mk_eClauseName(eBaseInfo::_new(name->cursor), eName{name->symbol, name->text});
  // The clause is still translated after this error, with an empty argument list, so that its body
  // is checked and its family is complete.
  if (yTree::is<yClauseHead::clauseheadwithoutarguments>(clause->head))
    messageMgr::errorAndContinue(name->cursor, message::missingparentheses(std::u16string(name->text)));
  const cursor whole = _mk_ClauseCursor(name->cursor, clause->end);
  eClauseInfo* info = eClauseInfo::_new(whole);
  eList<eTerm> arguments;
  if (yTree::is<yClauseHead::clausehead>(clause->head))
    arguments = _translateTermList(yTree::as<yClauseHead::clausehead>(clause->head).arguments);
  const eTerm* result = _translateTerm(clause->result);
  const eTerm* body = _noTerm2succeed(whole, _translateTerm(clause->body));
  // The test looks only at the translated body, not at whether the source had one.
  if (eTree::is<eTerm::succeedterm>(body))
    eTree::as<eTerm::succeedterm>(body).info->isDiagnosticsEnabled(true);
  state().termcontext = termContext::tc_none;
  return mk_eClause(info, clauseName, arguments, result, body);
}

void translateClauseList(yList<yClause> clauses, eClassImplementation* implementation) {
  clauseTreeRelease none;
  translateClauseList(clauses, implementation, none);
}

// Each turn of the outer loop takes one guard declaration or one whole family. The clauses p(1),
// p(2), q(), p(3) give a family p of two clauses, a family q, and a second family p that is
// reported and not added.
void translateClauseList(yList<yClause> clauses, eClassImplementation* implementation,
                         clauseTreeRelease& release) {
  eClassImplementationScope& scope = implementationScope(implementation);
  // Compared again at the end: a changed count means that a clause or guard of this list made an
  // erroneous value, even if its family was dropped.
  const std::uint64_t erroneousBefore = state().erroneousValuesMade;
  // A translated clause is read no more, unless a guard declaration before it waits for its family.
  const auto translated = [&](const yListCell* cell) {
    // Passing a cell gives up everything made before it, the waiting guard's tree included. Cells
    // skipped here are not lost: a later pass releases from the header on and so covers them.
    if (!state().currententryguard_y) release.passed(cell);
  };
  const yListCell* cell = clauses.cells();
  while (cell) {
    const auto* first = static_cast<const yClause*>(cell->element);
    if (yTools::isGuardDeclaration(first)) {
      saveGuardDeclaration_withCheck(first);
      cell = cell->next;
      continue;
    }
    const clauseProperties p = _getClauseProperties(first);
    initiateAnonymousPredicateNames(p);
    std::vector<const eClause*> family{_translateClause(first)};
    translated(cell);
    // The next cell is read after the release; this works because only chunks between the header's
    // and the cell's own are given back.
    for (cell = cell->next; cell; cell = cell->next) {
      const auto* next = static_cast<const yClause*>(cell->element);
      // The guard test must come first, since _getClauseProperties treats a guard head as an
      // internal error. The break leaves the cell on the clause that ended the run, where the
      // outer loop goes on. A guard between two clauses of one predicate therefore splits them
      // into two families.
      if (yTools::isGuardDeclaration(next) || !(_getClauseProperties(next) == p)) break;
      family.push_back(_translateClause(next));
      translated(cell);
    }
    const eClauseFamily made = mkList<eClause>(std::span<const eClause* const>(family));
    // The look-up must come before the family is added, or the family would find itself.
    const std::optional<eClauseFamily> earlier = scope._lookUp_ClauseFamily(lookUpKey(p));
    if (earlier)
      errorReport_notGroupedClauses(made, *earlier, p);
    else
      scope.addClauseFamily(made);
    checkGuardEntry_IfAny(made, !earlier);
  }
  if (state().erroneousValuesMade != erroneousBefore) scope.setClausesHoldErroneous();
  // Checked once for each clauses section, so a guard cannot wait for a family in the next one.
  ensure_noGuardDeclarationRemains();
}

void translateScopeClauses(yList<yScopeBodyItem> body, eClassImplementation* implementation) {
  clauseTreeRelease none;
  translateScopeClauses(body, implementation, none);
}

void translateScopeClauses(yList<yScopeBodyItem> body, eClassImplementation* implementation,
                           clauseTreeRelease& release) {
  // The block test must stand before the test for usual sections, which skips the block. Sections
  // after the block are still translated, but their tree is kept.
  for (const yScopeBodyItem* item : body) {
    // A conditional block waits in the store with its sections.
    if (yTree::is<yScopeBodyItem::conditionalblock>(item)) release.stop();
    if (!yTree::is<yScopeBodyItem::usualsection>(item)) continue;
    const yUsualSection* section = yTree::as<yScopeBodyItem::usualsection>(item).section;
    if (yTree::is<yUsualSection::clausessection>(section))
      translateClauseList(yTree::as<yUsualSection::clausessection>(section).clauses, implementation, release);
  }
}

} // namespace cvx::compiler::y2eTranslator
