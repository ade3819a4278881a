// Reduction of object selectors: a member selected from an object whose type is still being
// inferred. Once the object types are known (the type itself, or the object types among an open
// meta-variable's lower bounds) the member is looked up in all of them, the declarations found
// are stored in the named term and the name enters the isle as an overloaded name; until then the
// selector waits in the isle.
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/TypeAnalysis/typeConstraint.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/DeclInfo/eMemberInfo.h"
#include "cvxc/eTree/Scope/eScope/objectTypeLookUp.h"
#include "cvxc/eTree/Scope/nameTable/memberTable.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/typeSubstitution/typeSubstitution.h"

#include <span>

namespace cvx::compiler::typeConstraint {
namespace {

namespace tci = typeConstraintIsle;
using eTree::as;
using eTree::is;
using TE = eTypeExpression;

const eTypeExpression* _unbox(const eTypeExpression* type) {
  return is<TE::boxtype>(type) ? as<TE::boxtype>(type).type : type;
}

// The object types an object of the type may have; empty when none is known yet.
std::vector<const eTypeExpression*> _tryGetObjectTypes(const eTypeExpression* type) {
  while (is<TE::boxtype>(type)) type = as<TE::boxtype>(type).type;
  if (is<TE::objecttype>(type)) return {type};
  std::vector<const eTypeExpression*> found;
  if (is<TE::typemetavariable>(type))
    for (const auto& b : tci::storedLowerBounds(as<TE::typemetavariable>(type).info)) {
      const eTypeExpression* candidate = _unbox(b.type);
      if (is<TE::objecttype>(candidate)) found.push_back(candidate);
    }
  return found;
}

std::uint32_t _getArity_arrowType_forObjectSelector(const eTypeExpression* member,
                                                    const eTree::eNamedTermInfo& name) {
  if (!is<TE::arrowtype>(member)) return eTree::noArity;
  if (name.isFactVariableOrPropertyAssign()) return 0;
  return static_cast<std::uint32_t>(as<TE::arrowtype>(member).arguments->_getArity());
}

bool _getIsFunctionType(const eTypeExpression* member) {
  return is<TE::arrowtype>(member) &&
         is<TE::notypeexpression>(eTree::eTools::_getEffectiveType(as<TE::arrowtype>(member).returnType));
}

// One declaration found through every object type: all must reach it with one instance of its
// declaring scope's object type.
const eTree::declSubst* _mergeDeclSubstL(eUndoSource& undo, const cursor& position,
                                         const eTree::scopeObjectTypes::declSubstL& found, isle& i) {
  if (found.substitutions.empty())
    messageMgr::internalError(position, u"_mergeDeclSubstL: no substitution for a declaration found");
  typeSubstitution* first = found.substitutions.front();
  if (found.substitutions.size() > 1) {
    eTree::eScope* declaring = eTree::eTools::_getMemberInfo(found.declaration)->getOwnScope();
    const eTypeExpression* own = declaring->_scopeSupport()->_mkObjectType();
    const eTypeExpression* reached = first ? first->_substitute(own) : own;
    for (std::size_t k = 1; k < found.substitutions.size(); ++k) {
      typeSubstitution* other = found.substitutions[k];
      _mustUnify_inPlace(undo, position, reached, other ? other->_substitute(own) : own, i);
    }
  }
  return eTree::mk_declSubst(found.declaration, first);
}

} // namespace

isle _reduceIsle_objectSelector(eUndoSource& undo, const eTree::eTerm* term,
                                const eTypeExpression* objectType, const eTree::eSelector* selector,
                                const eTypeExpression* memberType, isle&& i) {
  _reduceIsle_objectSelector_inPlace(undo, term, objectType, selector, memberType, i);
  return i;
}

void _reduceIsle_objectSelector_inPlace(eUndoSource& undo, const eTree::eTerm* term,
                                        const eTypeExpression* objectType, const eTree::eSelector* selector,
                                        const eTypeExpression* memberType, isle& i) {
  if (i.isConflict()) return;
  const eTypeExpression* object = eTree::eTools::_getEffectiveType(objectType);
  const eTypeExpression* member = eTree::eTools::_getEffectiveType(memberType);
  const std::vector<const eTypeExpression*> types = _tryGetObjectTypes(object);
  if (types.empty()) {
    i.objectSelectors.insert(i.objectSelectors.begin(), tci::objSel{term, object, selector, member});
    return;
  }
  eTree::eNamedTermInfo& name = *selector->info;
  const eTree::scopeObjectTypes::declSubstLList found = eTree::scopeObjectTypes::_lookUpInObjectTypes(
      eTree::mkList<eTypeExpression>(std::span<const eTypeExpression* const>(types)), selector,
      _getArity_arrowType_forObjectSelector(member, name), _getIsFunctionType(member));
  const cursor position = name._getCursor();
  std::vector<const eTree::declSubst*> resolved;
  resolved.reserve(found.size());
  for (const auto& declaration : found) resolved.push_back(_mergeDeclSubstL(undo, position, declaration, i));
  // A path of the search that looked the member up in other object types left their instances.
  name.replaceDeclSubstList(
      eTree::mkList<eTree::declSubst>(std::span<const eTree::declSubst* const>(resolved)));
  if (!is<TE::arrowtype>(member))
    _reduceIsle_subtype_inPlace(literalSubtype::literal, undo, position, name._getType(), member, i);
  _unifyOneof_inPlace(undo, name, term, selector->name.symbol, member, i);
}

} // namespace cvx::compiler::typeConstraint
