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

// Walks the member types in order and collects the scopes they mention. Types that mention
// nothing further (names, object types, and the kinds that mention nothing) are taken at once;
// the others wait on a stack, in an order that keeps the order of first mention.
class predeclarationGatherer {
public:
  predeclarationGatherer(eScope& scope, predeclarationTables& tables)
      : scope_(scope), pending_(tables.pending), walkedTypes_(tables.walkedTypes),
        mentionedScopes_(tables.mentionedScopes) {
    walkedTypes_.clear();
    mentionedScopes_.clear();
  }

  // A functor's type is walked once, as a member or inside its domain, whichever comes first: a
  // type walked whole before mentions nothing new.
  void walkFunctorType(const T* root) {
    if (walkedTypes_.insert(root)) walk(root);
  }

  void walk(const T* root) {
    pending_.clear();
    visit(root);
    while (!pending_.empty()) {
      const T* type = pending_.back();
      pending_.pop_back();
      visit(type);
    }
  }

  std::vector<scopeName> take() { return std::move(names_); }

private:
  // Takes the names the type mentions at its top and stacks the types below it that need a walk.
  // Inlined into the walk: a call per type cost more than most types' own work.
  [[gnu::always_inline]] void visit(const T* type) {
    while (is<T::formallynamedtype>(type)) type = as<T::formallynamedtype>(type).type;
    switch (static_cast<T::Kind>(type->kind)) {
    case T::Kind::typeapplication: {
      const auto& application = as<T::typeapplication>(type);
      addTypeName(application.name);
      eList<T> parameters = application.parameters;
      mentionInOrder(parameters.size(), [&](std::uint32_t i) { return parameters[i]; });
      break;
    }
    case T::Kind::arrowtype: {
      const auto& arrow = as<T::arrowtype>(type);
      eList<T> arguments;
      if (!arrow.arguments || !arrow.arguments->_tryGetList(arguments)) arguments = {};
      // The result before the arguments.
      mentionInOrder(arguments.size() + 1,
                     [&](std::uint32_t i) { return i == 0 ? arrow.returnType : arguments[i - 1]; });
      break;
    }
    case T::Kind::compoundtype: {
      eList<M> functors = as<T::compoundtype>(type).functors;
      for (std::uint32_t i = functors.size(); i-- > 0;)
        if (is<M::functor>(functors[i]) && !walkedTypes_.contains(functors[i]->info->_getType()))
          pending_.push_back(functors[i]->info->_getType());
      // Walked by the end of this walk.
      for (const M* functor : functors)
        if (is<M::functor>(functor)) walkedTypes_.insert(functor->info->_getType());
      break;
    }
    default:
      mentionAtOnce(type);
      break;
    }
  }

  // Takes the type now when it mentions nothing further; false for a type to be walked.
  bool mentionAtOnce(const T* type) {
    while (is<T::formallynamedtype>(type)) type = as<T::formallynamedtype>(type).type;
    switch (static_cast<T::Kind>(type->kind)) {
    case T::Kind::typename_:
      addTypeName(as<T::typename_>(type).name);
      return true;
    case T::Kind::objecttype:
      addScope(as<T::objecttype>(type).scope);
      return true;
    case T::Kind::typeapplication:
    case T::Kind::arrowtype:
    case T::Kind::compoundtype:
      return false;
    default:
      return true;
    }
  }

  // The types child(0) .. child(count - 1) in this order: those before the first that needs a
  // walk are taken at once, the rest wait on the stack, the first of them on top.
  template <class Child> void mentionInOrder(std::uint32_t count, Child&& child) {
    std::uint32_t first = 0;
    while (first < count && mentionAtOnce(child(first))) ++first;
    for (std::uint32_t i = count; i-- > first;) pending_.push_back(child(i));
  }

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
    if (!scope || scope == &scope_ || !mentionedScopes_.insert(scope)) return;
    // Two scopes of one name are predeclared once.
    scopeName name = scopeNameOf(*scope);
    if (seen_.insert(longScopeName(name.namespaces, name.name, name.isInterface)).second)
      names_.push_back(std::move(name));
  }

  eScope& scope_;
  std::vector<scopeName> names_;
  std::unordered_set<std::u16string> seen_;
  std::vector<const T*>& pending_;
  reusablePointerSet<const T*>& walkedTypes_;
  reusablePointerSet<const eScope*>& mentionedScopes_;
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

// Reads ahead the nodes that the walks of the member types will read, one level of the types at a
// time: the reads of one level do not depend on each other, so their cache misses overlap, where
// walking one member after another waits for each miss in turn. The header's members were last
// read long before (by the passes over the whole unit), so nearly every node misses the cache;
// the body's writers read the same nodes after the walks.
void readAhead(const std::vector<const T*>& roots, std::vector<const T*>& arguments,
               std::vector<const eTypeName*>& names) {
  const auto arrowOf = [](const T* type) -> const T::arrowtype* {
    while (is<T::formallynamedtype>(type)) type = as<T::formallynamedtype>(type).type;
    return is<T::arrowtype>(type) ? &as<T::arrowtype>(type) : nullptr;
  };
  for (const T* root : roots)
    if (const T::arrowtype* arrow = arrowOf(root)) {
      __builtin_prefetch(arrow->arguments);
      __builtin_prefetch(arrow->returnType);
      __builtin_prefetch(arrow->info);
    }
  arguments.clear();
  for (const T* root : roots)
    if (const T::arrowtype* arrow = arrowOf(root)) {
      arguments.push_back(arrow->returnType);
      eList<T> list;
      if (arrow->arguments && arrow->arguments->_tryGetList(list))
        for (const T* argument : list) {
          __builtin_prefetch(argument);
          arguments.push_back(argument);
        }
    }
  names.clear();
  for (const T* argument : arguments) {
    while (is<T::formallynamedtype>(argument)) argument = as<T::formallynamedtype>(argument).type;
    if (!is<T::typename_>(argument)) continue;
    const eTypeName* name = as<T::typename_>(argument).name;
    __builtin_prefetch(name);
    names.push_back(name);
  }
  for (const eTypeName* name : names) __builtin_prefetch(name->info);
  for (const eTypeName* name : names)
    if (name->info && name->info->isDeclared()) __builtin_prefetch(name->info->domainInfo());
}

} // namespace

std::vector<scopeName> gatherPredeclarations(eScope& scope, predeclarationTables& tables) {
  // The members and their types are read level by level too, for the same reason, with what the
  // body's writers read of them besides: the member's name, a predicate's name text and the
  // information of a predicate type.
  std::vector<const M*>& members = tables.members;
  members.clear();
  eachMember(scope, [&](const M* member) {
    __builtin_prefetch(member);
    members.push_back(member);
  });
  for (const M* member : members) {
    __builtin_prefetch(member->info);
    __builtin_prefetch(member->name);
  }
  std::vector<const T*>& roots = tables.roots;
  roots.clear();
  for (const M* member : members)
    if (mentionsTypes(member)) {
      const T* type = member->info->_getType();
      __builtin_prefetch(type);
      __builtin_prefetch(member->info->originalName().data());
      roots.push_back(type);
    }
  readAhead(roots, tables.arguments, tables.names);
  predeclarationGatherer gatherer(scope, tables);
  std::size_t next = 0;
  for (const M* member : members) {
    if (is<M::functor>(member))
      gatherer.walkFunctorType(roots[next++]);
    else if (mentionsTypes(member))
      gatherer.walk(roots[next++]);
  }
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
