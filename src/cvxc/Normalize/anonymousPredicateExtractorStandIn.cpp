// Stand-in for the extraction of anonymous predicates until it lands. Without lifting, an
// anonymous predicate term would reach code generation as it was written, so each one that the
// clause holds is reported as not implemented (c998) at its position; the clause's parts are
// handed on unchanged and the error keeps them from being compiled.

#include "cvxc/Normalize/normalizeSeams.h"
#include "cvxc/compiler/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/eTermVisitor/eTermVisitorSupport.h"
#include "cvxc/eTree/eTools/eTools.h"

namespace cvx::compiler::anonymousPredicateSeam {

namespace {

// Reports every outermost anonymous predicate term; the ones nested in it go with it.
class anonymousPredicateReport : public eTermVisitorSupport {
public:
  void visit_anonymousPredicateTerm(eAnonymousPredicateTermInfo* info, const eList<eTerm>*, const eTerm*,
                                    const eTerm*) override {
    messageMgr::notImplemented(u"anonymousPredicateExtractor", u"_visit_anonymousPredicateTerm",
                               info->_getCursor(),
                               u"lifting of an anonymous predicate into a class predicate");
  }
};

} // namespace

extracted extract(eClassImplementation*, eClauseInfo&, eList<eTerm> arguments, const eTerm* result,
                  const eTerm* body) {
  anonymousPredicateReport report;
  report.visit_eTerm_list(arguments);
  report.visit_eTerm(result);
  report.visit_eTerm(body);
  return {arguments, result, body};
}

} // namespace cvx::compiler::anonymousPredicateSeam
