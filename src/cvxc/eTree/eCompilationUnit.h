// The compilation unit: the root of the semantic tree through which phases 3 to 17 find the
// scopes of the program. One unit serves a whole run: it registers interface definitions and
// class declarations (the current file's global class declaration, the built-in class
// declaration and the predefined object interface among them), keeps class implementations aside
// until the run over implementations, records namespaces and export/externally directives, finds
// the goal, and between source files hides the finished file's scopes so that later files can
// take them over (recycling). Scope references written in the program are resolved here by name,
// namespace path and context (eCompilationUnitLookUp.cpp).
#pragma once

#include "cvxc/Support/compiledFileList/compilationUnit.h"
#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/Scope/eScopeInfo.h"
#include "cvxc/eTree/Scope/nameTable/scopeTable.h"
#include "cvxc/eTree/Scope/registeredScopes.h"

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace cvx::compiler::eTree {

using namespacePath = eList<eNamespaceName>;

class eCompilationUnit final : public compiler::CompilationUnit {
public:
  // A class named by an #externally directive, with the component named after "#from".
  struct externalScope {
    const eScopeExpr* scope;
    const eTerm* from; // null when the directive names none
  };
  // The domain that stands for an interface as a type in the global class declaration: `make`
  // creates it for (interface, global class declaration); `adopt` makes an existing one belong to a
  // new global class declaration. They are a tree service; without them interfaces get no domain.
  struct interfaceDomainHooks {
    std::function<const eMemberDeclaration*(eInterfaceDefinition*, eClassDeclaration*)> make;
    std::function<void(const eMemberDeclaration*, eClassDeclaration*)> adopt;
  };

  // The unit of a run, starting at the cursor of the first source file's syntax tree.
  explicit eCompilationUnit(const cursor& position);
  static eCompilationUnit* _new(const cursor& position);

  ~eCompilationUnit() override;
  // The unit of the run (the one made last and not yet destroyed), or null.
  static eCompilationUnit* current();

  cursor _getCursor() const { return cursor_; }
  // The hooks of the semantic tree: a domain of the interface's declaration name and object type
  // in the global class, owned by the global class that takes the interface over
  // (eCompilationUnitDomains.cpp). The compiler gives them among its tree services.
  static interfaceDomainHooks standardInterfaceDomainHooks();

  // --- Registration ------------------------------------------------------------------------------
  // Registers the interface and gives it its domain in the global class declaration (which must
  // be set: run-time error 329 otherwise).
  void addInterfaceDefinition(eInterfaceDefinition* interface);
  void addObjectInterfaceDefinition(eInterfaceDefinition* interface);
  void addClassDeclaration(eClassDeclaration* declaration);
  void addGlobalClassDeclaration(eClassDeclaration* declaration);
  void addBuiltinClassDeclaration(eClassDeclaration* declaration);
  // Kept aside in reverse order of addition until actualizeImplementationsTable.
  void addClassImplementation(eClassImplementation* implementation);
  void addNamespace(namespacePath path);
  // Warning c214 (with a "See also" at the earlier one) for a class named twice; type arguments
  // are kept for the linker to judge.
  void addExportClassesWithCheck(const eScopeExpr* scope);
  void addExternallyClassesWithCheck(externalScope scope);

  // --- Queries -----------------------------------------------------------------------------------
  void _getInterfaceDefinition_nd(eYield<eInterfaceDefinition*> yield) const;
  void _getNamedInterfaceDefinition_nd(eSymbol name, eYield<eInterfaceDefinition*> yield) const;
  void _getClassDeclaration_nd(eYield<eClassDeclaration*> yield) const;
  void _getNamedClassDeclaration_nd(eSymbol name, eYield<eClassDeclaration*> yield) const;
  eClassDeclaration* _getGlobalClassDeclaration() const;
  eClassDeclaration* _getBuiltinClassDeclaration() const;
  eClassDeclaration* _tryGetBuiltinClassDeclaration() const { return builtinclass_; }
  eInterfaceDefinition* _getObjectInterfaceDefinition() const;
  void _getClassImplementation_nd(eYield<eClassImplementation*> yield) const;
  void _getDelayedClassImplementation_nd(eYield<eClassImplementation*> yield) const;
  // The kept-aside implementations of the name, the most recent first.
  void _getNamedDelayedClassImplementation_nd(eSymbol name, eYield<eClassImplementation*> yield) const;
  // The visible interface definitions, the visible class declarations, then the implementations.
  void _getScope_nd(eYield<eScope*> yield) const;
  void _getInterfaceDefinitionNew_nd(eYield<eInterfaceDefinition*> yield) const;
  void _getClassDeclarationNew_nd(eYield<eClassDeclaration*> yield) const;
  void _getScopeNew_nd(eYield<eScope*> yield) const;
  // The scopes a pass works on: the implementations in the run over implementations, the new
  // scopes otherwise.
  void _getPassScope_nd(bool implementationsRun, eYield<eScope*> yield) const;
  void _getNamespace_nd(eYield<namespacePath> yield) const;
  // The first declared namespace that continues `prefix` with `next`: the position of that
  // component of it; nothing when none does.
  std::optional<cursor> _namespaceContinuing(const namespacePath& prefix, eSymbol next) const;
  void _getExportClasses_nd(eYield<const eScopeExpr*> yield) const;
  void _getExternallyClasses_nd(eYield<const externalScope&> yield) const;
  // The information of the goal predicate "_RAVAVE_Goal" of the global class declaration; null
  // when there is none (or more than one, or no predicate). Once found it is kept.
  eMemberInfo* _tryGetGoalInfo();
  // The first kept-aside, else the first running, implementation homonymous with the scope.
  eClassImplementation* _isClassImplementation_maybeDelayed(eScope* scope) const;

  // --- Clause families ---------------------------------------------------------------------------
  void rewriteClauseFamily(eClassImplementation::clauseFamilyRewrite rewrite, void* context);
  void getClauseFamily_nd(eYield<eClassImplementation*, eClauseFamily> yield) const;
  void getClause_nd(eYield<eClassImplementation*, const eClause*> yield) const;

  // --- One implementation at a time ------------------------------------------------------------
  // The file's class implementations, however many the phases see now.
  std::size_t implementationCount() const;
  // The phases see only the file's implementation `index` (of implementationCount) until widened.
  void narrowImplementationsTo(std::size_t index);
  // The phases see every implementation of the file again.
  void widenImplementations();
  // The file's implementation `index` (of implementationCount).
  eClassImplementation* implementationAt(std::size_t index) const;

  // --- Life cycle --------------------------------------------------------------------------------
  void actualizeImplementationsTable() override;
  void finish_compile1Source() override;
  void refreshRecycledScope(eScope* scope);
  // c218 at the reference for each dependency of a taken-over scope that is not present.
  void ensureSetOfProcessedScopeDeclarationIsFull();
  bool visibleErroneousScopesArePresent() override;

  // --- Scope look-up by written name (contexts: the namespaces a reference may be read in;
  // current: the namespace it is written in) -------------------------------------------------------
  eScope* _lookUpScope(const eScopeExpr* reference, const std::vector<namespacePath>& contexts,
                       namespacePath current);
  eScope* _lookUpScope_silent(const eScopeExpr* reference, const std::vector<namespacePath>& contexts,
                              namespacePath current);
  eInterfaceDefinition* _lookUpInterface(const eScopeExpr* reference,
                                         const std::vector<namespacePath>& contexts, namespacePath current);
  eInterfaceDefinition* _lookUpInterface_silent(const eScopeExpr* reference,
                                                const std::vector<namespacePath>& contexts,
                                                namespacePath current);
  eClassDeclaration* _lookUpClass(const eScopeExpr* reference, const std::vector<namespacePath>& contexts,
                                  namespacePath current);
  eClassDeclaration* _lookUpClass_silent(const eScopeExpr* reference,
                                         const std::vector<namespacePath>& contexts, namespacePath current);
  eScope* _lookUpClassOrInterface(const eScopeExpr* reference, const std::vector<namespacePath>& contexts,
                                  namespacePath current);
  eScope* _lookUpClassOrInterface_silent(const eScopeExpr* reference,
                                         const std::vector<namespacePath>& contexts, namespacePath current);
  bool existsClassOrInterface(const eScopeExpr* reference, const std::vector<namespacePath>& contexts) const;

  // --- The compiled-file list's view -------------------------------------------------------------
  std::vector<recyclableScope*> _getInterfaceDefinitionNew_nd() override;
  std::vector<recyclableScope*> _getClassDeclarationNew_nd() override;
  void refreshRecycledScope(recyclableScope* scope) override;

  // The scopes in order of registration with their state, members and dependencies
  // (eCompilationUnitDump.cpp).
  std::u16string _dump() const;

  static constexpr std::u16string_view classNameText = u"eTree/eCompilationUnit";

private:
  enum class candidateKind { classes, interfaces, both };
  std::vector<eScope*> candidates(const eScopeExpr* reference, const std::vector<namespacePath>& contexts,
                                  candidateKind kind) const;
  eScope* choose(const eScopeExpr* reference, const std::vector<namespacePath>& contexts,
                 const namespacePath& current, const std::vector<eScope*>& found);
  void reportNotFound(const eScopeExpr* reference, std::u16string_view kindWord);
  void removeClassDeclaration(eClassDeclaration* declaration);
  void removeInterfaceDefinition(eInterfaceDefinition* interface);
  struct fileDeclarations {
    std::vector<eInterfaceDefinition*> interfaces;
    std::vector<eClassDeclaration*> classes;
  };
  fileDeclarations declarationsOfTheFile() const;
  void removeDeclarations(const fileDeclarations& own);
  void giveInterfaceDomain(eInterfaceDefinition* interface, eClassDeclaration* global);

  cursor cursor_;
  scopeTable<eScope*> scopes_; // every interface definition and class declaration, by name
  registeredScopes<eInterfaceDefinition> interface_db_;
  registeredScopes<eClassDeclaration> class_db_;
  eClassDeclaration* globalclass_ = nullptr;
  eClassDeclaration* builtinclass_ = nullptr;
  eInterfaceDefinition* objectinterface_ = nullptr;
  std::vector<namespacePath> namespace_db_;
  // Every leading part of every declared namespace (the namespace and its length), by a hash of
  // the symbols of its components, in the order of declaration; and the declared namespaces by the
  // texts of their components.
  struct namespacePart {
    namespacePath path;
    std::uint32_t length;
  };
  std::unordered_map<std::size_t, std::vector<namespacePart>> namespaceparts_;
  std::unordered_set<std::u16string> namespacekeys_;
  std::vector<const eScopeExpr*> exportclasses_db_;
  std::vector<externalScope> externallyclasses_db_;
  // The entries of the two lists by name and namespace path.
  std::unordered_map<std::u16string, const eScopeExpr*> exportclassesbykey_, externallyclassesbykey_;
  std::unordered_map<eSymbol, std::vector<eClassDeclaration*>> classbyname_;
  std::unordered_map<eSymbol, std::vector<eInterfaceDefinition*>> interfacebyname_;
  std::vector<eClassImplementation*> implementation_db_;     // the ones the phases see
  std::vector<eClassImplementation*> narrowedFrom_;          // every one while narrowed, else empty
  std::vector<eClassImplementation*> delayedimplementation_; // in order of addition
  std::unordered_map<eSymbol, std::vector<eClassImplementation*>> delayedbyname_;
  eMemberInfo* goalpredicateinfo_ = nullptr;
};

// Namespace paths: equal when their components have the same symbols in order; the root
// namespace is the one component "\".
bool isEqualNamespacePath(const namespacePath& a, const namespacePath& b);
bool isRootNamespacePath(const namespacePath& path);
// The text of a path as a prefix: each written name followed by "\", the root contributing nothing.
std::u16string namespacePrefixText(const namespacePath& path);
// The reference with its namespace prefix and, when it has type arguments, their count as the
// arity ("a\list/1").
std::u16string scopeExprNameArityText(const eScopeExpr* reference);

} // namespace cvx::compiler::eTree
