// Usage marks over terms and types, part by part in the fixed order of each functor.
#include "cvxc/eTree/eTools/eUsageMarks.h"

#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eMemberInfo.h"
#include "cvxc/eTree/Scope/smallVector.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"

#include <unordered_set>
#include <vector>

namespace cvx::compiler::eTree::eTools {
namespace {

// Walks terms, types and their parts depth first and sets the used state on the declarations and
// domains they name. The public functions start fresh markers, whose run or runNamed puts the
// first entry on one explicit stack and pops until it is empty; visit dispatches on the node type,
// and term and type push a node's parts on top, so one part is finished with all below it before
// its next sibling starts. The used state is set only in markDeclaration and in the type name
// case. The set of followed references lasts as long as its marker and keeps a reference inside
// its own term from looping.
class usageMarker {
public:
  // Marks what the node refers to, and everything under it.
  void run(const eNode* root) {
    // A null root adds nothing, so run(nullptr) just drains what is already on the stack; runNamed
    // relies on this.
    if (root) pending_.push_back({root, nullptr});
    while (!pending_.empty()) {
      // The entry is copied out before the pop, since visit pushes onto the same stack and may
      // overwrite or move the slot it came from.
      const item next = pending_.back();
      pending_.pop_back();
      if (next.named)
        markDeclaration(next.named);
      else
        visit(next.node);
    }
  }
  // A name information is no eNode and cannot go through run's parameter, so it is pushed here and
  // run only does the draining.
  void runNamed(const eNamedTermInfo* info) {
    if (info) pending_.push_back({nullptr, info});
    run(nullptr);
  }

private:
  // One of the two pointers is set and the other is null; the loop in run tests named first and
  // otherwise passes node to visit, which dereferences it.
  struct item {
    const eNode* node;
    const eNamedTermInfo* named;
  };

  // Parts are pushed in reverse so that they are marked in the order given.
  void later(std::initializer_list<const eNode*> nodes) {
    // For {a, b, c} this pushes c, b, a, so a is popped first. Null parts are dropped here, which
    // lets callers pass optional parts without testing them.
    for (auto it = nodes.end(); it != nodes.begin();) {
      --it;
      if (*it) pending_.push_back({*it, nullptr});
    }
  }
  template <class T> void laterList(eList<T> list) {
    // The test comes before the decrement takes effect, so an empty list ends at once although the
    // index is unsigned; three elements are pushed as 2, 1, 0. Elements go in without a null test,
    // so a list must not hold nullptr.
    for (std::uint32_t i = list.size(); i-- > 0;) pending_.push_back({list[i], nullptr});
  }
  // The name takes its turn on the stack like a node, which keeps the marking order: a selector
  // queued after an object is marked once the object's whole subtree is done.
  void laterNamed(const eNamedTermInfo* info) {
    if (info) pending_.push_back({nullptr, info});
  }

  // Pushes nothing itself: following the declaration's own type is left to setUsed. A name without
  // a member declaration, or a declaration without member information, is passed over.
  static void markDeclaration(const eNamedTermInfo* info) {
    if (const eMemberDeclaration* declaration = info->_tryGetMemberDeclaration())
      if (eMemberInfo* member = _getMemberInfo(declaration))
        member->setUsed(eMemberInfo::isUsedState::usedstate);
  }

  // The casts are valid because ntype tells the node's class. Apart from the type name case, the
  // branches only queue parts, so nesting depth costs stack entries and not C++ call frames; a
  // node type without a case marks nothing.
  void visit(const eNode* node) {
    switch (node->ntype) {
    case nodeType::eTerm:
      term(static_cast<const eTerm*>(node));
      break;
    case nodeType::eTypeExpression:
      type(static_cast<const eTypeExpression*>(node));
      break;
    case nodeType::eTypeName: {
      const auto* name = static_cast<const eTypeName*>(node);
      // The domain is marked at once while the scope is only queued, so the domain comes before
      // the type arguments in its scope. domainInfo() is asked only of a declared name.
      if (name->info && name->info->isDeclared())
        name->info->domainInfo()->setUsed(eMemberInfo::isUsedState::usedstate);
      later({name->scope});
      break;
    }
    case nodeType::eScopeExprOpt: {
      const auto* scope = static_cast<const eScopeExprOpt*>(node);
      if (is<eScopeExprOpt::scope>(scope)) laterList(as<eScopeExprOpt::scope>(scope).expr->parameters);
      break;
    }
    case nodeType::eRange:
      later({static_cast<const eRange*>(node)->lower, static_cast<const eRange*>(node)->upper});
      break;
    case nodeType::eSelector:
      laterNamed(static_cast<const eSelector*>(node)->info);
      break;
    case nodeType::eFunctor:
      laterNamed(static_cast<const eFunctor*>(node)->info);
      break;
    case nodeType::eLiteral: {
      const auto* literal = static_cast<const eLiteral*>(node);
      if (is<eLiteral::predicate>(literal))
        later({as<eLiteral::predicate>(literal).object, as<eLiteral::predicate>(literal).selector});
      break;
    }
    case nodeType::eLocation: {
      const auto* location = static_cast<const eLocation*>(node);
      if (is<eLocation::functorcomponent>(location))
        later({as<eLocation::functorcomponent>(location).parent,
               as<eLocation::functorcomponent>(location).functor});
      break;
    }
    case nodeType::eCaseMatch:
      later({static_cast<const eCaseMatch*>(node)->match, static_cast<const eCaseMatch*>(node)->branch});
      break;
    case nodeType::eMatch: {
      const auto* match = static_cast<const eMatch*>(node);
      if (is<eMatch::matchliteral>(match)) later({as<eMatch::matchliteral>(match).literal});
      if (is<eMatch::matchfunctor>(match)) later({as<eMatch::matchfunctor>(match).functor});
      break;
    }
    default:
      break;
    }
  }

