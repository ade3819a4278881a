// Type equality: two types naming one domain are equal (applications by their arguments);
// otherwise one formal name is removed from each and the functors decide, type names through
// their synonyms. Nested types recurse through deepStack, so the deepest type is compared on any
// stack; a chain of synonyms that comes back to a domain already unfolded makes the names unequal
// instead of looping.
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/eTools/eEquality.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"

#include <vector>

namespace cvx::compiler::eTree::eTypeTools {
namespace {

// One layer only. A formal name still left under it reaches the structural comparison, which
// treats it as unequal.
const eTypeExpression* deName(const eTypeExpression* type) {
  return is<eTypeExpression::formallynamedtype>(type) ? as<eTypeExpression::formallynamedtype>(type).type
                                                      : type;
}

// The decision of the domain shortcut, when it applies to the pair.
std::optional<bool> domainShortcut(const eTypeExpression* a, const eTypeExpression* b) {
  eDomainInfo* da = _tryGetNamedDomainInfo(a);
  // No value means undecided, not unequal: different domains may still be equal through a synonym,
  // which the callers go on to examine.
  if (!da || da != _tryGetNamedDomainInfo(b)) return std::nullopt;
  // For one domain applied twice the arguments decide, so list{integer} and list{string} are
  // unequal here and their structure is not looked at.
  if (is<eTypeExpression::typeapplication>(a) && is<eTypeExpression::typeapplication>(b))
    return isEqual_eTypeExpression_list(as<eTypeExpression::typeapplication>(a).parameters,
                                        as<eTypeExpression::typeapplication>(b).parameters);
  return true;
}

bool sameArgumentLists(const eTypeExpressionList* a, const eTypeExpressionList* b) {
  eList<eTypeExpression> x, y;
  // Both lists are asked before either answer is used. A fixed list never equals an open one, and
  // for two open lists a shared end decides, not the types gathered so far.
  const bool fixedA = a->_tryGetList(x), fixedB = b->_tryGetList(y);
  if (!fixedA || !fixedB) return !fixedA && !fixedB && a->end() == b->end(); // open lists: the same one
  return isEqual_eTypeExpression_list(x, y);
}

bool sameArrows(const eTypeExpression::arrowtype& a, const eTypeExpression::arrowtype& b) {
  const auto modeA = a.info->_tryGetMode(), modeB = b.info->_tryGetMode();
  // A mode not yet known makes the arrows unequal, even when it is missing on both sides; the
  // calling convention below follows the same rule.
  if (!modeA || !modeB || *modeA != *modeB) return false;
  const auto conventionA = a.info->_tryGetCallingConvention(),
             conventionB = b.info->_tryGetCallingConvention();
  if (!conventionA || !conventionB || *conventionA != *conventionB) return false;
  return sameArgumentLists(a.arguments, b.arguments) && isEqual_eEllipsisType(a.ellipsis, b.ellipsis) &&
         isEqual_eTypeExpression(a.returnType, b.returnType) &&
         eTools::isEqual_eFlowPattern(a.flowPattern, b.flowPattern);
}

// A path equals the root namespace's path "\".
bool isRootPath(eList<eNamespaceName> path) {
  return path.size() == 1 && path[0]->name.text == u"\\";
}

bool sameNamespaceInScopeExpr(eList<eNamespaceName> a, eList<eNamespaceName> b) {
  // An empty path and the path of the root namespace stand for the same place, whichever side has
  // which.
  return eTools::isEqual_eNamespace(a, b) || (a.empty() && isRootPath(b)) || (b.empty() && isRootPath(a));
}

} // namespace

bool isEqual_eTypeExpression(const eTypeExpression* a, const eTypeExpression* b) {
  bool equal = false;
  // The whole comparison runs inside the call, so the result leaves through the captured variable.
  // Nested types come back through here, which keeps deep nesting off the caller's stack.
  deepStack::call([&] {
    // The shortcut sees the types as given; formal names are removed only when it leaves the pair
    // undecided.
    if (std::optional<bool> decided = domainShortcut(a, b))
      equal = *decided;
    else
      equal = isEqual_eTypeExpression_internal(deName(a), deName(b));
  });
  return equal;
}

bool isEqual_eTypeExpression_list(eList<eTypeExpression> a, eList<eTypeExpression> b) {
  if (a.size() != b.size()) return false;
  // The name removed here is in addition to the one isEqual_eTypeExpression removes, so an element
  // may lose two layers of formal names where a type at the top loses one.
  for (std::uint32_t i = 0; i < a.size(); ++i)
    if (!isEqual_eTypeExpression(deName(a[i]), deName(b[i]))) return false;
  return true;
}

bool isEqual_eTypeExpression_internal(const eTypeExpression* a, const eTypeExpression* b) {
  using K = eTypeExpression::Kind;
  // Names go first, before the kinds are compared, because a name may equal a type of another kind
  // through its synonym. The second test swaps the operands so that the name is again the first
  // argument.
  if (is<eTypeExpression::typename_>(a))
    return isEqual_eTypeNameAndType(as<eTypeExpression::typename_>(a).name, b);
  if (is<eTypeExpression::typename_>(b))
    return isEqual_eTypeNameAndType(as<eTypeExpression::typename_>(b).name, a);
  // From here on both types have the same kind, which is what lets each case below read `b` as the
  // kind found in `a`.
  if (a->kind != b->kind) return false;
  bool equal = false;
  deepStack::call([&] {
    switch (static_cast<K>(a->kind)) {
    case K::notypeexpression:
      equal = true;
      break;
    case K::typevariable:
      equal = eTools::isEqual_eTypeVariable(as<eTypeExpression::typevariable>(a).variable,
                                            as<eTypeExpression::typevariable>(b).variable);
      break;
    case K::typemetavariable: {
      const auto& x = as<eTypeExpression::typemetavariable>(a);
      const auto& y = as<eTypeExpression::typemetavariable>(b);
      // Identity is number and name together. Bindings are not followed, so a bound meta-variable
      // does not equal the type it is bound to here.
      equal = x.number == y.number && x.name() == y.name();
      break;
    }
    case K::typeapplication: {
      const auto& x = as<eTypeExpression::typeapplication>(a);
      const auto& y = as<eTypeExpression::typeapplication>(b);
      equal = isEqual_eTypeName(x.name, y.name) && isEqual_eTypeExpression_list(x.parameters, y.parameters);
      break;
    }
    case K::arrowtype:
      equal = sameArrows(as<eTypeExpression::arrowtype>(a), as<eTypeExpression::arrowtype>(b));
      break;
    case K::builtintype: {
      const eTypeAttributes* x = as<eTypeExpression::builtintype>(a).attributes;
      const eTypeAttributes* y = as<eTypeExpression::builtintype>(b).attributes;
      // Both must agree: two integral types of one runtime kind but with 4 and 8 bytes are
      // different types.
      equal = x->runtimeKind == y->runtimeKind && x->sizeInMemory == y->sizeInMemory;
      break;
    }
    case K::boxtype:
      // The inner types go straight to the structural comparison, without the domain shortcut and
      // without removing a formal name.
      equal = isEqual_eTypeExpression_internal(as<eTypeExpression::boxtype>(a).type,
                                               as<eTypeExpression::boxtype>(b).type);
      break;
    case K::typelibtype:
      equal = isEqual_eTypeExpression_internal(as<eTypeExpression::typelibtype>(a).type,
                                               as<eTypeExpression::typelibtype>(b).type);
      break;
    case K::objecttype: {
      const auto& x = as<eTypeExpression::objecttype>(a);
      const auto& y = as<eTypeExpression::objecttype>(b);
      // The scope is compared by identity and the parameters by type equality, so one scope with
      // different parameters gives different types.
      equal = x.scope == y.scope && isEqual_eTypeExpression_list(x.parameters, y.parameters);
      break;
    }
    // Formal names below the top, range, real and compound types equal nothing structurally.
    case K::formallynamedtype:
    // Both operands were tested for a type name above, so this kind does not arrive; it is listed
    // to keep the switch complete.
    case K::typename_:
    case K::integraltype:
    case K::floattype:
    case K::compoundtype:
      equal = false;
      break;
    }
  });
  return equal;
}

bool isEqual_eTypeNameAndType(const eTypeName* name, const eTypeExpression* type) {
  // Each pass unfolds a synonym and compares it as isEqual_eTypeExpression would; where those
  // rules come back here with the unfolded synonym's name, the loop continues instead.
  std::vector<const eDomainInfo*> unfolded;
  // Asking has an effect: the domain is recorded, so asking about it a second time gives nullptr.
  // The loop relies on this to end on circular synonyms and to move on to the other side.
  auto synonymOf = [&](const eTypeName* n) -> const eTypeExpression* {
    if (!n->info || !n->info->isDeclared()) return nullptr;
    eDomainInfo* domain = n->info->domainInfo();
    for (const eDomainInfo* seen : unfolded)
      if (seen == domain) return nullptr; // a synonym of itself stands for no type
    // Recorded before its synonym is fetched, so a domain without a synonym counts as seen too.
    unfolded.push_back(domain);
    return domain->_tryGetSynonymType();
  };
  for (;;) {
    const eTypeExpression* synonym = nullptr;
    if (is<eTypeExpression::typename_>(type)) {
      const eTypeName* other = as<eTypeExpression::typename_>(type).name;
      if (isEqual_eTypeName(name, other)) return true;
      // Two different names are still equal when one is a synonym of the other's type, either
      // way round.
      synonym = synonymOf(name);
      // The other name is unfolded only once this one has nothing left. If a is a synonym of b and
      // c is too, the first turn turns a into b, and the second finds that c's synonym names b's
      // domain.
      if (!synonym) {
        const eTypeExpression* otherSynonym = synonymOf(other);
        if (!otherSynonym) return false;
        eDomainInfo* domain = name->info && name->info->isDeclared() ? name->info->domainInfo() : nullptr;
        if (domain && domain == _tryGetNamedDomainInfo(otherSynonym)) return true;
        // The name stays and the other side advances. The name's domain is already recorded, so
        // later turns keep unfolding the other side; if that ends in a type that is no name, the
        // answer is false.
        type = deName(otherSynonym);
        continue;
      }
    } else {
      synonym = synonymOf(name);
      if (!synonym) return false;
    }
    if (std::optional<bool> decided = domainShortcut(synonym, type)) return *decided;
    const eTypeExpression* left = deName(synonym);
    const eTypeExpression* right = deName(type);
    // A synonym that is no longer a name is compared by structure. While it is still a name, the
    // loop goes on instead of recursing, so the record of unfolded domains is kept.
    if (!is<eTypeExpression::typename_>(left)) return isEqual_eTypeExpression_internal(left, right);
    name = as<eTypeExpression::typename_>(left).name;
    type = right;
  }
}

bool isEqual_eTypeName(const eTypeName* a, const eTypeName* b) {
  if (a->name.symbol != b->name.symbol) return false;
  const bool declaredA = a->info && a->info->isDeclared();
  const bool declaredB = b->info && b->info->isDeclared();
  // When both are bound the domain settles it, and differences in how the names were qualified do
  // not matter.
  if (declaredA && declaredB) return a->info->domainInfo() == b->info->domainInfo();
  // With at least one name unbound, the written qualification decides: t and a::t are unequal,
  // while t and t are equal.
  if (a->scope->kind != b->scope->kind) return false;
  if (!is<eScopeExprOpt::scope>(a->scope)) return true;
  return eTools::isEqual_eScopeExpr_byName(as<eScopeExprOpt::scope>(a->scope).expr,
                                           as<eScopeExprOpt::scope>(b->scope).expr);
}

bool isEqual_eEllipsisType(const eEllipsisType* a, const eEllipsisType* b) {
  // The kind is enough, so two ellipses written at different positions are equal.
  return a->kind == b->kind;
}

bool isStaticallyKnown_TypeLibraryExpression_list(eList<eTerm> libraries) {
  // Accelerate the common case: type libraries without type-library parameters.
  bool nested = false;
  for (const eTerm* term : libraries) {
    // The first pass already rejects any term at the top level that is not a type library, and an
    // empty list is accepted. The work list below is set up only when some library has parameters.
    if (!is<eTerm::typelib>(term)) return false;
    nested = nested || !as<eTerm::typelib>(term).parameterLibraries.empty();
  }
  if (!nested) return true;
  // The lists still to check are kept here rather than on the call stack, so deep nesting needs no
  // recursion. Their order is irrelevant, since one unsuitable term anywhere gives false.
  std::vector<eList<eTerm>> pending{libraries};
  while (!pending.empty()) {
    // Copied before pop_back, which destroys the element; the pushes below may also move the
    // vector's storage.
    const eList<eTerm> list = pending.back();
    pending.pop_back();
    for (const eTerm* term : list) {
      if (!is<eTerm::typelib>(term)) return false;
      pending.push_back(as<eTerm::typelib>(term).parameterLibraries);
    }
  }
  return true;
}

bool isIllegalTypeForCompoundFlow(const eTypeExpression* type) {
  for (;;) {
    if (is<eTypeExpression::formallynamedtype>(type)) {
      type = as<eTypeExpression::formallynamedtype>(type).type;
    } else if (is<eTypeExpression::boxtype>(type)) {
      type = as<eTypeExpression::boxtype>(type).type;
    } else if (is<eTypeExpression::typemetavariable>(type)) {
      const eTypeExpression* bound = as<eTypeExpression::typemetavariable>(type).info->_tryGetType();
      // Nothing is known yet of an unbound meta-variable, so it is not reported as illegal.
      if (!bound) return false;
      type = bound;
    } else {
      // A type variable is the only illegal type, also when it lies beneath formal names, boxes or
      // bound meta-variables in any order.
      return is<eTypeExpression::typevariable>(type);
    }
  }
}

} // namespace cvx::compiler::eTree::eTypeTools

namespace cvx::compiler::eTree::eTools {

bool isEqual_eScopeExpr_byName(const eScopeExpr* a, const eScopeExpr* b) {
  // The comparison uses only what is written in the expressions, without looking up a scope, so
  // isEqual_eTypeName can use it for names that are not bound yet.
  return a->name.symbol == b->name.symbol &&
         eTypeTools::isEqual_eTypeExpression_list(a->parameters, b->parameters) &&
         eTypeTools::sameNamespaceInScopeExpr(a->namespacePath, b->namespacePath);
}

} // namespace cvx::compiler::eTree::eTools
