// The semantic-tree printer's units, scopes, member declarations and clauses: until their
// printing is written, each of them reports that it is not available (c998) and prints nothing.
#include "cvxc/PrettyPrint/eTreePP.h"
#include "cvxc/compiler/Support/messageMgr/messageMgr.h"

namespace cvx::compiler::PrettyPrint {

using namespace eTree;

namespace {
void notAvailable(std::u16string_view operation) {
  messageMgr::notImplemented(eTreePP::classNameText, operation, basicTypes::_createPredefinedCursor(),
                             u"not available in this printer yet");
}
} // namespace

void eTreePP::pp_eCompilationUnit(eCompilationUnit&) {
  notAvailable(u"pp_eCompilationUnit");
}
void eTreePP::pp_eInterfaceDefinition(eInterfaceDefinition&) {
  notAvailable(u"pp_eInterfaceDefinition");
}
void eTreePP::pp_eClassDeclaration(eClassDeclaration&) {
  notAvailable(u"pp_eClassDeclaration");
}
void eTreePP::pp_eClassImplementation(eClassImplementation&) {
  notAvailable(u"pp_eClassImplementation");
}
void eTreePP::pp_eMemberDeclaration(const eMemberDeclaration*) {
  notAvailable(u"pp_eMemberDeclaration");
}
void eTreePP::pp_eClauseFamily(eClauseFamily) {
  notAvailable(u"pp_eClauseFamily");
}
void eTreePP::pp_eClause(const eClause*) {
  notAvailable(u"pp_eClause");
}

} // namespace cvx::compiler::PrettyPrint
