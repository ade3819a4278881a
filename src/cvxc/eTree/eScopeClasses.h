// The three scope classes. An interface definition adds its predicates-from and properties-from
// sections, the domain that stands for it as a type and the ordered list of its predicates (the
// order of its virtual-table entries). A class declaration adds its construction interface, its
// export flag and the object-file symbols of its object class. A class implementation adds the
// link to its declaration, inherited classes, resolutions, delegations and clause families. Each
// answers the look-up through its own hooks. Interface definitions and class declarations live in
// the run region, class implementations in the file region.
#pragma once

#include "cvxc/eTree/Scope/eScope/eScopeBase.h"

#include <optional>

namespace cvx::compiler::eTree {

class indexedMethodStore;

class eInterfaceDefinitionScope final : public eScopeBase<eInterfaceDefinition> {
public:
  eInterfaceDefinitionScope(const eScopeExpr* scope, const cursor& endCursor, bool monitor);
  static eInterfaceDefinitionScope* _new(const eScopeExpr* scope, const cursor& endCursor);
  static eInterfaceDefinitionScope* _new_monitor(const eScopeExpr* scope, const cursor& endCursor);

  bool isInterface() const override { return true; }
  eInterfaceDefinition* _isInterfaceDefinition() override { return this; }
  std::u16string kindString() const override { return u"interface"; }
  std::u16string _gen_getExternalName() override { return u"interface$" + _message(); }
  std::optional<eMemberKind> _tryGetMonitorKind() const;
  void finish_compile1Source() override;

  void setInterfaceDomain(const eMemberDeclaration* domain) override;
  const eMemberDeclaration* _tryGetInterfaceDomain() const override;
  void addPredicatesOrPropertiesFrom(const ePredicatesOrPropertiesFrom* section);
  void deletePredicatesOrPropertiesFrom(const ePredicatesOrPropertiesFrom* section);
  void _getPredicatesOrPropertiesFrom_nd(eYield<const ePredicatesOrPropertiesFrom*> yield) const;
  void _getOrderedPredicate_nd(eYield<ePredicateInfo*> yield) const;
  std::size_t orderedPredicateCount() const { return orderedpredicate_.size(); }
  // The virtual-table indexes, made once on first need.
  void makeIndexesAll();
  indexedMethodStore* _tryGetIndexedMethodStore() const { return indexedMethodStore_; }
  void setIndexedMethodStore(indexedMethodStore* store) { indexedMethodStore_ = store; }
  void recursionFlag(std::uint32_t value) { recursionFlag_ = value; }
  std::uint32_t recursionFlag() const { return recursionFlag_; }

  declSubstList _lookUpDS_internal(typeSubstitution* t, const lookUpIdent& i) override;
  void registerPredicateOrPropertryFromInterface(const eMemberDeclaration* member) override;
  bool _lookUpDS_inscope_and_supports_nd(typeSubstitution* t, const lookUpIdent& i,
                                         eYield<const declSubstEntry&> yield) override;
  declSubstList _lookUpDS_qualified_internal(typeSubstitution* t, const lookUpIdent& i) override;

  static constexpr std::u16string_view classNameText = u"eTree/eInterfaceDefinition";
  std::u16string_view className() const override { return classNameText; }

private:
  std::uint32_t recursionFlag_ = 0;
  indexedMethodStore* indexedMethodStore_ = nullptr;
  std::pmr::vector<const ePredicatesOrPropertiesFrom*> predicatesorpropertiesfrom_;
  const eMemberDeclaration* interfacedomain_ = nullptr;
  std::pmr::vector<ePredicateInfo*> orderedpredicate_;
};

class eClassDeclarationScope final : public eScopeBase<eClassDeclaration> {
public:
  enum class exportImport : std::uint8_t { exportedclass = 1, importedclass, none };