  // When a case makes several calls to later or laterList, the calls stand in reverse: the group
  // pushed last is marked first. There is no default label, so a kind without a case would mark
  // nothing.
  void term(const eTerm* t) {
    using K = eTerm::Kind;
    switch (static_cast<K>(t->kind)) {
    case K::noterm:
    case K::failterm:
    case K::succeedterm:
    case K::cutterm:
    case K::erroneousvalue:
    case K::childthis:
    case K::boundnessoperation:
      break;
    case K::typeexpressionterm:
      later({as<eTerm::typeexpressionterm>(t).type});
      break;
    case K::literalmatch:
      later({as<eTerm::literalmatch>(t).matched, as<eTerm::literalmatch>(t).literal});
      break;
    case K::commoncase: {
      const auto& c = as<eTerm::commoncase>(t);
      // Pushed first and therefore marked last: with two cases the order is value, first case,
      // second case, otherwise.
      later({c.otherwise});
      laterList(c.cases);
      later({c.value});
      break;
    }
    case K::functormatch:
      later({as<eTerm::functormatch>(t).matched, as<eTerm::functormatch>(t).functor});
      break;
    case K::bind:
      later({as<eTerm::bind>(t).where, as<eTerm::bind>(t).value});
      break;
    case K::unify:
      later({as<eTerm::unify>(t).left, as<eTerm::unify>(t).right});
      break;
    case K::cutscope:
      later({as<eTerm::cutscope>(t).goal});
      break;
    case K::andterm:
      later({as<eTerm::andterm>(t).left, as<eTerm::andterm>(t).right});
      break;
    case K::orterm:
      later({as<eTerm::orterm>(t).left, as<eTerm::orterm>(t).right});
      break;
    case K::notterm:
      later({as<eTerm::notterm>(t).goal});
      break;
    case K::ifthenelseterm: {
      const auto& i = as<eTerm::ifthenelseterm>(t);
      later({i.condition, i.thenPart, i.elsePart});
      break;
    }
    case K::foreachterm:
      later({as<eTerm::foreachterm>(t).generator, as<eTerm::foreachterm>(t).body});
      break;
    case K::hasdomainterm:
      later({as<eTerm::hasdomainterm>(t).type, as<eTerm::hasdomainterm>(t).term});
      break;
    case K::trapterm: {
      const auto& trap = as<eTerm::trapterm>(t);
      later({trap.goal, trap.error, trap.handler});
      break;
    }
    case K::finallyterm:
      later({as<eTerm::finallyterm>(t).goal, as<eTerm::finallyterm>(t).always});
      break;
    case K::location:
      later({as<eTerm::location>(t).where});
      break;
    case K::namedterm:
      later({as<eTerm::namedterm>(t).scope, as<eTerm::namedterm>(t).selector});
      break;
    case K::objectselectorapplication:
      later(
          {as<eTerm::objectselectorapplication>(t).object, as<eTerm::objectselectorapplication>(t).selector});
      break;
    case K::termapplication:
      // The arguments go below the applied term, so the applied term is marked before them.
      laterList(as<eTerm::termapplication>(t).arguments);
      later({as<eTerm::termapplication>(t).applied});
      break;
    case K::box:
      later({as<eTerm::box>(t).value});
      break;
    case K::unbox:
      later({as<eTerm::unbox>(t).value});
      break;
    case K::typelib:
      laterList(as<eTerm::typelib>(t).parameterLibraries);
      later({as<eTerm::typelib>(t).name});
      break;
    case K::factoperation:
      // The fact location and the operation kind are not walked.
      later({as<eTerm::factoperation>(t).fact, as<eTerm::factoperation>(t).second});
      break;
    case K::findalloperation:
      later({as<eTerm::findalloperation>(t).collected, as<eTerm::findalloperation>(t).goal});
      break;
    case K::tobooleanoperation:
      later({as<eTerm::tobooleanoperation>(t).goal});
      break;
    case K::constant:
      later({as<eTerm::constant>(t).literal});
      break;
    case K::conversionoperation:
      later({as<eTerm::conversionoperation>(t).type, as<eTerm::conversionoperation>(t).term});
      break;
    case K::termreference: {
      const eTermReferenceInfo* info = as<eTerm::termreference>(t).info;
      // The information is recorded before its term is queued, so when the same reference turns up
      // inside that term the insert fails and the walk ends there. A later reference to it
      // elsewhere under the same root is skipped too, its term having been queued already.
      if (references_.insert(info).second) later({info->term()});
      break;
    }
    case K::anonymouspredicateterm:
      // The optional argument list is not walked.
      later({as<eTerm::anonymouspredicateterm>(t).result, as<eTerm::anonymouspredicateterm>(t).body});
      break;
    }
  }

