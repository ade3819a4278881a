// The base attribute: its fields for dumps, the shared reports, the duplication rule, the
// calculation frame, the string argument and the argument's type in a member's type.
#include "cvxc/eTree/attribute/attribute.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/eMemberInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eInfoDump.h"
#include "cvxc/eTree/eTools/eTools.h"

namespace cvx::compiler {

using namespace eTree;

// Gives attributes their common behaviour: a calculation that runs at most once, the warnings, the
// duplication rule and access to the written arguments. The error flag links these parts. The
// unsupported and duplicate reports set it, and tryStartCalculation reads it, so an attribute once
// found faulty is not calculated afterwards. The legality test comes before the calculation is
// stopped, and a second call returns at once without repeating the warning.
void attribute::onCalculate(const eTree::eMemberDeclaration* declaration) {
  if (!tryStartCalculation()) return;
  if (!isLegalAttribute(declaration)) reportUnsupportedAttribute();
  stopCalculation();
}

void attribute::reportUnsupportedAttribute() {
  messageMgr::warning(_getCursor(), message::unsupportedorunexpectedattribute(_toMessage()));
  errorFlag(true);
}

// The attribute passed in loses and this one stays valid, so callers must pass the later of the
// two.
void attribute::reportAttributeDuplicationOrConflict(attribute* other) {
  messageMgr::warning(other->_getCursor(), message::attributeduplicationorconflict(other->_toMessage()));
  other->errorFlag(true);
  messageMgr::seeAlso(_getCursor());
}

void attribute::reportUnknownAttribute() {
  messageMgr::warning(_getCursor(), message::unknownattribute(_toMessage()));
}

void attribute::conflictsCheck(attribute* other) {
  // userArgumentAttribute answers one fixed name whatever was written, so without this test two
  // different unknown attributes would count as duplicates.
  if (isUserAttribute() || other->isUserAttribute()) return;
  if (name() == other->name()) reportAttributeDuplicationOrConflict(other);
}

// Exactly one string literal is accepted. No argument, two arguments or another kind of term flags
// the attribute and yields the empty text.
eText attribute::_getArgument_string() {
  const eTerm* term = attributeTerm_;
  if (is<eTerm::termapplication>(term)) {
    const auto& application = as<eTerm::termapplication>(term);
    if (application.arguments.size() == 1 && is<eTerm::constant>(application.arguments[0])) {
      const eLiteral* literal = as<eTerm::constant>(application.arguments[0]).literal;
      if (is<eLiteral::string>(literal)) return as<eLiteral::string>(literal).value;
    }
  }
  reportUnsupportedAttribute();
  return u"";
}

const eTypeExpression*
argumentAttribute::_tryGetArgumentType_byMember(const eMemberDeclaration* member) const {
  const eTypeExpression* type = eTools::_getMemberInfo(member)->_getMayBeNormalizedType();
  if (!type || !is<eTypeExpression::arrowtype>(type)) return nullptr;
  const auto& arrow = as<eTypeExpression::arrowtype>(type);
  if (!arrow.arguments) return nullptr;
  const eList<eTypeExpression> arguments = arrow.arguments->list();
  // Arguments added by normalisation come first: the written ones keep their place from the end.
  const std::uint32_t written = arrow.info ? arrow.info->originalArity() : arguments.size();
  // Argument numbers count from 1 over the written arguments. With 2 written and 3 in the list,
  // argument 1 gives 1 + 3 - 2 = 2, which is index 1. The signed 64-bit sum lets a result below 1
  // reach the range test instead of wrapping round.
  const std::int64_t position = std::int64_t{argumentNumber_} + arguments.size() - written;
  if (position < 1 || position > arguments.size()) return nullptr;
  return arguments[static_cast<std::uint32_t>(position - 1)];
}

} // namespace cvx::compiler
