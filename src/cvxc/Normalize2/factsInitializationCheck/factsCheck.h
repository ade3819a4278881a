// The check object of one class implementation: the facts that must be initialised and how they
// were, the dependencies found between initialisations, and the visitor that walks initializer
// and constructor bodies. Private to the facts initialisation check; one object per class
// implementation, so every class implementation starts from the same state.
#pragma once

#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTermVisitor/eTermVisitorSupport.h"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace cvx::compiler::factsInitializationCheck {

using namespace eTree;

// A map keyed by information objects that keeps the order in which keys were added: iteration
// (and so the order of reports) never depends on addresses.
template <class Key, class Value> class insertionOrderedMap {
public:
  Value* find(const Key* key) {
    auto found = index_.find(key);
    return found == index_.end() ? nullptr : &entries_[found->second].second;
  }
  bool contains(const Key* key) const { return index_.contains(key); }
  Value& insert(const Key* key, Value value) {
    auto [found, added] = index_.emplace(key, entries_.size());
    if (added) entries_.emplace_back(key, std::move(value));
    return entries_[found->second].second;
  }
  std::vector<std::pair<const Key*, Value>>& entries() { return entries_; }
  bool empty() const { return entries_.empty(); }
  void clear() {
    entries_.clear();
    index_.clear();
  }

private:
  std::vector<std::pair<const Key*, Value>> entries_;
  std::unordered_map<const Key*, std::size_t> index_;
};

// A set of information objects that keeps the order in which they were added.
template <class Key> class insertionOrderedSet {
public:
  bool contains(const Key* key) const { return members_.contains(key); }
  void add(const Key* key) {
    if (members_.insert(key).second) order_.push_back(key);
  }
  const std::vector<const Key*>& list() const { return order_; }
  // The members in order; the set is empty afterwards.
  std::vector<const Key*> take() {
    members_.clear();
    return std::exchange(order_, {});
  }
  void clear() {
    members_.clear();
    order_.clear();
  }

private:
  std::unordered_set<const Key*> members_;
  std::vector<const Key*> order_;
};

class factsCheck final : public eTermVisitorSupport {
public:
  explicit factsCheck(eClassImplementationScope* implementation);
  void checkClassImplementation();

  // The visit rules of the initialisation walk.
  void visit_orTerm(eFormulaInfo* info, const eTerm* left, const eTerm* right) override;
  void visit_ifThenElseTerm(eFormulaInfo* info, const eTerm* condition, const eTerm* thenPart,
                            const eTerm* elsePart) override;
  void visit_location(eTermInfo* info, const eLocation* where) override;
  void visit_namedTerm(eTermInfo* info, const eScopeExprOpt* scope, const eSelector* selector) override;
  void visit_objectSelectorApplication(eTermInfo* info, const eTerm* object,
                                       const eSelector* selector) override;
  void visit_termApplication(eApplicationInfo* info, const eTerm* applied, eList<eTerm> arguments) override;
  void visit_commonCase(eBaseInfo* info, const eLocation* value, eList<eCaseMatch> cases,
                        const eTerm* otherwise) override;
  void visit_bind(eBaseInfo* info, const eLocation* where, const eTerm* value) override;
  void visit_factOperation(eTermInfo* info, const eTerm* fact, const eFactLocation* result,
                           const eTerm* second, eFactOperationKind operation) override;
  void visit_childThis(eTermInfo* info, const eLocation* where) override;
  void visit_termReference(eTermReferenceInfo* info) override;

  enum class initMode { im_none, im_staticinitialization, im_dynamicinitialization };
  enum class visitorMode { vm_normal, vm_checkdependence };
  struct singleFactInfo {
    const eMemberDeclaration* member;
    initMode mode;
  };
  struct dependency {
    eFactInfo* fact;
    cursor at;
  };
  struct staticFactInit {
    eFactInfo* fact;
    std::vector<const eTerm*> terms;
    std::vector<dependency> dependencies;
  };
  using staticFactInitList = std::vector<staticFactInit>;

