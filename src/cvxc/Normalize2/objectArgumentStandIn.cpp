// Stand-in for the object and result arguments of phase 11 until they land. Fact clauses need
// neither and pass. A function clause (its result becomes a last argument), a clause of an object
// member (the object becomes a first argument) and a clause that calls an object member or uses
// a child object (the call passes the object) is reported as not implemented (c998) and handed on
// unchanged; the error keeps it from being compiled.
#include "cvxc/Normalize2/normalize2Seams.h"
#include "cvxc/compiler/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/eTermVisitor/eTermVisitorSupport.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eTools.h"

namespace cvx::compiler::objectArgumentSeam {

namespace {

class objectUseReport : public eTermVisitorSupport {
public:
  void visit_eTerm(const eTerm* term) override {
    if (found) return;
    if (is<eTerm::childthis>(term) || is<eTerm::objectselectorapplication>(term)) {
      found = term;
      return;
    }
    if (const eSelector* selector = eTools::_tryGetSelector_eTerm(term)) {
      const eMemberDeclaration* declared =
          selector->info ? selector->info->_tryGetMemberDeclaration() : nullptr;
      if (declared && eTools::is_ObjectMember(declared)) {
        found = term;
        return;
      }
    }
    eTermVisitorSupport::visit_eTerm(term);
  }
  const eTerm* found = nullptr;
};

void report(const cursor& at, std::u16string_view what) {
  messageMgr::notImplemented(u"addObjectArgument", u"_addObjectArgument", at, what);
}

} // namespace

const eClause* _addObjectArgument(eClassImplementation*, const eClause* clause) {
  if (clause->info->isFact()) return clause;
  if (!is<eTerm::noterm>(clause->result)) {
    report(clause->info->_getCursor(), u"the result of a function as a last argument");
    return clause;
  }
  if (clause->info->isObjectMember()) {
    report(clause->info->_getCursor(), u"the object argument of an object member");
    return clause;
  }
  objectUseReport uses;
  uses.visit_eTerm(clause->body);
  if (uses.found) report(eTools::_getCursor_eTerm(uses.found), u"the object passed to an object member");
  return clause;
}

} // namespace cvx::compiler::objectArgumentSeam
