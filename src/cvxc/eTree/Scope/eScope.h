// The scope interface that the compilation unit and the information objects use: interface
// definitions, class declarations and class implementations with their names, namespaces, state
// across source files, dependencies, members and clause families. The scope layer implements it.
#pragma once

#include "cvxc/eTree/eTree.h"
#include "cvxc/eTree/eYield.h"

#include <cstdint>
#include <optional>
#include <string>

namespace cvx::compiler::eTree {

class eInterfaceDefinition;
class eClassDeclaration;
class eClassImplementation;

class eScope {
public:
  enum class recyclingState : std::uint8_t {
    rs_noprocessed = 1,
    rs_processedok,
    rs_processedmaybewitherrors
  };

  // What a look-up searches for.
  enum class lookUpKind : std::uint8_t { nodomain = 1, domainonly, anykind };
  enum class returnKind : std::uint8_t { nomatterreturnkind = 1, predicatereturn, functionreturn };
  enum class parenthesKind : std::uint8_t { nomatterparentheskind = 1, withparenthes, withoutparenthes };
  enum class objectKind : std::uint8_t { nomatterisobject = 1, isobject, isnotobject };
  enum class reportError : std::uint8_t { silent = 1, report };
  struct lookUpIdent {
    eSymbol name = nullptr;
    std::uint32_t arity = noArity;
    lookUpKind kind = lookUpKind::nodomain;
    returnKind returns = returnKind::nomatterreturnkind;
    parenthesKind parentheses = parenthesKind::nomatterparentheskind;
    objectKind object = objectKind::nomatterisobject;
    reportError report = reportError::silent;
  };

  virtual cursor _getCursor() const = 0;
  virtual eSymbol name() const = 0;
  virtual eText originalName() const = 0;
  virtual std::uint32_t arity() const = 0;
  // The type parameters; empty for a scope that is not generic.
  virtual eList<eTypeVariable> parameterList() const = 0;
  // The name with namespace and, for a generic scope, its parameters.
  virtual std::u16string _message() const = 0;
  // The namespace path, outermost first; the root namespace is the one component "\".
  virtual eList<eNamespaceName> eNamespace() const = 0;
  virtual bool isVisible() const = 0;
  virtual void isVisible(bool visible) = 0;
  virtual recyclingState getRecyclingState() const = 0;
  virtual void setRecyclingState(recyclingState state) = 0;
  virtual bool isClass() const = 0;
  virtual bool isInterface() const = 0;
  virtual eInterfaceDefinition* _isInterfaceDefinition() = 0;
  virtual eClassDeclaration* _isClassDeclaration() = 0;
  virtual eClassImplementation* _isClassImplementation() = 0;
  // The scopes this one depends on, with the cursor of each reference, in the order recorded.
  virtual void getDependencyFromScope_nd(eYield<eScope*, const cursor&> yield) const = 0;
  // Hides the scope, forgets its object-file symbol and lets each member close its per-file
  // state.
  virtual void finish_compile1Source() = 0;
  virtual void addDomain(const eMemberDeclaration* domain) = 0;
  // The matching member declarations of the scope itself.
  virtual eList<eMemberDeclaration> _lookUp_inScopeOnly(const lookUpIdent& ident) = 0;
  virtual bool _membersAreLocal() const = 0;
  virtual eClassImplementation* _mustGetClassImplementation() = 0;
  virtual void addMember_withCheck(const eMemberDeclaration* member) = 0;
  // The substitution of the scope's type parameters by the written type arguments.
  virtual typeSubstitution* _getTypeSubstitution(eList<eTypeExpression> arguments) = 0;
  // The scope-support getter: a monitor class.
  virtual bool isMonitor() const = 0;

protected:
  ~eScope() = default; // scopes live in their region
};

class eInterfaceDefinition : public eScope {
public:
  virtual void setInterfaceDomain(const eMemberDeclaration* domain) = 0;
  virtual const eMemberDeclaration* _tryGetInterfaceDomain() const = 0;

protected:
  ~eInterfaceDefinition() = default;
};

class eClassDeclaration : public eScope {
protected:
  ~eClassDeclaration() = default;
};

class eClassImplementation : public eScope {
public:
  // Replaces each clause family by what the function makes of it.
  using clauseFamilyRewrite = eClauseFamily (*)(void* context, eClauseFamily family);
  virtual void rewriteClauseFamily(clauseFamilyRewrite rewrite, void* context) = 0;
  virtual void _getClauseFamily_nd(eYield<eClauseFamily> yield) const = 0;
  virtual void _getClause_nd(eYield<const eClause*> yield) const = 0;
  virtual eFactInfo* _tryGetFactVariableByName(eSymbol name) const = 0;
  virtual const eTerm* _tryGetTypeLibraryTerm(const eTypeVariable* variable) const = 0;

protected:
  ~eClassImplementation() = default;
};

} // namespace cvx::compiler::eTree
