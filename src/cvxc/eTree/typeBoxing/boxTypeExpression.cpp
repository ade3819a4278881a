// Boxing of type expressions. The walk keeps its own stack of frames (each with the flag its
// node's parts are boxed under) and one stack of answers, so the deepest type is boxed without
// machine recursion. A node whose parts come back as they were is its own boxed form: most
// declarations need no box at all and keep their types without a copy.
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/Scope/eScopeInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/entityException.h"
#include "cvxc/eTree/typeBoxing/typeBoxing.h"
#include "cvxc/eTree/typeSubstitution/typeSubstitution.h"

#include <span>
#include <vector>

namespace cvx::compiler::typeBoxing {

using namespace eTree;

namespace {

// A numeric type that takes more than one 32-bit word: boxed where the uniform representation
// is needed.
bool isNumericWiderThanWord(const eTypeExpression* type) {
  for (int steps = 0; steps < 64; ++steps) {
    type = eTools::_getEffectiveType(type);
    if (is<eTypeExpression::builtintype>(type)) {
      const eTypeAttributes* a = as<eTypeExpression::builtintype>(type).attributes;
      using R = runtime::TypeKind;
      const bool numeric = a->runtimeKind == R::signedIntegralType ||
                           a->runtimeKind == R::unsignedIntegralType || a->runtimeKind == R::floatType ||
                           a->runtimeKind == R::signed64IntegralType ||
                           a->runtimeKind == R::unsigned64IntegralType;
      return numeric && a->sizeInMemory > 4;
    }
    if (is<eTypeExpression::floattype>(type))
      return as<eTypeExpression::floattype>(type).info->sizeInBytes() > 4;
    if (is<eTypeExpression::integraltype>(type))
      return eTypeTools::isIntegralType_withSizeGreaterThanDWORD(type);
    if (!is<eTypeExpression::typename_>(type)) return false;
    const eTypeNameInfo* info = as<eTypeExpression::typename_>(type).name->info;
    if (!info || !info->isDeclared()) return false;
    const eDomainInfo* domain = info->domainInfo();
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
  eDomainInfo* domain = name->info && name->info->isDeclared() ? name->info->domainInfo() : nullptr;
  if (domain) {
    typeSubstitution* substitution = name->info->getTypeSubstitution();
    if (is<eScopeExprOpt::scope>(name->scope)) {
      const eScopeExpr* expr = as<eScopeExprOpt::scope>(name->scope).expr;
      if (!expr->parameters.empty())
        substitution = expr->info->_getScope()->_getTypeSubstitution(expr->parameters);
    }
    std::size_t index = 0;
    domain->typeParameters_nd([&](const eTypeVariable* parameter) {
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

// The number of type parameters of the domain a type name names (none when it names no domain).
std::size_t domainParameterCount(const eTypeName* name) {
  eDomainInfo* domain = name->info && name->info->isDeclared() ? name->info->domainInfo() : nullptr;
  std::size_t count = 0;
  if (domain)
    domain->typeParameters_nd([&](const eTypeVariable*) {
      ++count;
      return true;
    });
  return count;
}

// A node whose parts are being boxed: its parts' answers are pushed on the walk's one answer stack
// from `firstAnswer` on, in the order of the parts.
struct frame {
  const eTypeExpression* type; // synonyms unfolded
  bool partFlag;               // the flag every part of the node is boxed under
  std::uint32_t parts;
  std::uint32_t next = 0;
  std::size_t firstAnswer;
};

// The number of parts of a node with parts, and its part `i` (an arrow's result comes last).
std::uint32_t partCount(const eTypeExpression* type) {
  if (is<eTypeExpression::formallynamedtype>(type)) return 1;
  if (is<eTypeExpression::typeapplication>(type))
    return as<eTypeExpression::typeapplication>(type).parameters.size();
  if (is<eTypeExpression::objecttype>(type)) return as<eTypeExpression::objecttype>(type).parameters.size();
  return as<eTypeExpression::arrowtype>(type).arguments->list().size() + 1;
}

const eTypeExpression* partOf(const eTypeExpression* type, std::uint32_t i) {
  if (is<eTypeExpression::formallynamedtype>(type)) return as<eTypeExpression::formallynamedtype>(type).type;
  if (is<eTypeExpression::typeapplication>(type))
    return as<eTypeExpression::typeapplication>(type).parameters[i];
  if (is<eTypeExpression::objecttype>(type)) return as<eTypeExpression::objecttype>(type).parameters[i];
  const auto& arrow = as<eTypeExpression::arrowtype>(type);
  const eList<eTypeExpression> arguments = arrow.arguments->list();
  return i < arguments.size() ? arguments[i] : arrow.returnType;
}

bool partFlagOf(const eTypeExpression* type, bool flag) {
  if (is<eTypeExpression::formallynamedtype>(type)) return flag;
  if (is<eTypeExpression::arrowtype>(type))
    return as<eTypeExpression::arrowtype>(type).info->_getCallingConvention() ==
           eCallingConvention::cc_ravave;
  return true;
}

// Whether the boxed parts are the node's own parts, so that the node itself is its boxed form
// (type nodes are never changed). An arrow qualifies only with a settled argument list: a copy
// would hold its arguments as they are now.
bool keepsItsParts(const eTypeExpression* type, std::span<const eTypeExpression* const> boxed) {
  for (std::uint32_t i = 0; i < boxed.size(); ++i)
    if (boxed[i] != partOf(type, i)) return false;
  if (is<eTypeExpression::arrowtype>(type))
    return as<eTypeExpression::arrowtype>(type).arguments->ownState() == eTypeExpressionList::state::fixed;
  return true;
}

// The node `type` with its boxed parts.
const eTypeExpression* rebuilt(const eTypeExpression* type, std::span<const eTypeExpression* const> boxed) {
  if (is<eTypeExpression::typeapplication>(type)) {
    // The domain's further type parameters are added even when the written ones stay.
    const eTypeName* name = as<eTypeExpression::typeapplication>(type).name;
    if (domainParameterCount(name) <= boxed.size() && keepsItsParts(type, boxed)) return type;
    return typeApplication(name, std::vector<const eTypeExpression*>(boxed.begin(), boxed.end()));
  }
  if (keepsItsParts(type, boxed)) return type;
  if (is<eTypeExpression::formallynamedtype>(type))
    return mkTypeExpression::formallynamedtype(boxed[0],
                                               as<eTypeExpression::formallynamedtype>(type).formalName);
  if (is<eTypeExpression::objecttype>(type))
    return mkTypeExpression::objecttype(as<eTypeExpression::objecttype>(type).scope,
                                        mkList<eTypeExpression>(boxed));
  const auto& arrow = as<eTypeExpression::arrowtype>(type);
  return mkTypeExpression::arrowtype(
      arrow.info, eTypeExpressionList::_fixed(mkList<eTypeExpression>(boxed.first(boxed.size() - 1))),
      arrow.ellipsis, boxed.back(), arrow.flowPattern);
}

} // namespace

const eTypeExpression* _boxType(const eTypeExpression* root, bool rootFlag) {
  std::vector<frame> frames;
  std::vector<const eTypeExpression*> answers;

  // Answers a node at once, or pushes a frame for it.
  auto enter = [&](const eTypeExpression* input, bool flag) -> const eTypeExpression* {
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
      // A type name that stays as it is is kept, not copied.
      return typeApplication(as<eTypeExpression::typename_>(type).name, {}, type);
    case K::typevariable:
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
      // Boxed once more it is the same box.
      return type;
    case K::formallynamedtype:
    case K::typeapplication:
    case K::objecttype:
    case K::arrowtype:
      frames.push_back({type, partFlagOf(type, flag), partCount(type), 0, answers.size()});
      return nullptr;
    default:
      return type;
    }
  };

  if (const eTypeExpression* answer = enter(root, rootFlag)) return answer;
  while (true) {
    frame& top = frames.back();
    if (top.next < top.parts) {
      const std::uint32_t i = top.next++;
      const bool flag = top.partFlag;
      if (const eTypeExpression* answer = enter(partOf(top.type, i), flag)) answers.push_back(answer);
      continue;
    }
    const frame done = top;
    frames.pop_back();
    const eTypeExpression* built =
        rebuilt(done.type, std::span<const eTypeExpression* const>(answers).subspan(done.firstAnswer));
    answers.resize(done.firstAnswer);
    if (frames.empty()) return built;
    answers.push_back(built);
  }
}

const eTypeExpression* _boxTypeExpression(const eTypeExpression* type) {
  return _boxType(type, false);
}

} // namespace cvx::compiler::typeBoxing
