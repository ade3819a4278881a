// A visitor for tests that writes the name of every operation it receives, then goes on with the
// default walk, so the log shows the default order of visits.
#pragma once

#include "cvxc/eTree/eTermVisitor/eTermVisitorSupport.h"

#include <string>

namespace cvx::compiler::eTree::testing {

// Turns a walk of a term or type into one line of text. Each override notes its own name and then
// calls the base version, which does the real descent; the calls the base makes through virtual
// dispatch come back to these overrides, so a parent stands before its parts. Calls the base makes
// to its own versions directly leave no entry, and the tests rely on that to tell the two kinds
// apart. The text grows over successive walks of the same visitor until the caller clears it.
class recordingVisitor : public eTermVisitorSupport {
public:
  // Names are separated by one blank, with none at either end, so a test can compare the whole
  // string. Clearing it between walks resets only the text, not what the visited terms remember of
  // this visitor.
  std::string log;

// The parameter and argument lists are passed with their parentheses, so the commas inside them do
// not split the macro's arguments. The note comes before the base call; the other way round the
// log would list parts before their parent. The base call must stay qualified: a plain call would
// dispatch back to this override and never end. A signature that differs from the base is rejected
// by override.
#define CVX_RECORD(name, params, args)                                                                       \
  void name params override {                                                                                \
    note(#name);                                                                                             \
    eTermVisitorSupport::name args;                                                                          \
  }
  // The base walks the tail of a list through this operation again, so a list of n elements logs n
  // + 1 entries, the last for the empty tail.
  CVX_RECORD(visit_eTerm_list, (eList<eTerm> a), (a))
  CVX_RECORD(visit_eTerm, (const eTerm* a), (a))
  CVX_RECORD(visit_noTerm, (), ())
  CVX_RECORD(visit_failTerm, (eBaseTermInfo * a), (a))
  CVX_RECORD(visit_succeedTerm, (eSucceedTermInfo * a), (a))
  CVX_RECORD(visit_cutTerm, (eBaseTermInfo * a), (a))
  CVX_RECORD(visit_andTerm, (eFormulaInfo * a, const eTerm* b, const eTerm* c), (a, b, c))
  CVX_RECORD(visit_orTerm, (eFormulaInfo * a, const eTerm* b, const eTerm* c), (a, b, c))
  CVX_RECORD(visit_ifThenElseTerm, (eFormulaInfo * a, const eTerm* b, const eTerm* c, const eTerm* d),
             (a, b, c, d))
  CVX_RECORD(visit_constant, (eTermInfo * a, const eLiteral* b), (a, b))
  CVX_RECORD(visit_erroneousValue, (eBaseInfo * a), (a))
  CVX_RECORD(visit_location, (eTermInfo * a, const eLocation* b), (a, b))
  CVX_RECORD(visit_namedTerm, (eTermInfo * a, const eScopeExprOpt* b, const eSelector* c), (a, b, c))
  CVX_RECORD(visit_termTypeExpression, (eBaseInfo * a, const eTypeExpression* b), (a, b))
  CVX_RECORD(visit_objectSelectorApplication, (eTermInfo * a, const eTerm* b, const eSelector* c), (a, b, c))
  CVX_RECORD(visit_termApplication, (eApplicationInfo * a, const eTerm* b, eList<eTerm> c), (a, b, c))
  CVX_RECORD(visit_literalMatch, (eUnifyTermInfo * a, const eLocation* b, const eLiteral* c), (a, b, c))
  CVX_RECORD(visit_commonCase, (eBaseInfo * a, const eLocation* b, eList<eCaseMatch> c, const eTerm* d),
             (a, b, c, d))
  CVX_RECORD(visit_functorMatch, (eUnifyTermInfo * a, const eLocation* b, const eFunctor* c), (a, b, c))
  CVX_RECORD(visit_bind, (eBaseInfo * a, const eLocation* b, const eTerm* c), (a, b, c))
  CVX_RECORD(visit_unify, (eUnifyTermInfo * a, const eTerm* b, const eTerm* c), (a, b, c))
  CVX_RECORD(visit_box, (eTermInfo * a, const eTerm* b), (a, b))
  CVX_RECORD(visit_unbox, (eTermInfo * a, const eTerm* b), (a, b))
  CVX_RECORD(visit_cutScope, (eFormulaInfo * a, const eTerm* b), (a, b))
  CVX_RECORD(visit_typeLib, (eTermInfo * a, const eTypeName* b, eList<eTerm> c), (a, b, c))
  CVX_RECORD(visit_factOperation,
             (eTermInfo * a, const eTerm* b, const eFactLocation* c, const eTerm* d, eFactOperationKind e),
             (a, b, c, d, e))
  CVX_RECORD(visit_forEach, (eFormulaInfo * a, const eTerm* b, const eTerm* c), (a, b, c))
  CVX_RECORD(visit_conversionOperation, (eConversionInfo * a, const eTypeExpression* b, const eTerm* c),
             (a, b, c))
  CVX_RECORD(visit_childThis, (eTermInfo * a, const eLocation* b), (a, b))
  CVX_RECORD(visit_exitTerm, (eBaseInfo * a), (a))
  CVX_RECORD(visit_notTerm, (eFormulaInfo * a, const eTerm* b), (a, b))
  CVX_RECORD(visit_boundnessOperation, (eBoundnessInfo * a, eVariableInfo* b, eName c), (a, b, c))
  CVX_RECORD(visit_findallOperation, (eTermInfo * a, const eTerm* b, const eTerm* c), (a, b, c))
  CVX_RECORD(visit_toBooleanOperation, (eTermInfo * a, const eTerm* b), (a, b))
  CVX_RECORD(visit_hasDomainTerm, (eFormulaInfo * a, const eTypeExpression* b, const eTerm* c), (a, b, c))
  CVX_RECORD(visit_trapTerm, (eFormulaInfo * a, const eTerm* b, const eLocation* c, const eTerm* d),
             (a, b, c, d))
  CVX_RECORD(visit_finallyTerm, (eFormulaInfo * a, const eTerm* b, const eTerm* c), (a, b, c))
  CVX_RECORD(visit_termReference, (eTermReferenceInfo * a), (a))
  CVX_RECORD(visit_anonymousPredicateTerm,
             (eAnonymousPredicateTermInfo * a, const eList<eTerm>* b, const eTerm* c, const eTerm* d),
             (a, b, c, d))
  CVX_RECORD(visit_eLocation, (const eLocation* a), (a))
  CVX_RECORD(visit_eMatch, (const eMatch* a), (a))
  CVX_RECORD(visit_caseMatchList, (eList<eCaseMatch> a), (a))
  CVX_RECORD(visit_eLiteral, (const eLiteral* a), (a))
  CVX_RECORD(visit_eTypeExpression_list, (eList<eTypeExpression> a), (a))
  CVX_RECORD(visit_eTypeExpression, (const eTypeExpression* a), (a))
  CVX_RECORD(visit_eTypeName, (const eTypeName* a), (a))
#undef CVX_RECORD

private:
  // The name must begin with the six characters of the prefix, as the pointer is advanced without
  // a check. With the log at "eTerm", noting visit_andTerm gives "eTerm andTerm"; on an empty log
  // no blank is put in front.
  void note(const char* operation) {
    if (!log.empty()) log += ' ';
    log += operation + 6; // without "visit_"
  }
};

} // namespace cvx::compiler::eTree::testing
