// The decorated C++-style name of a predicate: "?", the function prefix, the predicate's name,
// its scope and namespaces, then codes for the kind of member, the calling convention, the return
// type and every argument type. The codes follow the 32-bit C++ scheme that the kernel's and the
// run time's exports use, with this language's own rules for namespace order, back-references
// of names (a later whole name fragment equal to an earlier one, never a piece of a longer name)
// and of parameters, and for its own types; every unit computes the same name for the same
// declaration. Each computation has its own state (names stored with their indices, parameter
// codes, the first text position).
#pragma once

#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/eTree.h"

#include <optional>
#include <string>

namespace cvx::compiler::eTree::externalName {

// How a scope is named in decorated names.
struct scopeNaming {
  eText name;                   // as written
  eList<eNamespaceName> path;   // outermost first
  std::uint32_t parameterCount; // type parameters
  bool isInterface;
  bool isClass = false; // a class declaration
};

// What the mangler asks of the program beyond the type expressions themselves; the member and
// type information answer it.
class manglingQueries {
public:
  // The scope's names; by default what the scope itself answers.
  virtual scopeNaming namingOf(eScope* scope) const {
    return {scope->originalName(), scope->eNamespace(), scope->arity(), scope->isInterface(),
            scope->isClass()};
  }
  // The type with synonyms and formal names removed, keeping a box where boxing is needed.
  virtual const eTypeExpression* effectiveType(const eTypeExpression* type) const = 0;
  // The calling convention of an arrow type's information, and its argument types.
  virtual eCallingConvention callingConvention(const eTypeExpression::arrowtype& arrow) const = 0;
  virtual eList<eTypeExpression> argumentTypes(const eTypeExpression::arrowtype& arrow) const = 0;
  // Whether the base domain of the named type is a compound (structure) domain.
  virtual bool hasCompoundBaseDomain(const eTypeName& name) const = 0;
  // The scope that declares the domain the name refers to; null when it is not known.
  virtual eScope* declaringScope(const eTypeName& name) const = 0;
  // Texts for internal errors.
  virtual std::u16string typeText(const eTypeExpression* type) const = 0;

protected:
  ~manglingQueries() = default;
};

// The predicate whose name is made.
struct predicateToMangle {
  eText name;                            // as written
  bool isFunctionToPredicate = false;    // a function compiled in predicate form (on it or its original)
  eScope* scope = nullptr;               // the owning scope
  const eTypeExpression* normalizedType; // null when it has none
};

// The decorated name, or none when the C++-style form cannot be made (no normalised type, no arrow
// type, an anyflow pattern, a list element of another kind, a compound flow on a user domain, or
// input too deep for it); the fallback name is used then. A compound flow on a string and a type
// the scheme does not know are internal errors (they do not return).
std::optional<std::u16string> _tryGetCPPMangling(const predicateToMangle& predicate,
                                                 const manglingQueries& queries);

} // namespace cvx::compiler::eTree::externalName
