// Stand-in for the reduction of object selectors: a selector whose object type is still open
// waits in the isle; once the object types are known, looking the member up and entering it as
// an overloaded name needs the candidate filters, which are not built yet, so that case is
// reported as not implemented (c998) and the selector leaves the isle without a guess.
#include "cvxc/TypeAnalysis/typeConstraint.h"
#include "cvxc/compiler/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeConstructors.h"

namespace cvx::compiler::typeConstraint {
namespace {

namespace tci = typeConstraintIsle;
using eTree::as;
using eTree::is;
using TE = eTypeExpression;

// The object types an object of the type may have: the type itself, or the object types among
// an open meta-variable's lower bounds (one box looked through).
std::vector<const eTypeExpression*> objectTypesOf(const eTypeExpression* type) {
  while (is<TE::boxtype>(type)) type = as<TE::boxtype>(type).type;
  if (is<TE::objecttype>(type)) return {type};
  std::vector<const eTypeExpression*> found;
  if (is<TE::typemetavariable>(type))
    for (const auto& b : tci::_getLowerBounds(as<TE::typemetavariable>(type).info)) {
      const eTypeExpression* candidate = eTree::eTools::_removeBoxType(b.type);
      if (is<TE::objecttype>(candidate)) found.push_back(candidate);
    }
  return found;
}

} // namespace

isle _reduceIsle_objectSelector(const eTree::eTerm* term, const eTypeExpression* objectType,
                                const eTree::eSelector* selector, const eTypeExpression* memberType,
                                const isle& i) {
  if (i.isConflict()) return i;
  const eTypeExpression* object = eTree::eTools::_getEffectiveType(objectType);
  const eTypeExpression* member = eTree::eTools::_getEffectiveType(memberType);
  const std::vector<const eTypeExpression*> types = objectTypesOf(object);
  if (types.empty()) {
    isle waiting = i;
    waiting.objectSelectors.insert(waiting.objectSelectors.begin(),
                                   tci::objSel{term, object, selector, member});
    return waiting;
  }
  // Looking the member up and entering it as a name needs the candidate filters of overloaded
  // names, which are not built yet: reported as not implemented rather than guessed.
  messageMgr::notImplemented(u"typeConstraint", u"_reduceIsle_objectSelector", selector->info->_getCursor(),
                             u"member selection from an object whose type type analysis infers");
  return i;
}

} // namespace cvx::compiler::typeConstraint
