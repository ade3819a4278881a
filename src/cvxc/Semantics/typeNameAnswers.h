// The declarations that type names written without a qualifier were bound to, remembered while a
// look-up window keeps the answers of its questions. A declaration links the same few type names
// (integer, string, the scope's own domains) again and again from the same scope; once one is bound
// to a single declaration, every later name of the same text and arity in the same scope is bound
// to it at once, without building the question and searching the window's answers. Only answers
// of exactly one candidate are remembered: a look-up that finds one reports nothing (the result
// check reports only ambiguous lists, the search only a name found nowhere), so giving it again
// without the look-up leaves out no diagnostic. Everything remembered is forgotten whenever the
// window forgets its answers (a name declared, the look-ups changed) or closes. With each binding
// goes whether binding the name recorded nothing but the scope's dependency on the declaring
// scope: then binding it again in the same scope records nothing new and sets only the declaration.
// A name that only the built-in scope declares is bound to the built-in scope's declaration from
// every scope (eTree/Scope/declaredNames.h): once bound in one scope, it is bound in the next
// without a look-up, and binding it there records that scope's dependency as a look-up would.
#pragma once

#include "cvxc/Support/reusableTable.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"

#include <cstdint>

namespace cvx::compiler::scopeLinker {

class typeNameAnswers {
public:
  struct binding {
    eTree::declSubstEntry bound;
    // Binding the name recorded only the scope's dependency on the declaring scope.
    bool onlyDependencyRecorded = false;
    friend bool operator==(const binding&, const binding&) = default;
  };
  // What the name of that arity was bound to in the scope, or null.
  const binding* find(const eTree::eScope* scope, eTree::eSymbol name, std::uint32_t arity);
  // Remembers the single declaration the name was bound to (nothing while no window is open).
  void keep(const eTree::eScope* scope, eTree::eSymbol name, std::uint32_t arity, const binding& bound);
  // What a name that no scope but the built-in one declares was bound to in any scope: every scope
  // that asks for it gets the built-in scope's answer. Null once another scope declares the name.
  const binding* findInEveryScope(eTree::eSymbol name, std::uint32_t arity);
  // Remembers the built-in scope's single declaration of such a name for every scope.
  void keepForEveryScope(eTree::eSymbol name, std::uint32_t arity, const binding& bound);
  // Forgets everything (the end of a run).
  void clear();

private:
  struct typeName {
    const eTree::eScope* scope = nullptr; // null: a binding of every scope
    eTree::eSymbol name = nullptr;
    std::uint32_t arity = 0;
  };
  struct typeNameKeys {
    using view = typeName;
    static std::size_t hash(const typeName& key);
    static bool equal(const typeName& stored, const typeName& key) {
      return stored.scope == key.scope && stored.name == key.name && stored.arity == key.arity;
    }
    static void assign(typeName& stored, const typeName& key) { stored = key; }
    static typeName viewOf(const typeName& stored) { return stored; }
  };

  // Whether the window's answers are still those remembered; forgets everything when not.
  bool current();

  reusableTable<typeName, binding, typeNameKeys> bound_;
  // The window's answers the remembered bindings were taken from (0: none).
  std::uint64_t answersEpoch_ = 0;
};

} // namespace cvx::compiler::scopeLinker
