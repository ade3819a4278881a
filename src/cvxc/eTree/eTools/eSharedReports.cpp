// The diagnostics several passes share.
#include "cvxc/eTree/eTools/eSharedReports.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"

namespace cvx::compiler::eTree::eTools {

using eTypeTools::typeKind;

// Issues a warning and an error on behalf of callers that meet the same situation in different
// places. For a conversion, flags on the conversion itself decide whether it is handled at all;
// then the type test reduces both types to basic kinds and lets a table of kind pairs decide on
// the warning. For a property, its read-only state selects the message.
void reportSuperfluousConversion(eConversionInfo& conversion, const eTypeExpression* target,
                                 const eTypeExpression* source) {
  // An implicit conversion leaves here unmarked; one already marked leaves here without a second
  // warning.
  if (!conversion.isExplicitConversion() || conversion.isSuperfluousConversion()) return;
  // Marked whether or not a warning follows, so that each conversion is handled once.
  conversion.isSuperfluousConversion(true);
  if (!isSuperfluousWarningNeeded(target, source)) return;
  messageMgr::warning(conversion._getCursor(), message::superfluousconversion(eTypeTools::_format(target)));
  if (eConstantInfo* constant = conversion.constantSubstitutionOpt())
    messageMgr::seeAlso(_getCursor_eTerm(constant->_getValueTerm()));
}

bool isSuperfluousWarningNeeded(const eTypeExpression* target, const eTypeExpression* source) {
  if (source == nullptr) return true;
  const std::optional<typeKind> targetKind = eTypeTools::_isBasicType(target);
  const std::optional<typeKind> sourceKind = eTypeTools::_isBasicType(source);
  // Only a pair of basic types can suppress the warning; if either side is not basic, it is given.
  return !targetKind || !sourceKind || isSuperfluousWarningNeeded_basicTypes(*targetKind, *sourceKind);
}

// The exceptions hold in both directions, so a new pair needs an entry under each of its kinds.
// Target integer64 with source integerNative gives false, while target integer with source
// integer64 gives true.
bool isSuperfluousWarningNeeded_basicTypes(typeKind target, typeKind source) {
  switch (target) {
  case typeKind::integerkind:
  case typeKind::integer64kind:
    return source != typeKind::integernativekind;
  case typeKind::unsignedkind:
  case typeKind::unsigned64kind:
    return source != typeKind::unsignednativekind;
  case typeKind::integernativekind:
    return source != typeKind::integerkind && source != typeKind::integer64kind;
  case typeKind::unsignednativekind:
    return source != typeKind::unsignedkind && source != typeKind::unsigned64kind;
  default:
    return true;
  }
}

void reportUndeclaredPropertyByFlow(const cursor& position, const eScopeExprOpt* scope,
                                    const ePropertyInfo& property) {
  // The text can be moved in both branches below because only one of them runs.
  std::u16string text = _property2Message_withOptionalScope(scope, &property);
  messageMgr::errorAndContinue(position, property.isReadOnly()
                                             ? message::undeclaredwritableproperty(std::move(text))
                                             : message::undeclaredreadableproperty(std::move(text)));
}

} // namespace cvx::compiler::eTree::eTools
