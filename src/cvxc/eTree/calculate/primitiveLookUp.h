// The name look-up of conditional-compilation conditions: a name is searched in the scope, then
// in the class declaration or construction interface behind it, then in the built-in class, and
// last in the scopes it opens (classes before interfaces). A name or qualification that is not
// found is recorded, not reported: the conditional blocks are decided in passes, and only a pass
// that decides nothing reports what it recorded (flushErrorsDB).
#pragma once

#include "cvxc/Support/message/message.h"
#include "cvxc/eTree/calculate/conditionScopes.h"

namespace cvx::compiler::primitiveLookUp {

using basicTypes::cursor;
using eTree::eMemberDeclaration;
using eTree::eScope;

// The member, marked used; nullptr after recording c229 "Undeclared identifier 'name/arity->'" with
// the name as written (the symbol's text when none is given).
const eMemberDeclaration* _lookUp(eScope* scope, eTree::eSymbol name, std::uint32_t arity, const cursor& at,
                                  std::u16string_view written = {});
// The class or interface; nullptr after recording c218 "Unknown class/interface '...'".
eScope* _lookUpClassOrInterface(const eTree::eScopeExpr* expression);
// Records an error for the next flush.
void recordError(const cursor& at, const message::message& m);
std::size_t recordedErrorCount();
// Forgets the errors recorded at the positions first .. last - 1 of the recording order.
void forgetErrors(std::size_t first, std::size_t last);
// Forgets the recorded errors.
void clearErrorsDB();
// Reports the recorded errors in recording order, each error at each place once, and forgets them.
void flushErrorsDB();

} // namespace cvx::compiler::primitiveLookUp
