#include "cvxc/cvx2c/scopeBody.h"

#include "cvxc/cvx2c/domainWriters.h"
#include "cvxc/cvx2c/headerNames.h"
#include "cvxc/cvx2c/integralConstants.h"
#include "cvxc/cvx2c/predicateDeclarations.h"
#include "cvxc/cvx2c/scopeNameOf.h"
#include "cvxc/cvx2c/typeTexts.h"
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
  void walkFunctorType(const memberType& root) {
    if (walkedTypes_.insert(root.type)) walk(root);
  }

  // Walks a member's type; a predicate type's arguments are those the read-ahead found.
  void walk(const memberType& root) {
    pending_.clear();
    if (root.arrow)
      visitArrow(*root.arrow, root.arguments);
    else
      visit(root.type);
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
    case T::Kind::arrowtype:
      visitArrow(as<T::arrowtype>(type), argumentTypes(as<T::arrowtype>(type)));
      break;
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

  // The result before the arguments.
  [[gnu::always_inline]] void visitArrow(const T::arrowtype& arrow, eList<T> arguments) {
    mentionInOrder(arguments.size() + 1,
                   [&](std::uint32_t i) { return i == 0 ? arrow.returnType : arguments[i - 1]; });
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

// The predicate type under a type's formal names, or null.
const T::arrowtype* arrowOf(const T* type) {
  while (is<T::formallynamedtype>(type)) type = as<T::formallynamedtype>(type).type;
  return is<T::arrowtype>(type) ? &as<T::arrowtype>(type) : nullptr;
}

// Calls `visit` with the domain name of the result and of each argument of every predicate type
// read ahead, bare or under formal names.
template <class Visit> void eachArrowTypeName(reusableList<memberType>& types, Visit&& visit) {
  const auto nameOf = [](const T* type) -> const eTypeName* {
    while (is<T::formallynamedtype>(type)) type = as<T::formallynamedtype>(type).type;
    return is<T::typename_>(type) ? as<T::typename_>(type).name : nullptr;
  };
  for (const memberType& root : types) {
    if (!root.arrow) continue;
    if (const eTypeName* name = nameOf(root.arrow->returnType)) visit(name);
    for (const T* argument : root.arguments)
      if (const eTypeName* name = nameOf(argument)) visit(name);
  }
}

// Reads ahead the nodes that the walks of the member types will read, one level of the types at a
// time: the reads of one level do not depend on each other, so their cache misses overlap, where
// walking one member after another waits for each miss in turn. The header's members were last
// read long before (by the passes over the whole unit), so nearly every node misses the cache;
// the body's writers read the same nodes after the walks. Besides the types, what the writers read
// of the members: the member's name, a predicate's name text, a domain's base type, and the
// information and the flows of a predicate type.
void readAhead(eScope& scope, predeclarationTables& tables) {
  reusableList<const M*>& members = tables.members;
  reusableList<memberType>& types = tables.memberTypes;
  members.clear();
  types.clear();
  eachMember(scope, [&](const M* member) {
    __builtin_prefetch(member);
    members.push(member);
  });
  for (const M* member : members) {
    __builtin_prefetch(member->info);
    __builtin_prefetch(member->name);
    if (mentionsTypes(member)) types.push({member, nullptr, nullptr, {}});
  }
  for (memberType& root : types) {
    root.type = root.member->info->_getType();
    __builtin_prefetch(root.type);
    __builtin_prefetch(root.member->info->originalName().data());
    // The domain writer starts from a domain's base type.
    if (is<M::domain>(root.member))
      __builtin_prefetch(static_cast<const eDomainInfo*>(root.member->info)->_tryGetBaseType());
  }
  for (memberType& root : types)
    if ((root.arrow = arrowOf(root.type))) {
      __builtin_prefetch(root.arrow->arguments);
      __builtin_prefetch(root.arrow->returnType);
      __builtin_prefetch(root.arrow->info);
      __builtin_prefetch(root.arrow->flowPattern);
    }
  // The argument lists are kept for the walks; the flows are read by the predicate writer.
  for (memberType& root : types)
    if (root.arrow) {
      root.arguments = argumentTypes(*root.arrow);
      for (const T* argument : root.arguments) __builtin_prefetch(argument);
      __builtin_prefetch(flowsOf(root.arrow->flowPattern).items);
    }
  eachArrowTypeName(types, [](const eTypeName* name) { __builtin_prefetch(name); });
  for (const memberType& root : types)
    if (root.arrow)
      for (const eFlow* flow : flowsOf(root.arrow->flowPattern)) __builtin_prefetch(flow);
  eachArrowTypeName(types, [](const eTypeName* name) { __builtin_prefetch(name->info); });
  eachArrowTypeName(types, [](const eTypeName* name) {
    if (name->info && name->info->isDeclared()) __builtin_prefetch(name->info->domainInfo());
  });
}

} // namespace

std::vector<scopeName> gatherPredeclarations(eScope& scope, predeclarationTables& tables) {
  readAhead(scope, tables);
  predeclarationGatherer gatherer(scope, tables);
  for (const memberType& root : tables.memberTypes) {
    if (is<M::functor>(root.member))
      gatherer.walkFunctorType(root);
    else
      gatherer.walk(root);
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
