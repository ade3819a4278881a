// Stand-in for the expression reducer until it lands: declarations are not checked and a
// normalised clause is handed on unreduced. Unreduced binds, conditions and conversions are still
// correct code, but three things are not: an operation on constants that only the reducer
// evaluates (and whose division by zero or overflow only it reports), a use of a property that
// only the reducer turns into a call, and an entry of a monitor class that only the reducer puts
// between the monitor's enter and leave. The first of these in a clause is reported as not
// implemented (c998) and the clause handed on unchanged; the error keeps it from being compiled.

#include "cvxc/Normalize/normalizeSeams.h"
#include "cvxc/compiler/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTermVisitor/eTermVisitorSupport.h"
#include "cvxc/eTree/eTools/eConstantData.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eTools.h"

namespace cvx::compiler::expressionsReductionSeam {

namespace {

bool allConstants(eList<eTerm> arguments) {
  for (const eTerm* argument : arguments)
    if (!is<eTerm::constant>(argument)) return false;
  return true;
}

bool namesProperty(const eTerm* term) {
  const eSelector* selector = eTools::_tryGetSelector_eTerm(term);
  const eMemberDeclaration* declaration =
      selector && selector->info ? selector->info->_tryGetMemberDeclaration() : nullptr;
  return declaration && is<eMemberDeclaration::property>(declaration);
}

class unreducedReport : public eTermVisitorSupport {
public:
  void visit_eTerm(const eTerm* term) override {
    if (reported_) return;
    if (is<eTerm::termapplication>(term)) {
      const auto& application = as<eTerm::termapplication>(term);
      const auto operation = eTools::_tryGetSpeciallyHandledPredicates_eTerm(application.applied);
      if (operation && eTools::isOperation(*operation) && allConstants(application.arguments))
        return report(term, u"compile-time evaluation of an operation on constants");
    }
    if (namesProperty(term)) return report(term, u"use of a property");
    eTermVisitorSupport::visit_eTerm(term);
  }
  void report(const eTerm* term, std::u16string_view what) { report(eTools::_getCursor_eTerm(term), what); }
  void report(const cursor& at, std::u16string_view what) {
    reported_ = true;
    messageMgr::notImplemented(u"expressionsReduction", u"_reduceClause", at, what);
  }

private:
  bool reported_ = false;
};

} // namespace

void reduceDeclarationAll(eCompilationUnit&, bool) {}

const eClause* _reduceClause(const eClause* clause, eClassImplementation* implementation) {
  if (clause->info->errorFlag()) return clause;
  unreducedReport report;
  if (implementation && implementation->isMonitor())
    report.report(clause->info->_getCursor(), u"entry of a monitor class");
  report.visit_eTerm_list(clause->arguments);
  report.visit_eTerm(clause->body);
  report.visit_eTerm(clause->result);
  return clause;
}

} // namespace cvx::compiler::expressionsReductionSeam
