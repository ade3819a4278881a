// Monitor entry guards: a guard declaration in a clauses section waits until the next clause
// family is stored and is then attached to every clause of that family. A guard that another
// guard or the end of the section finds still waiting is reported (c180) and dropped, so it is
// never reported twice nor attached to a family of a later section.
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/y2eTranslator/y2eClauses.h"
#include "cvxc/yTree/yTools.h"
#include "cvxc/yTree/yTreeChecker.h"

namespace cvx::compiler::y2eTranslator {

using namespace eTree;

void errorReport_unexpectedGuardDeclaration(const yClause* guard) {
  messageMgr::errorAndContinue(
      yTools::_getCursor_yClause(guard),
      message::unexpectedentryguarddeclaration(yTools::_yName2Message(yTools::_getName_yClause(guard))));
}

void saveGuardDeclaration_withCheck(const yClause* guard) {
  y2eTranslatorState& s = state();
  if (s.currententryguard_y) {
    errorReport_unexpectedGuardDeclaration(s.currententryguard_y);
    messageMgr::seeAlso(yTools::_getCursor_yClause(guard));
  }
  s.currententryguard_y = guard;
}

void ensure_noGuardDeclarationRemains() {
  y2eTranslatorState& s = state();
  if (!s.currententryguard_y) return;
  errorReport_unexpectedGuardDeclaration(s.currententryguard_y);
  s.currententryguard_y = nullptr;
}

void checkGuardEntry_IfAny(eList<eClause> family, bool stored) {
  y2eTranslatorState& s = state();
  const yClause* guard = s.currententryguard_y;
  s.currententryguard_y = nullptr;
  if (!stored || !guard) return;
  const auto& head = yTree::as<yClauseHead::clausehead_asguarddeclaration>(guard->head);
  translateGuardDeclaration(head.name->cursor, family, head.name, head.guard);
}

void translateGuardDeclaration(const cursor& nameCursor, eList<eClause> family, const yName* name,
                               const yTerm* guard) {
  if (!yTreeChecker::validateGuardTerm(guard)) return;
  const eTerm* translated = _translateTerm_inContext(guard, termContext::tc_clause);
  const eClauseInfo::entryGuardInfo value{nameCursor, std::u16string_view(name->symbol), name->text,
                                          translated};
  for (const eClause* clause : family) clause->info->entryGuardInfoOpt(value);
}

} // namespace cvx::compiler::y2eTranslator
