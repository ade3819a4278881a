// Boxing of type expressions. The walk keeps its own stack of frames (each with the flag its
// node is boxed under), so the deepest type is boxed without machine recursion.
#include "cvxc/BoxDeclaration/boxDeclaration.h"
#include "cvxc/compiler/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/Scope/eScopeInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/entityException.h"
#include "cvxc/typeSubstitution/typeSubstitution.h"

#include <vector>

namespace cvx::compiler::boxDeclaration {

using namespace eTree;

namespace {

// A numeric type that takes more than one 32-bit word: boxed where the uniform representation
// is needed.
bool isNumericWiderThanWord(const eTypeExpression* type) {
  // Follows a type name down to the builtin or float type that decides the answer. The limit of 64
  // steps ends a chain of domains that leads back into itself, which then counts as not wide.
  for (int steps = 0; steps < 64; ++steps) {
    type = eTools::_getEffectiveType(type);
    if (is<eTypeExpression::builtintype>(type)) {
      const eTypeAttributes* a = as<eTypeExpression::builtintype>(type).attributes;
      using R = reflection::typeKind;
      const bool numeric = a->runtimeKind == R::signedintegraltype ||
                           a->runtimeKind == R::unsignedintegraltype || a->runtimeKind == R::floattype ||
                           a->runtimeKind == R::signed64integraltype ||
                           a->runtimeKind == R::unsigned64integraltype;
      // The numeric kind and the size must both fit: a signed 64-bit integral of 8 bytes gives
      // true, one of 4 bytes false, and a non-numeric type of any size false.
      return numeric && a->sizeInMemory > 4;
    }
    if (is<eTypeExpression::floattype>(type))
      return as<eTypeExpression::floattype>(type).info->sizeInBytes() > 4;
    if (!is<eTypeExpression::typename_>(type)) return false;
    const eTypeNameInfo* info = as<eTypeExpression::typename_>(type).name->info;
    if (!info || !info->isDeclared()) return false;
    const eDomainInfo* domain = info->domainInfo();
    // The base type is preferred, and the domain's own type is the next step only without one. A
    // domain whose type is the very node in hand has nothing further below it and ends the walk.
    const eTypeExpression* next = domain->_tryGetBaseType();
    if (!next) next = domain->_getType();
    if (next == type) return false;
    type = next;
  }
  return false;
}

// The type name `name` applied to `arguments`, completed with the boxed type parameters its domain
// has beyond them; `plain` (a type name node of `name`, or null) is the answer when nothing is applied.
const eTypeExpression* typeApplication(const eTypeName* name, std::vector<const eTypeExpression*> arguments,
                                       const eTypeExpression* plain = nullptr) {
  // A name that is not declared has no domain to ask for parameters, so it is applied to just the
  // arguments given.
  eDomainInfo* domain = name->info && name->info->isDeclared() ? name->info->domainInfo() : nullptr;
  if (domain) {
    typeSubstitution* substitution = name->info->getTypeSubstitution();
    if (is<eScopeExprOpt::scope>(name->scope)) {
      const eScopeExpr* expr = as<eScopeExprOpt::scope>(name->scope).expr;
      // When the name is qualified by a scope with type arguments, the substitution is made from
      // those, so that added parameters are expressed in the terms of that scope.
      if (!expr->parameters.empty())
        substitution = expr->info->_getScope()->_getTypeSubstitution(expr->parameters);
    }
    std::size_t index = 0;
    domain->typeParameters_nd([&](const eTypeVariable* parameter) {
      // Parameters that already have an argument are skipped. The index and the list then grow in
      // step: with three parameters and one argument, index 0 is skipped, and 1 and 2 each meet a
      // list of just that size and append one.
      if (index++ < arguments.size()) return true;
      arguments.push_back(
          substitution->_substitute(mkTypeExpression::boxtype(mkTypeExpression::typevariable(parameter))));
      return true;
    });
  }
  if (arguments.empty()) return plain ? plain : mkTypeExpression::typename_(name);
  return mkTypeExpression::typeapplication(
      name, mkList<eTypeExpression>(std::span<const eTypeExpression* const>(arguments)));
}

// A composite node whose children are still being boxed. `children` and `childFlags` run in
// parallel, `next` is the child to enter next, and `results` receives the answers in child order,
// so the node can be rebuilt once `next` reaches the end.
struct frame {
  const eTypeExpression* type; // synonyms unfolded
  bool flag;
  std::vector<const eTypeExpression*> children;
  std::vector<bool> childFlags;
  std::size_t next = 0;
  std::vector<const eTypeExpression*> results;
};

} // namespace

// Boxes depth first: `enter` answers a leaf directly or pushes a frame for a composite, and the
// loop feeds each frame its children, rebuilds the node when all are answered and delivers it to
// the parent frame. The flag asks for the uniform representation of the node itself; each
// composite sets the flags of its children anew.
const eTypeExpression* _boxType(const eTypeExpression* root, bool rootFlag) {
  std::vector<frame> frames;
  const eTypeExpression* finished = nullptr;

  // Answers a node at once, or pushes a frame for it.
  auto enter = [&](const eTypeExpression* input, bool flag) -> const eTypeExpression* {
    // Unfolding comes before the kind is looked at, so a synonym is boxed as the type it stands
    // for.
    const eTypeExpression* type = eTools::_unfoldSynonymType(input);
    using K = eTypeExpression::Kind;
    switch (static_cast<K>(type->kind)) {
    case K::notypeexpression:
    case K::typemetavariable:
    case K::builtintype:
    case K::typelibtype:
      return type;
    case K::typename_:
      if (flag && isNumericWiderThanWord(type)) return mkTypeExpression::boxtype(type);
      // Type nodes are never changed: a type name that stays as it is is kept, not copied.
      return typeApplication(as<eTypeExpression::typename_>(type).name, {}, type);
    case K::typevariable:
      // A type variable is boxed whatever the flag is.
      return mkTypeExpression::boxtype(type);
    case K::integraltype:
      return flag && eTypeTools::isIntegralType_withSizeGreaterThanDWORD(type)
                 ? mkTypeExpression::boxtype(type)
                 : type;
    case K::floattype:
      return flag ? mkTypeExpression::boxtype(type) : type;
    case K::compoundtype:
      raiseEntityException(u"boxDeclaration", u"boxType", u"Compound domains cannot be boxed");
    case K::boxtype:
      // The content is not entered, so boxing an already boxed type adds no second box.
      return mkTypeExpression::boxtype(as<eTypeExpression::boxtype>(type).type);
    default:
      break;
    }
    frame f{type, flag, {}, {}, 0, {}};
    if (is<eTypeExpression::formallynamedtype>(type)) {
      f.children.push_back(as<eTypeExpression::formallynamedtype>(type).type);
      f.childFlags.push_back(flag);
    } else if (is<eTypeExpression::typeapplication>(type)) {
      for (const eTypeExpression* a : as<eTypeExpression::typeapplication>(type).parameters) {
        f.children.push_back(a);
        // Type arguments are boxed under true even where the application itself is under false, so
        // a wide number used as an argument gets a box.
        f.childFlags.push_back(true);
      }
    } else if (is<eTypeExpression::objecttype>(type)) {
      for (const eTypeExpression* a : as<eTypeExpression::objecttype>(type).parameters) {
        f.children.push_back(a);
        f.childFlags.push_back(true);
      }
    } else if (is<eTypeExpression::arrowtype>(type)) {
      const auto& arrow = as<eTypeExpression::arrowtype>(type);
      // The calling convention alone sets the flag for arguments and return type; the flag the
      // arrow itself was entered with does not reach them.
      const bool own = arrow.info->_getCallingConvention() == eCallingConvention::cc_ravave;
      for (const eTypeExpression* a : arrow.arguments->list()) {
        f.children.push_back(a);
        f.childFlags.push_back(own);
      }
      // The return type goes last, after any number of arguments, and the rebuilding below relies
      // on that place.
      f.children.push_back(arrow.returnType);
      f.childFlags.push_back(own);
    }
    frames.push_back(std::move(f));
    return nullptr;
  };

  auto deliver = [&](const eTypeExpression* result) {
    if (frames.empty())
      finished = result;
    else
      frames.back().results.push_back(result);
  };

  if (const eTypeExpression* answer = enter(root, rootFlag)) return answer;
  while (!frames.empty()) {
    frame& top = frames.back();
    if (top.next < top.children.size()) {
      const std::size_t i = top.next++;
      const eTypeExpression* child = top.children[i];
      const bool flag = top.childFlags[i];
      // Entering a child may push a frame and so move the vector's storage, which makes `top`
      // unusable; hence the child and flag are copied out first and the parent is fetched again.
      // An answer means that nothing was pushed, so the back is still the parent.
      if (const eTypeExpression* answer = enter(child, flag)) frames.back().results.push_back(answer);
      continue;
    }
    // Taken off the stack before rebuilding, so that `deliver` finds the parent at the back, or an
    // empty stack when this was the root.
    frame done = std::move(frames.back());
    frames.pop_back();
    const eTypeExpression* built = nullptr;
    std::span<const eTypeExpression* const> r(done.results);
    if (is<eTypeExpression::formallynamedtype>(done.type)) {
      built = mkTypeExpression::formallynamedtype(
          r[0], as<eTypeExpression::formallynamedtype>(done.type).formalName);
    } else if (is<eTypeExpression::typeapplication>(done.type)) {
      // The results are passed as a copy, which typeApplication may extend with the parameters
      // still lacking an argument.
      built = typeApplication(as<eTypeExpression::typeapplication>(done.type).name, done.results);
    } else if (is<eTypeExpression::objecttype>(done.type)) {
      built = mkTypeExpression::objecttype(as<eTypeExpression::objecttype>(done.type).scope,
                                           mkList<eTypeExpression>(r));
    } else {
      const auto& arrow = as<eTypeExpression::arrowtype>(done.type);
      // With two arguments there are three results: the first two form the list and the third is
      // the return type. Without arguments the single result is the return type and the list is
      // empty.
      built = mkTypeExpression::arrowtype(
          arrow.info, eTypeExpressionList::_fixed(mkList<eTypeExpression>(r.first(r.size() - 1))),
          arrow.ellipsis, r.back(), arrow.flowPattern);
    }
    deliver(built);
  }
  return finished;
}

const eTypeExpression* _boxTypeExpression(const eTypeExpression* type) {
  // The flag false holds for the outermost node only: a wide integral type stays as it is here,
  // but is boxed as the argument of a type application.
  return _boxType(type, false);
}

} // namespace cvx::compiler::boxDeclaration
