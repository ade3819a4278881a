#include "cvxc/Support/cvx2c/scopeBody.h"

#include "cvxc/Support/cvx2c/domainWriters.h"
#include "cvxc/Support/cvx2c/headerNames.h"
#include "cvxc/Support/cvx2c/integralConstants.h"
#include "cvxc/Support/cvx2c/predicateDeclarations.h"
#include "cvxc/Support/cvx2c/scopeNameOf.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTools/eTools.h"

#include <unordered_set>

namespace cvx::compiler::cvx2c {
namespace {

using namespace eTree;
using T = eTypeExpression;
using M = eMemberDeclaration;

class predeclarationGatherer {
public:
  explicit predeclarationGatherer(eScope& scope) : scope_(scope) {}

  void walk(const T* root) {
    pending_.assign(1, root);
    std::vector<const T*>& pending = pending_;
    auto pushInOrder = [&](eList<T> types) {
      for (std::uint32_t i = types.size(); i-- > 0;) pending.push_back(types[i]);
    };
    while (!pending.empty()) {
      const T* type = pending.back();
      pending.pop_back();
      switch (static_cast<T::Kind>(type->kind)) {
      case T::Kind::formallynamedtype:
        pending.push_back(as<T::formallynamedtype>(type).type);
        break;
      case T::Kind::typename_:
        addTypeName(as<T::typename_>(type).name);
        break;
      case T::Kind::typeapplication:
        pushInOrder(as<T::typeapplication>(type).parameters);
        addTypeName(as<T::typeapplication>(type).name);
        break;
      case T::Kind::arrowtype: {
        const auto& arrow = as<T::arrowtype>(type);
        eList<T> arguments;
        if (arrow.arguments && arrow.arguments->_tryGetList(arguments)) pushInOrder(arguments);
        pending.push_back(arrow.returnType);
        break;
      }
      case T::Kind::compoundtype: {
        eList<M> functors = as<T::compoundtype>(type).functors;
        for (std::uint32_t i = functors.size(); i-- > 0;)
          if (is<M::functor>(functors[i])) pending.push_back(functors[i]->info->_getType());
        break;
      }
      case T::Kind::objecttype:
        addScope(as<T::objecttype>(type).scope);
        break;
      default:
        break;
      }
    }
  }

  std::vector<scopeName> take() { return std::move(names_); }

private:
  // A qualified name predeclares its qualifier; an unqualified one the scope of an object type.
  void addTypeName(const eTypeName* name) {
    if (is<eScopeExprOpt::scope>(name->scope)) {
      addScope(eTools::_tryGetScopeFromScopeExpr(as<eScopeExprOpt::scope>(name->scope).expr));
      return;
    }
    if (!name->info->isDeclared()) return;
    const T* type = name->info->domainInfo()->_getType();
    if (is<T::objecttype>(type)) addScope(as<T::objecttype>(type).scope);
  }

  void addScope(eScope* scope) {
    if (!scope || scope == &scope_) return;
    scopeName name = scopeNameOf(*scope);
    if (seen_.insert(longScopeName(name.namespaces, name.name, name.isInterface)).second)
      names_.push_back(std::move(name));
  }

  eScope& scope_;
  std::vector<scopeName> names_;
  std::unordered_set<std::u16string> seen_;
  std::vector<const T*> pending_; // kept from member to member to spare the allocations
};

bool mentionsTypes(const M* member) {
  return is<M::predicate>(member) || is<M::constructor>(member) || is<M::functor>(member) ||
         is<M::domain>(member);
}

template <class Visit> void eachMember(eScope& scope, Visit&& visit) {
  if (eScopeSupport* support = scope._scopeSupport())
    support->_getMemberDeclaration_nd([&](const M* member) {
      visit(member);
      return true;
    });
}

void writePredicates(scopeGenerator& gen) {
  auto one = [&](ePredicateInfo* predicate) {
    writePredicate(gen, *predicate);
    gen.out.writeLn();
  };
  if (auto* interface = dynamic_cast<eInterfaceDefinitionScope*>(gen.scope._isInterfaceDefinition())) {
    interface->_getOrderedPredicate_nd([&](ePredicateInfo* predicate) {
      one(predicate);
      return true;
    });
  } else {
    eachMember(gen.scope, [&](const M* member) {
      if (ePredicateInfo* predicate = eTools::_tryGetPredicateInfo(member)) one(predicate);
    });
  }
  gen.declaredNames.clear();
}

} // namespace

std::vector<scopeName> gatherPredeclarations(eScope& scope) {
  predeclarationGatherer gatherer(scope);
  eachMember(scope, [&](const M* member) {
    if (mentionsTypes(member)) gatherer.walk(member->info->_getType());
  });
  return gatherer.take();
}

void writeScopeBody(scopeGenerator& gen) {
  writeIntegralConstants(gen.scope, gen.out);
  eachMember(gen.scope, [&](const M* member) {
    if (is<M::domain>(member))
      writeDomain(gen, static_cast<eDomainInfo*>(member->info), member->name->name.text,
                  as<M::domain>(member).parameters);
  });
  writePredicates(gen);
}

} // namespace cvx::compiler::cvx2c
