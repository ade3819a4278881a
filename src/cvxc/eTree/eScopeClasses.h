// The three scope classes. An interface definition adds its predicates-from and properties-from
// sections, the domain that stands for it as a type and the ordered list of its predicates (the
// order of its virtual-table entries). A class declaration adds its construction interface, its
// export flag and the object-file symbols of its object class. A class implementation adds the
// link to its declaration, inherited classes, resolutions, delegations and clause families. Each
// answers the look-up through its own hooks. Interface definitions and class declarations live in
// the run region, class implementations in the file region.
#pragma once

#include "cvxc/eTree/Scope/eScope/eScopeBase.h"
#include "cvxc/eTree/objectFileSymbols.h"

#include <functional>
#include <optional>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

namespace cvx::compiler::Generation {
class objectClassData;
}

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
  std::u16string _gen_getExternalName() override { return support().framedMessage(u"interface$", {}); }
  runTimeScopeKind _gen_getRunTimeScopeDescriptorKind() const override {
    return runTimeScopeKind::interfacescope;
  }
  std::optional<eMemberKind> _tryGetMonitorKind() const;
  void finish_compile1Source() override;

  void setInterfaceDomain(const eMemberDeclaration* domain) override;
  const eMemberDeclaration* _tryGetInterfaceDomain() const override;
  // The domain; an internal error when the unit has not given the interface one.
  const eMemberDeclaration* _getInterfaceDomain() const;
  void addPredicatesOrPropertiesFrom(const ePredicatesOrPropertiesFrom* section);
  // Removes every section structurally equal to the given one.
  void deletePredicatesOrPropertiesFrom(const ePredicatesOrPropertiesFrom* section);
  // Replaces every section by its image, keeping the order.
  using sectionUpdate = std::function<const ePredicatesOrPropertiesFrom*(const ePredicatesOrPropertiesFrom*)>;
  void updatePredicatesOrPropertiesFromList(const sectionUpdate& update);
  std::vector<const ePredicatesOrPropertiesFrom*> _getPredicatesFromList() const;
  std::vector<const ePredicatesOrPropertiesFrom*> _getPropertiesFromList() const;
  void _getPredicatesFrom_nd(eYield<const ePredicatesOrPropertiesFrom*> yield) const;
  void _getPropertiesFrom_nd(eYield<const ePredicatesOrPropertiesFrom*> yield) const;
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
  std::u16string _gen_getExternalName() override { return support().framedMessage(u"class$", {}); }
  runTimeScopeKind _gen_getRunTimeScopeDescriptorKind() const override {
    return is_objectProvider() ? runTimeScopeKind::objectclassscope : runTimeScopeKind::modulescope;
  }
  eMemberKind _getPredicateDefaultMemberKind() const override { return eMemberKind::classmember; }
  // Module class, or object class of the construction interface's definition: the _get form needs
  // the construction interface resolved to an interface (the exception "No Construction
  // Interface" otherwise), the _try form gives nothing then.
  const classKind* _tryGetClassKind() const;
  const classKind* _getClassKind() const;
  bool is_objectProvider() const { return constructionExpr() != nullptr; }
  // Asks the other scope about this class, so that its implementations answer for it.
  bool isSameObjectType(eScope* other) override {
    return other->isSameObjectType_notImplementationFriend(this);
  }
  std::optional<eMemberKind> _tryGetMonitorKind() const;
  void finish_compile1Source() override;

  // The construction interface as written, or null for a module class.
  const eScopeExpr* constructionExpr() const;
  // Replaces the construction interface (phase 5 boxes its type arguments).
  void setConstructionInterface(const eScopeExprOpt* construction) { constructionInterface_ = construction; }
  // The construction interface's definition once resolved, else null.
  eInterfaceDefinition* _tryGetConstructionInterfaceDefinition() const;
  const eTypeExpression* _tryGetFormalConstructionType() const;
  // The construction type and interface for type arguments of the class: the class's parameters
  // replaced by the arguments; none for a module class (and no interface for a class with its
  // error flag). The _get forms raise "No Construction Interface" where the _try forms give none.
  const eTypeExpression* _tryGetConstructionType(eList<eTypeExpression> arguments);
  const eScopeExpr* _tryGetConstructionInterface(eList<eTypeExpression> arguments);
  const eTypeExpression* _getFormalConstructionType() const;
  const eTypeExpression* _getConstructionType(eList<eTypeExpression> arguments);
  const eScopeExpr* _getConstructionInterface(eList<eTypeExpression> arguments);
  void exportImportFlag(exportImport flag) { exportImportFlag_ = flag; }
  exportImport exportImportFlag() const { return exportImportFlag_; }
  // Whether the class makes objects of the interface or of one it supports.
  bool isSupportedInterface(eScope* interface);
  // The object-file symbols of the object class, made once per source file.
  cgen::TReferedEntity* _gen_GetMainVTableReferedEntity();
  cgen::TReferedEntity* _gen_GetInitObjectPredicateReferedEntity();
  cgen::TReferedEntity* _gen_GetInternalFinalizerReferedEntity();
  std::u16string mainVTableName() const { return support().framedMessage(u"class$", u"$vtable$"); }
  std::u16string initObjectName() const {
    return support().framedMessage({}, u"?_initObject@@@QAGXQAV1@H@Z");
  }
  std::u16string internalFinalizerName() const {
    return support().framedMessage({}, u"?_InternalFinalizer@@@QAGXQAV1@@Z");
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
  objectFileSymbol mainVTable_;
  objectFileSymbol initObjectPredicate_;
  objectFileSymbol internalFinalizer_;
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
  struct clausePropertiesHash {
    std::size_t operator()(const clauseProperties& p) const;
  };

  eClassImplementationScope(const eScopeExpr* scope, const cursor& endCursor);
  static eClassImplementationScope* _new(const eScopeExpr* scope, const cursor& endCursor);

  eClassImplementation* _isClassImplementation() override { return this; }
  std::u16string kindString() const override { return u"implementation"; }
  bool _membersAreLocal() const override { return true; }
  std::u16string _gen_getExternalName() override;
  bool is_objectProvider() const;
  std::optional<eMemberKind> _tryGetMonitorKind() const;
  // An implementation stands for its declaration's object type: the other scope is asked about
  // the declaration, and is the same object type as the implementation when it is the
  // declaration. Both need the declaration.
  bool isSameObjectType(eScope* other) override;
  bool isSameObjectType_notImplementationFriend(eScope* other) override;

  // The declaration, set once in phase 4 (run-time error 311 for a second one); the scope then
  // depends on it.
  void setClassDeclaration(eClassDeclarationScope* declaration);
  eClassDeclarationScope* _tryGetClassDeclaration() const { return declaration_; }
  // Without a declaration: the exception "Class Declaration not asserted: <scope>".
  eClassDeclarationScope* _getClassDeclaration() const;

  // Inherited classes, resolutions and delegations, each kept in the order added. An update
  // replaces every entry by the function's image, in order; an entry whose image is null is
  // dropped.
  template <class T> using listUpdate = std::function<const T*(const T*)>;
  void addInheritedClass(const eScopeExpr* scope) { inheritedclass_.push_back(scope); }
  void _getInheritedClass_nd(eYield<const eScopeExpr*> yield) const;
  std::vector<const eScopeExpr*> _getInheritedClassList() const;
  void updateInheritedClassList(const listUpdate<eScopeExpr>& update);
  // Removes every entry equal to the expression (scopeSupport::isSameScopeExpr).
  void delInheritedClass(const eScopeExpr* scope);
  // Whether an inherited class expression denotes the scope (the one the expression denotes).
  bool isInheritedClass(const eScope* scope) const;
  bool is_InheritedClass(const eScopeExpr* scope) const;
  void addResolution(const eResolution* resolution) { resolution_.push_back(resolution); }
  void _getResolution_nd(eYield<const eResolution*> yield) const;
  std::vector<const eResolution*> _getResolutionList() const;
  void updateResolutionList(const listUpdate<eResolution>& update);
  void addDelegation(const eDelegation* delegation) { delegation_.push_back(delegation); }
  void _getDelegation_nd(eYield<const eDelegation*> yield) const;
  std::vector<const eDelegation*> _getDelegationList() const;
  void updateDelegationList(const listUpdate<eDelegation>& update);

  void addClauseFamily(eClauseFamily family) override;
  void addClauseFamily_assertA(eClauseFamily family);
  void delClauseFamily(eClauseFamily family);
  // The first non-empty family whose first clause has exactly these properties, or nothing. A
  // look-up by hash: the translator asks once for every family it adds.
  std::optional<eClauseFamily> _lookUp_ClauseFamily(const clauseProperties& properties) const;
  std::optional<eClauseFamily> _lookUp_FinalizeClauseFamily() const;
  static std::optional<clauseProperties> clausePropertiesOf(eClauseFamily family);
  void setUsesChildThis() { useschildthis_ = true; }
  bool usesChildThis() const { return useschildthis_; }
  // Whether the clauses, as translated, hold the value `erroneous` anywhere: without one, no fact
  // operation of theirs gives a fact that value, and the look for such operations is skipped.
  void setClausesHoldErroneous() { clausesholderroneous_ = true; }
  bool clausesHoldErroneous() const { return clausesholderroneous_; }

  // eClassImplementation: clause families, rewritten family by family; a family rewritten while
  // errors were reported marks every family of the same properties erroneous, and erroneous
  // families are dropped.
  void rewriteClauseFamily(clauseFamilyRewrite rewrite, void* context) override;
  void _getClauseFamily_nd(eYield<eClauseFamily> yield) const override;
  void _getClause_nd(eYield<const eClause*> yield) const override;
  eFactInfo* _tryGetFactVariableByName(eSymbol name) const override;
  const eTerm* _tryGetTypeLibraryTerm(const eTypeVariable* variable) const override;

  // --- Supported interface predicates (eClassImplementationPredicatesScope.cpp) --------------------
  // How the class provides an interface predicate (or the predicate implementing an interface
  // property): implemented with a local copy of its information, or inherited from a class under
  // its own name or through a resolution naming another member.
  struct supportedPredicateAttributes {
    enum class Kind : std::uint8_t { implemented = 1, inherited };
    Kind kind;
    ePredicateInfo* local = nullptr;                // implemented
    eClassDeclaration* from = nullptr;              // inherited
    const eMemberDeclaration* resolvedTo = nullptr; // inherited through a resolution; null: original
  };
  // The first record for a predicate stays; retired predicates get none.
  void addSupportedPredicate_Implemented(const eMemberDeclaration* member);
  void addSupportedPredicate_Inherited(const eMemberDeclaration* member, eClassDeclaration* from);
  void addSupportedPredicate_InheritedByResolution(const eMemberDeclaration* member, eClassDeclaration* from,
                                                   const eMemberDeclaration* resolution);
  // The record of the predicate (the same original predicate information), or nothing.
  const supportedPredicateAttributes* _tryGetSupportedPredicateAttributes(ePredicateInfo* predicate) const;
  bool isSupportedPredicateImplemented(ePredicateInfo* predicate) const;
  // For an inherited predicate: the class and the predicate that provides it.
  std::optional<std::pair<eClassDeclaration*, ePredicateInfo*>>
  tryGetInheritedPredicateProperties(ePredicateInfo* predicate) const;
  void getInheritedSupportedPredicate_nd(eYield<ePredicateInfo*, eClassDeclaration*> yield) const;
  // For an implemented predicate: the symbol of its local copy, or the local copy; the internal
  // exception "Implemented interface predicate not found: <predicate>" otherwise.
  cgen::TReferedEntity* _getImplementedSupportedPredicateReferedEntity(ePredicateInfo* predicate) const;
  ePredicateInfo* _getInfoForImplementedInterfacePredicate(const eMemberDeclaration* member) const;
  // Brings every local copy up to date with its interface predicate.
  void gen_PrepareInfoForImplementedInterfacePredicates();
  // The first clause of an implemented member: kept here for interface predicates (by their
  // original information), in the member information otherwise.
  void setSupportedPredicateHaveClause(const eMemberDeclaration* member, eClauseInfo* clause);
  eClauseInfo* _tryGetSupportedPredicateFirstClause(const eMemberDeclaration* member) const;
  void registerFirstClauseForMemberImplementation(const eMemberDeclaration* member, eClauseInfo* clause);
  eClauseInfo* _tryGetImplementedMemberFirstClause(const eMemberDeclaration* member) const;
  // Whether a fact variable of the name implements the property.
  bool isPropertyImplementedByFact(ePropertyInfo* property, eSymbol name) const;
  // Whether a resolution makes the interface predicate `renamed` be provided by the inherited
  // member `to`: its record says inherited and resolved to exactly that member.
  bool isRenamedFrom(const eMemberDeclaration* renamed, const eMemberDeclaration* to) const;
  // Whether another entry of the context is a member the entry's predicate is renamed to.
  bool isRenamedFromOneOfList(const declSubstEntry& entry, const declSubstList& context) const;
  // The candidates without the predicates that a resolution renamed to another member of the
  // context (that member stays); other entries are kept, in order.
  declSubstList _filterOffHomonymousRenameResolutionAmbiguity(const declSubstList& candidates,
                                                              const declSubstList& context) const;
  // The entries that are not object facts or object fact variables, in order.
  static declSubstList _filterOffObjectFacts(declSubstList list);

  // --- Data for the later phases (eClassImplementationDataScope.cpp) ------------------------------
  // The type library an inherited generic class gets for one type argument: made by a generated
  // function, one of the implementation's own type parameters (position 0.., or noArity when it
  // is not one of them), or a constant.
  struct argumentTypeLibrary {
    enum class Kind : std::uint8_t { atl_function = 1, atl_self, atl_static };
    Kind kind = Kind::atl_static;
    ePredicateInfo* function = nullptr;      // atl_function
    const eTypeVariable* variable = nullptr; // atl_self
    std::uint32_t position = 0;              // atl_self
  };
  // One type argument of an inherited generic class: index 0 is the last argument written.
  struct genericSubclassArgument {
    std::uint32_t index;
    const eTypeExpression* type;
    argumentTypeLibrary typeLibrary;
  };
  using genericSubclassArguments = std::pmr::vector<genericSubclassArgument>;
  // Records the arguments of every inherited class expression with type arguments whose scope is
  // a generic class declaration without its error flag.
  void addGenericSubclassArgumentsAll();
  // The arguments recorded first for the declaration; an internal error when there are none.
  const genericSubclassArguments& _getGenericSubclassArguments(eClassDeclaration* declaration) const;
  // Records the fact variable that holds the type library of the type variable, with the term that
  // reads it.
  void addTypeLibraryFact(const eTypeVariable* variable, eFactInfo* fact, eName name);
  void getTypeLibraryFact_nd(eYield<const eTypeVariable*, const eMemberDeclaration*> yield) const;
  // The monitor entry of the predicate, made on first registration.
  eMonitorEntry* _registerMonitorEntry(ePredicateInfo* predicate, const eMemberDeclaration* member);
  eMonitorEntry* _tryGetMonitorEntry(ePredicateInfo* predicate) const;
  void _getMonitorEntry_nd(eYield<eMonitorEntry*> yield) const;
  // Unnamed object-file symbols, one of each per implementation and file, made on first request.
  cgen::TReferedEntity* _gen_GetObjectClassDescriptorInfoReferedEntity();
  cgen::TReferedEntity* _gen_GetFunctionGetObjectClassDescriptorInfoReferedEntity();
  cgen::TReferedEntity* _gen_ThunkInitializationInfoReferedEntity();
  // Generation data that later phases record and read (no checks: a set replaces).
  std::pair<bool, bool> hasComplexFactInitializers() const { return complexFactInitializers_; }
  void hasComplexFactInitializers(std::pair<bool, bool> value) { complexFactInitializers_ = value; }
  ePredicateInfo* createObjectPredicateInfo() const { return createObjectPredicate_; }
  void createObjectPredicateInfo(ePredicateInfo* p) { createObjectPredicate_ = p; }
  std::optional<std::pair<ePredicateInfo*, bool>> finalizePredicateInfo() const { return finalizePredicate_; }
  void finalizePredicateInfo(std::optional<std::pair<ePredicateInfo*, bool>> p) { finalizePredicate_ = p; }
  ePredicateInfo* objectInitializationPredicateInfo() const { return objectInitialization_; }
  void objectInitializationPredicateInfo(ePredicateInfo* p) { objectInitialization_ = p; }
  ePredicateInfo* classInitializationPredicateInfo() const { return classInitialization_; }
  void classInitializationPredicateInfo(ePredicateInfo* p) { classInitialization_ = p; }
  std::uint32_t objectSize() const { return objectsize_; }
  void objectSize(std::uint32_t bytes) { objectsize_ = bytes; }
  // The description of the class's objects that data preparation made; null without objects.
  Generation::objectClassData* objectClassDataOpt() const { return objectClassData_; }
  void objectClassDataOpt(Generation::objectClassData* data) { objectClassData_ = data; }
  const eMemberDeclaration* objectTypelibInitalizer_declaration() const { return typelibInitializer_; }
  void objectTypelibInitalizer_declaration(const eMemberDeclaration* d) { typelibInitializer_ = d; }
  const eMemberDeclaration* leaveGuardedMonitorPredicate() const { return leaveGuarded_; }
  void leaveGuardedMonitorPredicate(const eMemberDeclaration* d) { leaveGuarded_ = d; }
  const eMemberDeclaration* closeMonitorPredicate() const { return closeMonitor_; }
  void closeMonitorPredicate(const eMemberDeclaration* d) { closeMonitor_ = d; }
  const eMemberDeclaration* monitorCriticalRegion() const { return criticalRegion_; }
  void monitorCriticalRegion(const eMemberDeclaration* d) { criticalRegion_ = d; }
  const eMemberDeclaration* evaluateGuardsPredicate() const { return evaluateGuards_; }
  void evaluateGuardsPredicate(const eMemberDeclaration* d) { evaluateGuards_ = d; }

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
  // The first non-empty family of each properties. Appending keeps it up to date; any other
  // change of the families drops it, and the next look-up makes it again.
  void indexFamily(eClauseFamily family, bool first) const;
  mutable std::pmr::unordered_map<clauseProperties, eClauseFamily, clausePropertiesHash> firstfamily_;
  mutable bool firstfamilyValid_ = true;
  bool useschildthis_ = false;
  bool clausesholderroneous_ = false;
  eClassDeclarationScope* declaration_ = nullptr;

  struct supportedPredicate {
    ePredicateInfo* predicate;
    supportedPredicateAttributes attributes;
  };
  void addSupportedPredicate(const eMemberDeclaration* member, supportedPredicateAttributes attributes);
  std::pmr::vector<supportedPredicate> supportedpredicate_;
  std::pmr::vector<std::pair<const eMemberInfo*, eClauseInfo*>>
      supportedpredicateclause_; // by original information

  argumentTypeLibrary typeLibraryOf(std::uint32_t index, const eTypeExpression* type,
                                    eClassDeclaration* declaration, const genericSubclassArguments& earlier);
  ePredicateInfo* makeTypeLibraryFunction(const eTypeExpression* type, eSymbol name);
  std::uint32_t parameterPosition(const eTypeVariable* variable) const;

  // In the implementation's region, as the implementation itself.
  std::pmr::vector<std::pair<eClassDeclaration*, genericSubclassArguments*>> genericsubclass_;
  struct typeLibraryFact {
    const eTypeVariable* variable;
    const eMemberDeclaration* declaration;
    const eTerm* term;
  };
  std::pmr::vector<typeLibraryFact> typelibraryfact_;
  std::pmr::vector<std::pair<ePredicateInfo*, eMonitorEntry*>> monitorentries_; // in registration order
  objectFileSymbol objectClassDescriptorInfo_;
  objectFileSymbol functionGetObjectClassDescriptorInfo_;
  objectFileSymbol thunkInitializationInfo_;
  std::pair<bool, bool> complexFactInitializers_{false, false};
  ePredicateInfo* createObjectPredicate_ = nullptr;
  std::optional<std::pair<ePredicateInfo*, bool>> finalizePredicate_;
  ePredicateInfo* objectInitialization_ = nullptr;
  ePredicateInfo* classInitialization_ = nullptr;
  std::uint32_t objectsize_ = 0;
  Generation::objectClassData* objectClassData_ = nullptr;
  const eMemberDeclaration* typelibInitializer_ = nullptr;
  const eMemberDeclaration* leaveGuarded_ = nullptr;
  const eMemberDeclaration* closeMonitor_ = nullptr;
  const eMemberDeclaration* criticalRegion_ = nullptr;
  const eMemberDeclaration* evaluateGuards_ = nullptr;
};

// The implementation as a class implementation scope, or null (none, or another kind): what a
// dynamic_cast answers, by one comparison of types, as the class is final. Code generation asks it
// for every clause.
inline eClassImplementationScope* asClassImplementationScope(eClassImplementation* implementation) {
  if (!implementation || typeid(*implementation) != typeid(eClassImplementationScope)) return nullptr;
  return static_cast<eClassImplementationScope*>(implementation);
}

} // namespace cvx::compiler::eTree