  static bool isSingleUserFact(const eFactInfo* fact);
  static bool isNotErroneousUserObjectFact(const eFactInfo* fact);
  static bool classSingleFactMustBeInitialized(const eFactInfo* fact);
  static eFactInfo* _tryGetFactInfo_eTerm(const eTerm* term);
  static eFactInfo* _getFactInfo_eTerm(const eTerm* term);
  static const eTerm* _tryGetAssertedFactTerm(const eTerm* term);

private:
  // --- The check of one class implementation (factsCheck.cpp) -------------------------------
  void gatherSingleFacts();
  void checkFactsInitialization_inStatic();
  void checkStaticFactsInitialization_ClauseAll(const eClause* clause, bool complex, std::uint32_t arity);
  std::vector<const eClause*> _gatherInitClauses(const eTerm* body, std::uint32_t arity) const;
  const eClause* _lookUp_FactInitializerClause(eSymbol name, std::uint32_t arity) const;
  void check_AllClassSingleFactsAreStaticalyInitialized();
  void registerSingleFactInitialization(eFactInfo* fact, initMode mode);
  bool isAlreadyReported(const eFactInfo* fact) const { return errorreported_.contains(fact); }
  void registerErrorReport(const eFactInfo* fact);
  std::u16string _getFactString_foErrorReport(eFactInfo* fact);
  void errorReport_noInitializationForSingleFact(eFactInfo* fact, const eMemberDeclaration* member);
  void errorReport_noInitializationForSingleFact_inClause(eFactInfo* fact, const eMemberDeclaration* member,
                                                          const eClause* clause);
  void errorReport_incorrectSingleFactStaticInitialization(eFactInfo* fact, eFactInfo* read);
  void errorReport_recursion(eFactInfo* fact, const cursor& at);
  const eClause* _lookUpClause_eNamedTermInfo(const eSelector* selector) const;

  // --- Static initialisation order (staticInitializationOrder.cpp) ---------------------------
  void checkStaticFactsInitialization_Clause(const eClause* clause, std::uint32_t arity);
  // The clause whose body holds the initialisations: the clause itself, or the one clause of the
  // local predicate that a monitor's initializer only calls.
  const eClause* _getActualClause(const eClause* clause, std::uint32_t arity) const;
  staticFactInitList _clauseBody2staticFactInitList(const eTerm* body, std::vector<const eTerm*>& rest);
  void gatherDependencies_forStaticFactsInitialization(const std::vector<const eTerm*>& conjuncts);
  void cleanup_Dependencies();
  std::vector<dependency> _getFactDependencies_withRecursionCheck(eFactInfo* fact);
  bool checkRecursiveStaticFactInitialisation_det(eFactInfo* root,
                                                  const std::vector<dependency>& dependencies);
  void check_StaticInitializationAll_dependsOnStaticallyIntializedFactOnly(const staticFactInitList& list);
  bool check_StaticFactInitializationOrder(const eClauseInfo* clause, staticFactInitList& list) const;

  // --- Constructors (constructorsInitialization.cpp) -----------------------------------------
  void checkFactsInitialization_inDynamic();
  void checkConstructorClause(const eClause* clause);
  void check_eClause(const eClause* clause);
  std::vector<const eFactInfo*> _takeInitedFacts() { return initedfactsindynamics_.take(); }
  void addinitfacts(const std::vector<const eFactInfo*>& facts);
  void visitBranchStartingEmpty(const eTerm* term);

  // --- Term rules (initializationVisitor.cpp) -------------------------------------------------
  void check_useNotInitializedObject(eBaseInfo* info, bool allClauses);
  bool ifMemberUsageRequiresInitializedObject(const eMemberDeclaration* member) const;
  bool isAlreadyInitializedFact_inVisitor(const eMemberDeclaration* member);
  bool isThis(const eTerm* term) const;
  void maybeAddDependency(eFactInfo* fact, const cursor& at);
  void maybeAddDependencies_variableUsage(const variableInfo* variable);
  void doVisit_termApplication(const eTerm* applied, eList<eTerm> arguments);

  eClassImplementationScope* classimplementation_;
  insertionOrderedMap<eFactInfo, singleFactInfo> singlefact_;
  insertionOrderedSet<eFactInfo> errorreported_;
  insertionOrderedMap<eFactInfo, std::vector<dependency>> factdependency_;
  insertionOrderedMap<variableInfo, std::vector<dependency>> variabledependency_;
  insertionOrderedSet<eFactInfo> initedfactsindynamics_;

  // Working state of the walks.
  eClauseInfo* currentclauseinfo_ = nullptr;
  bool tobecontinued_ = true;
  visitorMode visitormode_ = visitorMode::vm_normal;
  std::unordered_set<const eClauseInfo*> visitedclause_;
  eFactInfo* currentassertedfact_ = nullptr;
  const variableInfo* currentbindingvariable_ = nullptr;
  std::unordered_set<const eFactInfo*> factinrecursioncheck_;
  bool isconstructorclausecheck_ = false;
  bool ignoredependencyonclassfact_ = false;

  // Walks of shared terms in constructors: the facts set before and after each walk. One table
  // per clause body being walked (the innermost last), so that a walk is taken again only in the
  // same body, on the same chain of calls.
  struct sharedTermWalk {
    std::vector<const eFactInfo*> before;
    std::vector<const eFactInfo*> after;
  };
  std::vector<std::unordered_map<const eTermReferenceInfo*, std::vector<sharedTermWalk>>> sharedtermwalks_;
};

} // namespace cvx::compiler::factsInitializationCheck