  eClassDeclarationScope(const eScopeExpr* scope, const eScopeExprOpt* constructionInterface,
                         const cursor& endCursor, bool monitor);
  static eClassDeclarationScope* _new(const eScopeExpr* scope, const eScopeExprOpt* constructionInterface,
                                      const cursor& endCursor);
  static eClassDeclarationScope*
  _new_monitor(const eScopeExpr* scope, const eScopeExprOpt* constructionInterface, const cursor& endCursor);

  bool isClass() const override { return true; }
  eClassDeclaration* _isClassDeclaration() override { return this; }
  std::u16string kindString() const override { return u"class"; }
  std::u16string _gen_getExternalName() override { return u"class$" + _message(); }
  bool is_objectProvider() const { return constructionExpr() != nullptr; }
  std::optional<eMemberKind> _tryGetMonitorKind() const;
  void finish_compile1Source() override;

  // The construction interface as written, or null for a module class.
  const eScopeExpr* constructionExpr() const;
  // The construction interface's definition once resolved, else null.
  eInterfaceDefinition* _tryGetConstructionInterfaceDefinition() const;
  const eTypeExpression* _tryGetFormalConstructionType() const;
  void exportImportFlag(exportImport flag) { exportImportFlag_ = flag; }
  exportImport exportImportFlag() const { return exportImportFlag_; }
  // Whether the class makes objects of the interface or of one it supports.
  bool isSupportedInterface(eScope* interface);
  // The object-file symbols of the object class, made once per source file.
  cgen::TReferedEntity* _gen_GetMainVTableReferedEntity();
  cgen::TReferedEntity* _gen_GetInitObjectPredicateReferedEntity();
  cgen::TReferedEntity* _gen_GetInternalFinalizerReferedEntity();
  std::u16string mainVTableName() { return _gen_getExternalName() + u"$vtable$"; }
  std::u16string initObjectName() const { return _message() + u"?_initObject@" + u"@@QAGXQAV1@H@Z"; }
  std::u16string internalFinalizerName() const {
    return _message() + u"?_InternalFinalizer@" + u"@@QAGXQAV1@@Z";
  }

  declSubstList _lookUpDS_internal(typeSubstitution* t, const lookUpIdent& i) override;
  void registerPredicateOrPropertryFromInterface(const eMemberDeclaration*) override {}
  bool _lookUpDS_inScopeOnly_nd(typeSubstitution* t, const lookUpIdent& i,
                                eYield<const declSubstEntry&> yield) override;
  bool _lookUpDS_inscope_and_supports_nd(typeSubstitution* t, const lookUpIdent& i,
                                         eYield<const declSubstEntry&> yield) override;
  declSubstList _lookUpDS_qualified_internal(typeSubstitution* t, const lookUpIdent& i) override;
  void _getSupportedInterfaceScope_nd(eYield<eScope*> yield) override;
  void _getImmediateSupportedFormalType_nd(eYield<const eTypeExpression*> yield) override;

  static constexpr std::u16string_view classNameText = u"eTree/eClassDeclaration";
  std::u16string_view className() const override { return classNameText; }

private:
  const eScopeExprOpt* constructionInterface_;
  exportImport exportImportFlag_ = exportImport::none;
  cgen::TReferedEntity* mainVTable_ = nullptr;          // per file
  cgen::TReferedEntity* initObjectPredicate_ = nullptr; // per file
  cgen::TReferedEntity* internalFinalizer_ = nullptr;   // per file
};

class eClassImplementationScope final : public eScopeBase<eClassImplementation> {
public:
  // The properties that the clauses of one family share.
  struct clauseProperties {
    eSymbol name;
    std::uint32_t arity;
    eEllipsis ellipsis;
    basicTypes::predicateOrFunction kind;
    friend bool operator==(const clauseProperties&, const clauseProperties&) = default;
  };

  eClassImplementationScope(const eScopeExpr* scope, const cursor& endCursor);
  static eClassImplementationScope* _new(const eScopeExpr* scope, const cursor& endCursor);