  void type(const eTypeExpression* t) {
    using K = eTypeExpression::Kind;
    switch (static_cast<K>(t->kind)) {
    case K::notypeexpression:
    case K::typevariable:
      break;
    case K::formallynamedtype:
      later({as<eTypeExpression::formallynamedtype>(t).type});
      break;
    case K::typename_:
      later({as<eTypeExpression::typename_>(t).name});
      break;
    case K::typemetavariable:
      // The variable is replaced by the type it is bound to; a null result is dropped by later.
      later({as<eTypeExpression::typemetavariable>(t).info->_tryGetType()});
      break;
    case K::typeapplication:
      laterList(as<eTypeExpression::typeapplication>(t).parameters);
      later({as<eTypeExpression::typeapplication>(t).name});
      break;
    case K::arrowtype: {
      const auto& arrow = as<eTypeExpression::arrowtype>(t);
      // Pushed before the arguments, so the return type is marked after them.
      later({arrow.returnType});
      eList<eTypeExpression> arguments;
      // An open argument list is skipped.
      if (arrow.arguments && arrow.arguments->_tryGetList(arguments)) laterList(arguments);
      break;
    }
    case K::integraltype: {
      const auto& integral = as<eTypeExpression::integraltype>(t);
      later({integral.base, integral.range, integral.sizeInBits});
      break;
    }
    case K::floattype: {
      const auto& real = as<eTypeExpression::floattype>(t);
      later({real.base, real.range, real.digits});
      break;
    }
    case K::compoundtype: {
      const auto& compound = as<eTypeExpression::compoundtype>(t);
      // The alignment ends up below the functors and is marked last.
      later({compound.alignment});
      // Queues each functor's type and not the functor itself, so the functor's own used state is
      // not set here. The loop runs backwards to mark the types in declaration order.
      for (std::uint32_t i = compound.functors.size(); i-- > 0;)
        later({_getMemberType(compound.functors[i])});
      break;
    }
    case K::builtintype:
      later({as<eTypeExpression::builtintype>(t).attributes->baseType});
      break;
    case K::boxtype:
      later({as<eTypeExpression::boxtype>(t).type});
      break;
    case K::typelibtype:
      later({as<eTypeExpression::typelibtype>(t).type});
      break;
    case K::objecttype:
      // The scope itself is not marked.
      laterList(as<eTypeExpression::objecttype>(t).parameters);
      break;
    }
  }

  // Most marks reach a handful of nodes: room for them without an allocation.
  smallVector<item, 16> pending_;
  // Entries are never removed while the marker lives; a new marker starts with an empty set.
  std::unordered_set<const eTermReferenceInfo*> references_;
};

// Each element gets its own marker, so a term reference shared by two elements is followed once
// for each. Null elements are allowed here, since run ignores them.
template <class T> void markList(eList<T> list) {
  for (const T* node : list) usageMarker().run(node);
}

} // namespace

void markAsUsed_eTerm(const eTerm* term) {
  usageMarker().run(term);
}
void markAsUsed_eTerm_list(eList<eTerm> terms) {
  markList(terms);
}
void markAsUsed_eTypeExpression(const eTypeExpression* type) {
  usageMarker().run(type);
}
void markAsUsed_eTypeExpression_list(eList<eTypeExpression> types) {
  markList(types);
}
// Enters by the name and not by a node, so the first entry goes straight to markDeclaration; a
// null info marks nothing.
void markAsUsed_eNamedTermInfo(const eNamedTermInfo* info) {
  usageMarker().runNamed(info);
}
// The selector leads to its name information, which is queued and then marked as in
// markAsUsed_eNamedTermInfo.
void markAsUsed_eSelector(const eSelector* selector) {
  usageMarker().run(selector);
}
void markAsUsed_eLiteral(const eLiteral* literal) {
  usageMarker().run(literal);
}
void markAsUsed_eLocation(const eLocation* location) {
  usageMarker().run(location);
}
void markAsUsed_eCaseMatch(const eCaseMatch* caseMatch) {
  usageMarker().run(caseMatch);
}
void markAsUsed_eMatch(const eMatch* match) {
  usageMarker().run(match);
}
void markAsUsed_eTypeName(const eTypeName* name) {
  usageMarker().run(name);
}
void markAsUsed_eTypeNameOpt(const eTypeName* name) {
  if (name) usageMarker().run(name);
}
void markAsUsed_eScopeExprOpt(const eScopeExprOpt* scope) {
  usageMarker().run(scope);
}
void markAsUsed_eRange(const eRange* range) {
  usageMarker().run(range);
}

} // namespace cvx::compiler::eTree::eTools
