// Resolutions of single members: the name test, then the shape the resolution writes (arity
// first, where no arity means any, then ellipsis, then predicate or function).
#include "cvxc/MemberSemantics/predicateResolutions.h"

#include "cvxc/MemberSemantics/monitorSemantics.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/Scope/eScopeInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eEquality.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"

namespace cvx::compiler::predicateResolutions {

using namespace eTree;

namespace {

// The arity is held apart from the type because it comes from the member's information, so it can
// be compared even when the type is not an arrow type.
struct memberShape {
  const eTypeExpression* type;
  std::uint32_t arity;
};

// Fills `shape` only when it returns true; on false the caller's value is left as it was and must
// not be used.
bool shapeOf(const eMemberDeclaration* member, memberShape& shape) {
  if (ePredicateInfo* predicate = eTools::_tryGetPredicateInfo(member)) {
    shape = {member->info->_getType(), static_cast<std::uint32_t>(predicate->getArity())};
    return true;
  }
  if (!is<eMemberDeclaration::property>(member)) return false;
  const auto* property = static_cast<const ePropertyInfo*>(member->info);
  // A property is measured by its predicate form, arrow type and predicate arity together, so that
  // one shape test serves predicates and properties.
  shape = {property->_getPredicateArrowType(), static_cast<std::uint32_t>(property->_getPredicateArity())};
  return true;
}

bool isResolutionPropertiesForType(const memberShape& shape,
                                   const ePredicateResolutionProperties* properties) {
  using written = ePredicateResolutionProperties::predicateresolutionproperties;
  // A resolution that writes no shape accepts the member as it is; its name has been compared by
  // the caller.
  if (!is<written>(properties)) return true;
  const written& wanted = as<written>(properties);
  // Comes before the type is looked at, so a member with the wrong arity is turned down without
  // the error reported below.
  if (wanted.arity != noArity && shape.arity != wanted.arity) return false;
  bool hasEllipsis = false;
  bool returnsValue = false;
  if (is<eTypeExpression::arrowtype>(shape.type)) {
    const auto& arrow = as<eTypeExpression::arrowtype>(shape.type);
    hasEllipsis = is<eEllipsisType::ellipsis>(arrow.ellipsis);
    returnsValue = !is<eTypeExpression::notypeexpression>(arrow.returnType);
  } else {
    // The error does not end the test. Both flags stay false, so the member goes on as a predicate
    // without ellipsis and can still match a resolution that wants one.
    messageMgr::errorAndContinue(eTools::_getCursor_eTypeExpression(shape.type),
                                 message::arrowtypeexpressionexpected());
  }
  if (hasEllipsis != (wanted.ellipsis == eEllipsis::ellipsis)) return false;
  // For a wanted `functionkind` the member must return a value. A function of two arguments thus
  // fails against a resolution for a predicate of arity 2, although the arity agrees.
  return returnsValue == (wanted.predicateOrFunction == basicTypes::predicateOrFunction::functionkind);
}

// Both arrow types without ellipsis, with equal return types, argument types, flow patterns and
// determinism modes.
bool isEqualTypesForRenameResolution(const eTypeExpression* a, const eTypeExpression* b) {
  // A missing type or one that is not an arrow type equals nothing here, not even itself; the
  // accesses below rely on this test.
  if (!a || !b || !is<eTypeExpression::arrowtype>(a) || !is<eTypeExpression::arrowtype>(b)) return false;
  const auto& x = as<eTypeExpression::arrowtype>(a);
  const auto& y = as<eTypeExpression::arrowtype>(b);
  return !is<eEllipsisType::ellipsis>(x.ellipsis) && !is<eEllipsisType::ellipsis>(y.ellipsis) &&
         eTypeTools::isEqual_eTypeExpression(x.returnType, y.returnType) &&
         eTypeTools::isEqual_eTypeExpression_list(x.arguments->_getListOrEmpty(),
                                                  y.arguments->_getListOrEmpty()) &&
         eTools::isEqual_eFlowPattern(x.flowPattern, y.flowPattern) &&
         x.info->_getMode() == y.info->_getMode();
}

// Predicates are compared with predicates and properties with properties. A property never stands
// in for a predicate, even if its predicate arrow type is the same.
bool isMemberRenamesPredicateOrProperty(const eMemberDeclaration* member,
                                        const eMemberDeclaration* candidate) {
  if (is<eMemberDeclaration::predicate>(member) && is<eMemberDeclaration::predicate>(candidate))
    return isEqualTypesForRenameResolution(member->info->_getType(), candidate->info->_getType());
  if (is<eMemberDeclaration::property>(member) && is<eMemberDeclaration::property>(candidate))
    return isEqualTypesForRenameResolution(
        static_cast<const ePropertyInfo*>(member->info)->_getPredicateArrowType(),
        static_cast<const ePropertyInfo*>(candidate->info)->_getPredicateArrowType());
  return false;
}

// The interface whose objects the class constructs; null when it constructs none.
eScope* constructionInterfaceOf(const eScopeExpr* from) {
  // The cast keeps a null, so a scope expression that names no class falls through to the null
  // result below.
  auto* declaration = static_cast<eClassDeclarationScope*>(eTools::_tryScopeExpr2Class(from));
  const eTypeExpression* type = declaration ? declaration->_tryGetFormalConstructionType() : nullptr;
  if (!type || !is<eTypeExpression::objecttype>(type)) return nullptr;
  eScope* interface = as<eTypeExpression::objecttype>(type).scope;
  // An object type may have no scope, or one that is not an interface; both count as constructing
  // none.
  return interface && interface->_isInterfaceDefinition() ? interface : nullptr;
}

const eMemberDeclaration* _tryFindRenamedMember(const eMemberDeclaration* member, const eScopeExpr* from,
                                                eSymbol newName) {
  memberShape shape{};
  // Constructors cannot be renamed this way, and members without a predicate shape have no arity
  // to search by.
  if (is<eMemberDeclaration::constructor>(member) ||
      !eTools::_tryGetPredicateOrPropertyPredicateInfo(member) || !shapeOf(member, shape))
    return nullptr;
  eScope* interface = constructionInterfaceOf(from);
  if (!interface || !interface->_scopeSupport()) return nullptr;
  // Looks for the other name with the member's own arity. Return, parentheses and object kinds are
  // left open because the type comparison below decides, and the look-up is silent because the
  // caller words the error.
  const eScope::lookUpIdent ident{newName, shape.arity,
                                  eScope::lookUpKind::nodomain(eScope::returnKind::nomatterreturnkind,
                                                               eScope::parenthesesKind::nomatterparentheskind,
                                                               eScope::isObjectKind::nomatterisobject),
                                  eScope::reportError::silent()};
  // The first candidate of equal type wins. Having the same name and arity is not enough: argument
  // types, flow and mode must agree too.
  for (const eMemberDeclaration* candidate : interface->_scopeSupport()->_lookUp(ident))
    if (isMemberRenamesPredicateOrProperty(member, candidate)) return candidate;
  return nullptr;
}

} // namespace

// Gives the same error for each way the search can fail: a class that constructs no interface, an
// unknown name, or a name found with another type only.
const eMemberDeclaration* _tryGetRenameResolutionPredicateOrProperty(const eMemberDeclaration* member,
                                                                     const eScopeExpr* from,
                                                                     eSymbol newName) {
  if (const eMemberDeclaration* found = _tryFindRenamedMember(member, from, newName)) return found;
  messageMgr::errorAndContinue(eTools::_getCursor_eScopeExpr(from),
                               message::nopredicateorpropertyforresolveorpredicatesfrom(
                                   std::u16string(newName), eTools::_scopeExpr2Message(from)));
  return nullptr;
}

// Returns true only after the inheritance has been registered. Each false return comes before
// that, so the implementation's supported predicates are then unchanged by this method.
bool tryInheritByRenameResolution(const eResolution* resolution, const eMemberDeclaration* member,
                                  eClassImplementation* implementation) {
  if (!is<eResolution::renamepredicateresolution>(resolution)) return false;
  const auto& rename = as<eResolution::renamepredicateresolution>(resolution);
  eClassDeclaration* from = eTools::_tryScopeExpr2Class(rename.from);
  // Ends without a message here, unlike a failed member search, which has already reported its
  // error when it returns null.
  if (!from) return false;
  // `originalName` is the name looked for in the interface that `from` constructs; `member` is the
  // one being implemented, under its own name.
  const eMemberDeclaration* renamed =
      _tryGetRenameResolutionPredicateOrProperty(member, rename.from, rename.originalName);
  if (!renamed) return false;
  // Runs before the registration, which then goes ahead without consulting a result of this check.
  monitorSemantics::checkInheritedMember(member, rename.from, implementation);
  static_cast<eClassImplementationScope*>(implementation)
      ->addSupportedPredicate_InheritedByResolution(member, from, renamed);
  return true;
}

bool isResolutionOfPredicateOrProperty(const ePredicateResolution* resolution,
                                       const eMemberDeclaration* member) {
  // The name comes first, so the shape test and its possible error concern members the resolution
  // really names.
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
        // Resolutions that are not about a single predicate give null here and are passed over.
        const ePredicateResolution* predicate = eTools::_tryGetPredicateResolution(resolution);
        if (predicate && isResolutionOfPredicateOrProperty(predicate, member)) found = resolution;
        // Stops the walk at the first match, so when several resolutions fit the member, the
        // earliest in the walk decides. Null is returned when none fits.
        return found == nullptr;
      });
  return found;
}

} // namespace cvx::compiler::predicateResolutions