  eClassImplementation* _isClassImplementation() override { return this; }
  std::u16string kindString() const override { return u"implementation"; }
  bool _membersAreLocal() const override { return true; }
  std::u16string _gen_getExternalName() override;
  bool is_objectProvider() const;
  std::optional<eMemberKind> _tryGetMonitorKind() const;

  // The declaration, set once in phase 4 (run-time error 311 for a second one); the scope then
  // depends on it.
  void setClassDeclaration(eClassDeclarationScope* declaration);
  eClassDeclarationScope* _tryGetClassDeclaration() const { return declaration_; }
  // Without a declaration: the exception "Class Declaration not asserted: <scope>".
  eClassDeclarationScope* _getClassDeclaration() const;

  void addInheritedClass(const eScopeExpr* scope) { inheritedclass_.push_back(scope); }
  void _getInheritedClass_nd(eYield<const eScopeExpr*> yield) const;
  void addResolution(const eResolution* resolution) { resolution_.push_back(resolution); }
  void _getResolution_nd(eYield<const eResolution*> yield) const;
  void addDelegation(const eDelegation* delegation) { delegation_.push_back(delegation); }
  void _getDelegation_nd(eYield<const eDelegation*> yield) const;

  void addClauseFamily(eClauseFamily family) { clausefamily_.push_back(family); }
  void addClauseFamily_assertA(eClauseFamily family) { clausefamily_.insert(clausefamily_.begin(), family); }
  void delClauseFamily(eClauseFamily family);
  // The first non-empty family whose first clause has exactly these properties, or nothing.
  std::optional<eClauseFamily> _lookUp_ClauseFamily(const clauseProperties& properties) const;
  std::optional<eClauseFamily> _lookUp_FinalizeClauseFamily() const;
  static std::optional<clauseProperties> clausePropertiesOf(eClauseFamily family);
  void setUsesChildThis() { useschildthis_ = true; }
  bool usesChildThis() const { return useschildthis_; }

  // eClassImplementation: clause families, rewritten family by family; a family rewritten while
  // errors were reported marks every family of the same properties erroneous, and erroneous
  // families are dropped.
  void rewriteClauseFamily(clauseFamilyRewrite rewrite, void* context) override;
  void _getClauseFamily_nd(eYield<eClauseFamily> yield) const override;
  void _getClause_nd(eYield<const eClause*> yield) const override;
  eFactInfo* _tryGetFactVariableByName(eSymbol name) const override;
  const eTerm* _tryGetTypeLibraryTerm(const eTypeVariable*) const override { return nullptr; }

  declSubstList _lookUpDS_internal(typeSubstitution* t, const lookUpIdent& i) override;
  void registerPredicateOrPropertryFromInterface(const eMemberDeclaration*) override {}
  bool _lookUpDS_inScopeOnly_nd(typeSubstitution* t, const lookUpIdent& i,
                                eYield<const declSubstEntry&> yield) override;
  bool _lookUpDS_inscope_and_supports_nd(typeSubstitution* t, const lookUpIdent& i,
                                         eYield<const declSubstEntry&> yield) override;
  declSubstList _lookUpDS_qualified_internal(typeSubstitution* t, const lookUpIdent& i) override;
  void _getSupportedInterfaceScope_nd(eYield<eScope*> yield) override;
  void _getImmediateSupportedFormalType_nd(eYield<const eTypeExpression*> yield) override;

  static constexpr std::u16string_view classNameText = u"eTree/eClassImplementation";
  std::u16string_view className() const override { return classNameText; }

private:
  std::pmr::vector<const eScopeExpr*> inheritedclass_;
  std::pmr::vector<const eResolution*> resolution_;
  std::pmr::vector<const eDelegation*> delegation_;
  std::pmr::vector<eClauseFamily> clausefamily_;
  bool useschildthis_ = false;
  eClassDeclarationScope* declaration_ = nullptr;
};

} // namespace cvx::compiler::eTree
