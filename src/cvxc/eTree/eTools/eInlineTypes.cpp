// Inline types: element types and counts come from the inline type's application (a type query),
// sizes from the type sizes; literal overruns are reported through the message manager.
#include "cvxc/eTree/eTools/eInlineTypes.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTools/eTypeTools.h"

namespace cvx::compiler::eTree::eTypeTools {

// Takes off one layer only: the element type is returned as found and is not examined again.
const eTypeExpression* _removeInline(const eTypeExpression* type) {
  std::optional<inlinedTypeInfo> inlined = tryGetInlinedTypeInfo(type);
  return inlined ? inlined->elementType : type;
}

// The count test runs one way: with equal element types, a count of 10 against 20 holds and 20
// against 10 does not. Equal counts hold.
bool isInlineSubtyping(const eTypeExpression* a, const eTypeExpression* b) {
  std::optional<inlinedTypeInfo> x = tryGetInlinedTypeInfo(a);
  std::optional<inlinedTypeInfo> y = tryGetInlinedTypeInfo(b);
  return x && y && equalTypesOrBothStrings(x->elementType, y->elementType) && x->count <= y->count;
}

bool typeCanBeInlined(const eTypeExpression* type) {
  if (is_StringType(type) || is_String8Type(type)) return true;
  eDomainInfo* domain = _tryGetNamedDomainInfo(type);
  return domain && domain->isFunctorlessOrUnion() && domain->getArity() == 0;
}

// The two types are tested independently, so a literal too long for both is reported twice, each
// time with that type's own count.
void checkLiteral_ifInlined(const eFormulaInfo& term, const eLiteral* literal) {
  if (const eTypeExpression* type = term._tryGetType())
    if (std::optional<inlinedTypeInfo> inlined = tryGetInlinedTypeInfo(type))
      overrunCheck_InlineLiteral(term, literal, inlined->count);
  if (const eTypeExpression* context = term._tryGetContextType())
    if (std::optional<inlinedTypeInfo> inlined = tryGetInlinedTypeInfo(context))
      overrunCheck_InlineLiteral(term, literal, inlined->count);
}

void overrunCheck_InlineLiteral(const eFormulaInfo& term, const eLiteral* literal, std::uint32_t count) {
  if (!is<eLiteral::string>(literal)) return;
  // The sum is formed in 64 bits, so adding one cannot wrap. The text "abc" needs 4: a count of 4
  // passes and a count of 3 is reported.
  const std::uint64_t needed = std::uint64_t(as<eLiteral::string>(literal).value.size()) + 1;
  if (needed <= count) return;
  messageMgr::errorAndContinue(
      term._getCursor(),
      message::inlinedtermistoolarge(eTools::_literal2Message(literal), std::uint32_t(needed), count));
}

bool typeCanBeBoxed(const eTypeExpression* type) {
  if (is_BoxedType(type)) return true;
  // This test has to come before the size test, which would otherwise decide for inline types too.
  if (tryGetInlinedTypeInfo(type)) return false;
  // The size is asked only for types held by value; 8 bytes qualify, exactly 4 do not.
  return is_TypeRepresentedByValue(type) && _getTypeSize_InMemory(type) > 4;
}

} // namespace cvx::compiler::eTree::eTypeTools
