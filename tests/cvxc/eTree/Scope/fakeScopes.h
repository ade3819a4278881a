// Scopes for the compilation unit's tests: interface definitions, class declarations and class
// implementations that hold a name, a namespace path, visibility, recycling state, dependencies
// and what a test sets up, and record what the unit does to them.
#pragma once

#include "../eTreeTestSupport.h"
#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/Scope/eScopeInfo.h"
#include "cvxc/eTree/eTree.h"

#include <string>
#include <vector>

namespace cvx::compiler::eTree::testing {

// A namespace path of written names; "\" is the root.
inline eList<eNamespaceName> pathOf(std::initializer_list<std::u16string_view> names) {
  // The nodes are gathered in a vector first because mkList is given a span of pointers. The
  // written order is kept, so the outermost name comes first, and each node gets a default cursor,
  // which means a path built here carries no position of its own.
  std::vector<const eNamespaceName*> items;
  for (auto name : names) items.push_back(mk_eNamespaceName(cursor{}, mkName(name)));
  return mkList<eNamespaceName>(std::span<const eNamespaceName* const>(items));
}

// The reference has no type arguments and no scope set. Only the line can vary, the column being
// 1, so a test that needs to tell several references apart by position passes different lines.
inline const eScopeExpr* referenceTo(std::u16string_view name, eList<eNamespaceName> path = {},
                                     std::uint32_t line = 1) {
  return mk_eScopeExpr(eScopeInfo::_new(at(line, 1)), path, mkName(name), {});
}

// One body of overrides serves three base interfaces. The answers come from the constructor
// arguments, from constants, or from public fields that a test reads and writes directly; the
// derived fakes override only what tells their kind apart.
template <class Base> class fakeScope : public Base {
public:
  fakeScope(std::u16string_view name, eList<eNamespaceName> path, cursor position)
      : name_(mkName(name)), path_(path), cursor_(position) {}

  cursor _getCursor() const override { return cursor_; }
  eSymbol name() const override { return name_.symbol; }
  eText originalName() const override { return name_.text; }
  // Must agree with the empty parameterList below: a fake is not generic, whichever base it has.
  std::uint32_t arity() const override { return 0; }
  eList<eTypeVariable> parameterList() const override { return {}; }
  std::u16string _message() const override { return std::u16string(name_.text); }
  eList<eNamespaceName> eNamespace() const override { return path_; }
  // The comma operator counts the question first and then returns the flag. The counter is mutable
  // because this overload is const; the setter overload below leaves it alone, so hiding a scope
  // does not look like a visit.
  bool isVisible() const override { return ++visibilityAsked, visible; }
  void isVisible(bool v) override { visible = v; }
  eScope::recyclingState getRecyclingState() const override { return state; }
  // Stores whatever state is given, without checking the transition, so a test can start a scope
  // in any state.
  void setRecyclingState(eScope::recyclingState s) override { state = s; }
  bool isClass() const override { return false; }
  bool isInterface() const override { return false; }
  eInterfaceDefinition* _isInterfaceDefinition() override { return nullptr; }
  eClassDeclaration* _isClassDeclaration() override { return nullptr; }
  eClassImplementation* _isClassImplementation() override { return nullptr; }
  // Yields the pairs in the order the test added them and stops at the first false, leaving the
  // rest unvisited. The callback must not add to dependencies, since growing the vector would
  // invalidate this loop.
  void getDependencyFromScope_nd(eYield<eScope*, const cursor&> yield) const override {
    for (const auto& [scope, position] : dependencies) {
      if (!yield(scope, position)) return;
    }
  }
  // Hiding the scope alone would not show a second call, so the calls are counted too: finished ==
  // 2 means the scope was finished twice.
  void finish_compile1Source() override {
    visible = false;
    ++finished;
  }
  void addDomain(const eMemberDeclaration* domain) override { domains.push_back(domain); }
  // Compares the name's symbol only and ignores the rest of the identifier, such as an arity. All
  // matches are returned in the order they were added, and an unknown name gives an empty list.
  eList<eMemberDeclaration> _lookUp_inScopeOnly(const eScope::lookUpIdent& ident) override {
    std::vector<const eMemberDeclaration*> found;
    for (const eMemberDeclaration* m : members) {
      if (m->name->name.symbol == ident.name) found.push_back(m);
    }
    return mkList<eMemberDeclaration>(std::span<const eMemberDeclaration* const>(found));
  }
  bool _membersAreLocal() const override { return false; }
  eClassImplementation* _mustGetClassImplementation() override { return nullptr; }
  // No check is made here: a member added twice is stored twice and is then found twice by
  // _lookUp_inScopeOnly.
  void addMember_withCheck(const eMemberDeclaration* member) override { members.push_back(member); }
  typeSubstitution* _getTypeSubstitution(eList<eTypeExpression>) override { return nullptr; }
  bool isMonitor() const override { return false; }
  bool isEmbeddedScopeOrPredefinedObjectInterface() const override { return embedded; }

  bool visible = true;
  eScope::recyclingState state = eScope::recyclingState::rs_noprocessed;
  bool embedded = false;
  int finished = 0;
  mutable int visibilityAsked = 0; // how often a walk looked at the scope
  // The scopes are plain pointers that the fake does not delete, so they must outlive any walk
  // over them.
  std::vector<std::pair<eScope*, cursor>> dependencies;
  std::vector<const eMemberDeclaration*> domains;
  std::vector<const eMemberDeclaration*> members;

private:
  eName name_;
  eList<eNamespaceName> path_;
  cursor cursor_;
};

// The yes-or-no question and the cast are overridden together, so that code using either one
// reaches the same conclusion.
class fakeInterface final : public fakeScope<eInterfaceDefinition> {
public:
  using fakeScope::fakeScope;
  bool isInterface() const override { return true; }
  eInterfaceDefinition* _isInterfaceDefinition() override { return this; }
  void setInterfaceDomain(const eMemberDeclaration* domain) override { interfaceDomain = domain; }
  // Null until a domain has been set. A second set replaces the first, unlike addDomain, which
  // collects.
  const eMemberDeclaration* _tryGetInterfaceDomain() const override { return interfaceDomain; }
  const eMemberDeclaration* interfaceDomain = nullptr;
};

class fakeClass final : public fakeScope<eClassDeclaration> {
public:
  using fakeScope::fakeScope;
  bool isClass() const override { return true; }
  eClassDeclaration* _isClassDeclaration() override { return this; }
};

// Recognised only through the cast: isClass and isInterface keep the false they inherit.
class fakeImplementation final : public fakeScope<eClassImplementation> {
public:
  using fakeScope::fakeScope;
  eClassImplementation* _isClassImplementation() override { return this; }
  // The callback is not run and its context is not touched; only the number of requests is
  // recorded.
  void rewriteClauseFamily(clauseFamilyRewrite, void*) override { ++rewrites; }
  void addClauseFamily(eClauseFamily) override {}
  // Yields nothing, so a walk over clause families or clauses finds this implementation empty,
  // even after addClauseFamily.
  void _getClauseFamily_nd(eYield<eClauseFamily>) const override {}
  void _getClause_nd(eYield<const eClause*>) const override {}
  eFactInfo* _tryGetFactVariableByName(eSymbol) const override { return nullptr; }
  const eTerm* _tryGetTypeLibraryTerm(const eTypeVariable*) const override { return nullptr; }
  int rewrites = 0;
};

} // namespace cvx::compiler::eTree::testing
