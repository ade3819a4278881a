// The erroneous-value collector over the clause bodies of one class implementation.
#include "cvxc/MemberSemantics/erroneousFactsCollector.h"

#include <algorithm>

namespace cvx::compiler {

using namespace eTree;

// Walks each clause body during construction. The class is final, so the virtual visits made from
// here already reach its own override.
erroneousFactsCollector::erroneousFactsCollector(eClassImplementation* implementation) {
  implementation->_getClause_nd([&](const eClause* clause) {
    visit_eTerm(clause->body);
    return true;
  });
}

bool erroneousFactsCollector::isMember(const eMemberDeclaration* member) const {
  return std::find(errfacts_.begin(), errfacts_.end(), member->name->name.symbol) != errfacts_.end();
}

// The kind of operation is not checked, so the shape of the fact term alone decides. A name may be
// stored more than once, which does no harm because the list is just searched for membership.
void erroneousFactsCollector::visit_factOperation(eTermInfo*, const eTerm* fact, const eFactLocation*,
                                                  const eTerm*, eFactOperationKind) {
  if (!is<eTerm::termapplication>(fact)) return;
  const auto& application = as<eTerm::termapplication>(fact);
  if (!is<eTerm::namedterm>(application.applied) || application.arguments.size() != 1) return;
  if (!is<eTerm::erroneousvalue>(application.arguments[0])) return;
  errfacts_.push_back(as<eTerm::namedterm>(application.applied).selector->name.symbol);
}

} // namespace cvx::compiler
