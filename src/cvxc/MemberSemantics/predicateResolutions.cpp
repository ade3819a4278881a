// Resolutions of single members: the name test, then the shape the resolution writes (arity
// first, where no arity means any, then ellipsis, then predicate or function).
#include "cvxc/MemberSemantics/predicateResolutions.h"

#include "cvxc/compiler/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eTools.h"

namespace cvx::compiler::predicateResolutions {

using namespace eTree;

namespace {

struct memberShape {
  const eTypeExpression* type;
  std::uint32_t arity;
};

bool shapeOf(const eMemberDeclaration* member, memberShape& shape) {
  if (ePredicateInfo* predicate = eTools::_tryGetPredicateInfo(member)) {
    shape = {member->info->_getType(), static_cast<std::uint32_t>(predicate->getArity())};
    return true;
  }
  if (!is<eMemberDeclaration::property>(member)) return false;
  const auto* property = static_cast<const ePropertyInfo*>(member->info);
  shape = {property->_getPredicateArrowType(), static_cast<std::uint32_t>(property->_getPredicateArity())};
  return true;
}

bool isResolutionPropertiesForType(const memberShape& shape,
                                   const ePredicateResolutionProperties* properties) {
  using written = ePredicateResolutionProperties::predicateresolutionproperties;
  if (!is<written>(properties)) return true;
  const written& wanted = as<written>(properties);
  if (wanted.arity != noArity && shape.arity != wanted.arity) return false;
  bool hasEllipsis = false;
  bool returnsValue = false;
  if (is<eTypeExpression::arrowtype>(shape.type)) {
    const auto& arrow = as<eTypeExpression::arrowtype>(shape.type);
    hasEllipsis = is<eEllipsisType::ellipsis>(arrow.ellipsis);
    returnsValue = !is<eTypeExpression::notypeexpression>(arrow.returnType);
  } else {
    messageMgr::errorAndContinue(eTools::_getCursor_eTypeExpression(shape.type),
                                 message::arrowtypeexpressionexpected());
  }
  if (hasEllipsis != (wanted.ellipsis == eEllipsis::ellipsis)) return false;
  return returnsValue == (wanted.predicateOrFunction == basicTypes::predicateOrFunction::functionkind);
}

} // namespace

bool isResolutionOfPredicateOrProperty(const ePredicateResolution* resolution,
                                       const eMemberDeclaration* member) {
  if (resolution->name.symbol != member->name->name.symbol) return false;
  memberShape shape{};
  if (!shapeOf(member, shape)) return false;
  return isResolutionPropertiesForType(shape, resolution->properties);
}

const eResolution* _tryGetResolutionForPredicateOrProperty(const eMemberDeclaration* member,
                                                           eClassImplementation* implementation) {
  const eResolution* found = nullptr;
  static_cast<eClassImplementationScope*>(implementation)
      ->_getResolution_nd([&](const eResolution* resolution) {
        const ePredicateResolution* predicate = eTools::_tryGetPredicateResolution(resolution);
        if (predicate && isResolutionOfPredicateOrProperty(predicate, member)) found = resolution;
        return found == nullptr;
      });
  return found;
}

} // namespace cvx::compiler::predicateResolutions
