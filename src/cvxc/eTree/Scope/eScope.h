// The scope interface that the compilation unit and the information objects use: interface
// definitions, class declarations and class implementations with their names, namespaces, state
// across source files, dependencies, members and clause families. The scope layer implements it.
#pragma once

#include "cvxc/Support/compiledFileList/recyclable.h"
#include "cvxc/eTree/eTree.h"
#include "cvxc/eTree/eYield.h"

#include <cstdint>
#include <optional>
#include <string>

namespace cvx::compiler::eTree {

class eScopeSite;

// Every scope is a recyclable scope of the compiled-file list: later source files of a run take
// the scopes of the files they include over from earlier ones.
class eScope : public recyclableScope {
public:
  using recyclingState = compiler::recyclingState;

  // The request of a name look-up: the name, the arity of the use (noArity: any), what kind of
  // entity the use needs, and whether and where a failure or an ambiguity is reported.
  enum class factDBFunctorKind : std::uint8_t { usualfact = 1, factvaronly };
  enum class returnKind : std::uint8_t { returnsvoid = 1, returnsvalue, nomatterreturnkind };
  enum class parenthesesKind : std::uint8_t { noparentheses = 1, haveparentheses, nomatterparentheskind };
  enum class isObjectKind : std::uint8_t { objectkind = 1, classkind, nomatterisobject };
  struct lookUpKind {
    enum class Kind : std::uint8_t { domain = 1, factdbfunctor, constant, nodomain };
    Kind kind = Kind::nodomain;
    factDBFunctorKind fact = factDBFunctorKind::usualfact; // factdbfunctor
    returnKind returns = returnKind::nomatterreturnkind;   // nodomain
    parenthesesKind parentheses = parenthesesKind::nomatterparentheskind;
    isObjectKind object = isObjectKind::nomatterisobject;

    static lookUpKind domain() { return {Kind::domain}; }
    static lookUpKind factdbfunctor(factDBFunctorKind k) { return {Kind::factdbfunctor, k}; }
    static lookUpKind constant() { return {Kind::constant}; }
    static lookUpKind nodomain(returnKind r, parenthesesKind p, isObjectKind o) {
      return {Kind::nodomain, factDBFunctorKind::usualfact, r, p, o};
    }
    // The kind of a use that takes whatever a name denotes.
    static lookUpKind nodomainAny() {
      return nodomain(returnKind::nomatterreturnkind, parenthesesKind::nomatterparentheskind,
                      isObjectKind::nomatterisobject);
    }
  };
  struct reportError {
    enum class Kind : std::uint8_t { silent = 1, reporterror };
    Kind kind = Kind::silent;
    cursor position;          // reporterror: the source range of the use
    std::u16string_view text; // reporterror: the name as written there

    static reportError silent() { return {}; }
    static reportError reporterror(const cursor& at, std::u16string_view written) {
      return {Kind::reporterror, at, written};
    }
    bool reports() const { return kind == Kind::reporterror; }
  };
  struct lookUpIdent {
    eSymbol name = nullptr;
    std::uint32_t arity = noArity;
    lookUpKind kind;
    reportError report;
  };

  virtual cursor _getCursor() const = 0;
  virtual eSymbol name() const = 0;
  virtual eText originalName() const = 0;
  virtual std::uint32_t arity() const = 0;
  // The type parameters; empty for a scope that is not generic.
  virtual eList<eTypeVariable> parameterList() const = 0;
  // The name with namespace and, for a generic scope, its parameters.
  virtual std::u16string _message() const = 0;
  // Appends _message() to the text (the common scopes without a string of their own).
  virtual void appendMessage(std::u16string& text) const { text += _message(); }
  // The namespace path, outermost first; the root namespace is the one component "\".
  virtual eList<eNamespaceName> eNamespace() const = 0;
  virtual bool isVisible() const = 0;
  virtual void isVisible(bool visible) = 0;
  recyclingState getRecyclingState() const override = 0;
  void setRecyclingState(recyclingState state) override = 0;
  basicTypes::cursor declarationCursor() const override { return _getCursor(); }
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
  // The common implementation and the hooks of a scope of the scope layer; none for scopes made
  // elsewhere (test doubles), which the look-up then passes over.
  virtual eScopeSupport* _scopeSupport() { return nullptr; }
  virtual eScopeSite* _scopeSite() { return nullptr; }
  // Whether the other scope stands for the same object type as this one. A class declaration
  // asks the other scope the second question about itself, so that an implementation answers for
  // its declaration; otherwise both mean object identity.
  virtual bool isSameObjectType(eScope* other) { return other == this; }
  virtual bool isSameObjectType_notImplementationFriend(eScope* other) { return other == this; }
  // The kind of scope the generated program's scope descriptor states; module scope unless the
  // scope class says otherwise.
  enum class runTimeScopeKind : std::uint8_t { modulescope = 1, objectclassscope, interfacescope };
  virtual runTimeScopeKind _gen_getRunTimeScopeDescriptorKind() const {
    return runTimeScopeKind::modulescope;
  }
  // The member kind of a predicate declared without one: object member, class member in a class
  // declaration.
  virtual eMemberKind _getPredicateDefaultMemberKind() const { return eMemberKind::objectmember; }
  bool isImplement() { return _isClassImplementation() != nullptr; }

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
  // Adds a family made by a later phase (a lifted anonymous predicate); a rewrite under way does
  // not visit it.
  virtual void addClauseFamily(eClauseFamily family) = 0;
  virtual void _getClauseFamily_nd(eYield<eClauseFamily> yield) const = 0;
  virtual void _getClause_nd(eYield<const eClause*> yield) const = 0;
  virtual eFactInfo* _tryGetFactVariableByName(eSymbol name) const = 0;
  virtual const eTerm* _tryGetTypeLibraryTerm(const eTypeVariable* variable) const = 0;

protected:
  ~eClassImplementation() = default;
};

} // namespace cvx::compiler::eTree
