// Type substitutions: the mapping of a generic scope's type parameters to the types that
// instantiate them. Applying one to a type replaces the parameters (_substitute); instantiating
// a type for one use also gives each local type variable a fresh type meta-variable (_instance).
// A substitution never changes once made and is shared freely; null() is the shared empty one.
#pragma once

#include "cvxc/eTree/eInfoObject.h"
#include "cvxc/eTree/eTree.h"
#include "cvxc/eTree/eYield.h"

#include <cstdint>
#include <vector>

namespace cvx::compiler {

class typeSubstitution : public eTree::eInfoObject {
public:
  // Each parameter written with "@" mapped to the boxed form of the actual type at its position;
  // other parameters skip their position. Lists of different length: internal error "Wrong
  // number of actual parameters" at the cursor (does not return).
  static typeSubstitution* _new(const eTree::cursor& position, eTree::eList<eTree::eTypeVariable> parameters,
                                eTree::eList<eTree::eTypeExpression> actualTypes);
  // As _new, with every actual type first substituted by `other`.
  static typeSubstitution* _new_compose(const eTree::cursor& position,
                                        eTree::eList<eTree::eTypeVariable> parameters,
                                        eTree::eList<eTree::eTypeExpression> actualTypes,
                                        const typeSubstitution& other);
  // The entries of s1, each value substituted by s2.
  static typeSubstitution* _new_composeSubst(const typeSubstitution& s1, const typeSubstitution& s2);
  // The shared empty substitution.
  static typeSubstitution* null();
  // null()'s instance of the type, with the fresh meta-variables.
  static const eTree::eTypeExpression*
  _getInstanceAndVariableTypes(const eTree::eTypeExpression* type,
                               std::vector<const eTree::eTypeExpression*>& variables);

  virtual const eTree::eTypeExpression* _substitute(const eTree::eTypeExpression* type);
  eTree::eList<eTree::eTypeExpression> _substitute_list(eTree::eList<eTree::eTypeExpression> types);
  // The instance of the type; `variables` receives the fresh meta-variables in order of making.
  const eTree::eTypeExpression* _instance(const eTree::eTypeExpression* type,
                                          std::vector<const eTree::eTypeExpression*>& variables);
  // The entries in ascending order of their names' texts.
  void _getAll_nd(eTree::eYield<eTree::eSymbol, const eTree::eTypeExpression*> yield) const;
  bool empty() const { return count_ == 0; }

  CVX_INFO_CLASS(typeSubstitution)

  struct entry {
    eTree::eSymbol name;
    const eTree::eTypeExpression* type;
  };

  // The type stored under the name, or nullptr.
  const eTree::eTypeExpression* lookUp(eTree::eSymbol name) const;

private:
  friend class eTree::eRegion;
  typeSubstitution() = default;
  void store(eTree::eSymbol name, const eTree::eTypeExpression* type);

  entry* entries_ = nullptr; // ordered by name text, in the region of the substitution
  std::uint32_t count_ = 0;
  std::uint32_t capacity_ = 0;
};

} // namespace cvx::compiler
