// The semantic-tree printer's clauses: a clause family under its "clauses" heading with the
// family's monitor entry guard, and each clause as head, result, body and, before its full
// stop, the terms that the clause's term references stand for.
#include "cvxc/PrettyPrint/eTreePP.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"

namespace cvx::compiler::PrettyPrint {

using namespace eTree;

void eTreePP::pp_eClauseFamily(eClauseFamily clauses) {
  if (clauses.empty()) return;
  nl();
  write(u"clauses");
  incIndent();
  lpp_MonitorEntryGuardIfAny(clauses);
  for (const eClause* clause : clauses) pp_eClause(clause);
  decIndent();
}

// The guard is held by the family's first clause.
void eTreePP::lpp_MonitorEntryGuardIfAny(eClauseFamily clauses) {
  std::optional<eClauseInfo::entryGuardInfo> guard = clauses[0]->info->entryGuardInfoOpt();
  if (!guard) return;
  nl();
  write(guard->second, u" guard ");
  pp_eTerm(guard->term);
  write(u".\n");
}

void eTreePP::pp_eClause(const eClause* clause) {
  nl();
  write(clause->name->name.text, u"(");
  lpp_Arguments(clause->arguments);
  write(u")");
  lpp_eTermOpt(u" = ", false, clause->result);
  lpp_eTermOpt(u" :-", true, clause->body);
  lpp_TermRef();
  write(u".");
}

// Each pending reference is taken off the list before its term is printed; references met in
// that term join the end of the list and are printed in the same trailer.
void eTreePP::lpp_TermRef() {
  while (hasPendingTermReference()) {
    termReferenceRecord record = takePendingTermReference();
    nl();
    write(u"termReference( <<< ", record.id, u" >>> ) :- \t% use: ", record.useCount);
    nl();
    lpp_eTermBasic1(record.info->term());
  }
  endOfTermReferences();
}

} // namespace cvx::compiler::PrettyPrint
