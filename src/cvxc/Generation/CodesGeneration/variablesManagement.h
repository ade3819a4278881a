// variablesManagement: the places of a clause's variables. Head arguments get their places from
// the calling convention before the body is generated; while the body is generated the code
// schemas make temporaries ("@T_n") and record bindings in the branch tree; after the last
// instruction, calculateVariables lays out the frame: the branch tree's sharing first, then THIS,
// the clause's variables, its deleted variables and the temporaries, each in a slot of its own
// below the previous one unless it shares one. Offsets and sizes use checked 32-bit arithmetic.
//
// One instance serves the run (variables()); clear() runs after every clause and at the end of
// the phase, and leaves it as new but for the pool of temporaries, whose objects later clauses of
// the same file renew in place (a temporary is the same from clause to clause but for its number).
#pragma once

#include "cvxc/Generation/CodesGeneration/branch.h"
#include "cvxc/Generation/CodesGeneration/genTools.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/eClauseReadAhead.h"
#include "cvxc/eTree/eTree.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace cvx::compiler::Generation {

class variablesManagement {
public:
  // Forgets the branch tree and every temporary.
  void clear();

  // --- The clause and its local subroutines --------------------------------------------------
  // Turns the branch facility on, enters the root branch and opens the clause's temporaries.
  void startClause(eTree::eClauseInfo* clause);
  void stopClause();
  // `owner` identifies the local subroutine (its term-reference information).
  void startLocalSubroutine(const void* owner);
  void stopLocalSubroutine();

  // --- Places ----------------------------------------------------------------------------------
  // Gives every head argument (an argument location) its stack place: the reversed conventions
  // from +8 upward, cc_ravave and cc_nocall from -4 downward, each at its lowest address; a last
  // argument over a type ending in an ellipsis is the ellipsis block. Lists out of step, or a head
  // argument that is no argument location, are internal errors.
  void calculateHeadArguments(const genTools::calledTypeProperties& properties,
                              eTree::eList<eTree::eTerm> headArguments);
  // Lays out the frame of the clause (see above).
  void calculateVariables(eTree::eClauseInfo& clause, const genTools::calledTypeProperties& properties,
                          std::uint32_t argumentsSize);
  // Bytes given to the variables and temporaries of the last clause calculated.
  std::uint32_t _getLocalStaticSize() const { return localStaticSize_; }

  // --- Branches --------------------------------------------------------------------------------
  // Inline, as is registration: the code schemas enter a branch for each alternative and register
  // every binding they generate.
  void enterRootBranch() { enterBranch_internal(branch::branchKind::bk_root); }
  void enterBranch() { enterBranch_internal(branch::branchKind::bk_usual); }
  void leaveBranch() {
    if (!branchFacilityOn_) return;
    if (!current_) noCurrentBranch(u"leaveBranch");
    current_ = current_->parent();
  }
  // Records the binding of the location's variable in the current branch, unless the variable
  // needs no slot: it needs no allocation, is THIS, or is bound to a head argument.
  // Each registration also moves the next clause's read-ahead a step on (see readAheadWhileCoding).
  void registerVariableBindingInCurrentBranch(const eTree::eLocation* location) {
    if (readAhead_) readAhead_->nudge();
    if (!branchFacilityOn_) return;
    if (!current_) noCurrentBranch(u"registerVariableBindingInCurrentBranch");
    variableInfo* variable = location->info->_getVariableInfo();
    if (variable->needsNoAllocation || variable->name() == thisName_) return;
    if (variable->isLocationBoundToArgument) {
      const eTree::eLocation* sameAs = variable->_tryGetSameAsLocation();
      if (sameAs && eTree::is<eTree::eLocation::argument>(sameAs)) return;
    }
    current_->registerBinding(variable, stackSizeOf(variable));
  }
  void branchFacilityOnOff(bool on) { branchFacilityOn_ = on; }
  bool branchFacilityOnOff() const { return branchFacilityOn_; }
  void releaseBranches();
  branch* rootBranch() const { return root_; }
  // The read-ahead of the clause coded next, while the body of this one is coded (nullptr after):
  // the body's bindings ask for its memory a few lines each, spread over the body's own work.
  void readAheadWhileCoding(eTree::clauseReadAhead* next) { readAhead_ = next; }

  // --- Temporaries -----------------------------------------------------------------------------
  // A temporary of at least `size` bytes: a released one of the current context (the lowest
  // number among those large enough) or a new one; it keeps its own size.
  const eTree::eLocation* _createTempVariable(std::uint32_t size);
  const eTree::eLocation* _createAddressTempVariable();
  const eTree::eLocation* _createDWordTempVariable();
  const eTree::eLocation* _createFunctorTempVariable();
  const eTree::eLocation* _createTypedTempVariable(std::uint32_t size, const eTree::eTypeExpression* type);
  // Hands a temporary in use back; any other location is an internal error.
  void releaseTempVariable(const eTree::eLocation* location);
  void releaseAllTempVariables();

private:
  struct temporary {
    const eTree::eLocation* location;
    std::uint32_t size;
    bool free;
    const void* context;
  };

  // Inline while a branch of an earlier clause is at hand to renew under the current branch (all
  // but a clause's first branch, once the first clauses are done); out of line otherwise.
  void enterBranch_internal(branch::branchKind kind) {
    if (!branchFacilityOn_) return;
    if (current_ && branchesInUse_ < branches_.size()) [[likely]] {
      branch* made = branches_[branchesInUse_++].get();
      made->renew(kind, current_);
      current_->addChild(made);
      current_ = made;
      return;
    }
    enterFirstOrNewBranch(kind);
  }
  void enterFirstOrNewBranch(branch::branchKind kind);
  static eTree::eSymbol thisSymbol();
  [[noreturn]] static void noCurrentBranch(std::u16string_view operation);
  const eTree::eLocation* createTemporary(std::uint32_t size, const eTree::eTypeExpression* type);
  const eTree::eLocation* pooledTemporary(std::size_t index);
  void placeVariable(variableInfo* variable);
  void placeSharingChain(variableInfo* variable);
  bool needsNoVariableAllocation(variableInfo* variable);
  void assignNewPlace(variableInfo* variable, std::uint32_t size);
  // The stack size of a variable's type, remembered per type for the clause: a clause's variables
  // mostly share a few types, and each is asked when it is registered and again when it is placed.
  std::uint32_t stackSizeOf(variableInfo* variable) {
    const eTree::eTypeExpression* type = variable->_tryGetType();
    if (type && type == lastTypeSize_.type) return lastTypeSize_.size;
    return stackSizeOfType(variable);
  }
  std::uint32_t stackSizeOfType(variableInfo* variable);

  // Frame.
  std::int32_t currentFrameOffset_ = 0;
  struct typeSize {
    const eTree::eTypeExpression* type;
    std::uint32_t size;
  };
  std::vector<typeSize> typeSizes_;         // of the clause; forgotten by `clear`
  typeSize lastTypeSize_{nullptr, 0};       // the last one asked, likewise
  std::vector<variableInfo*> sharingChain_; // placeVariable's list, kept for its memory
  std::uint32_t localStaticSize_ = 0;
  // Branches (owned by `branches_`; the first `branchesInUse_` are the clause's).
  std::vector<std::unique_ptr<branch>> branches_;
  std::size_t branchesInUse_ = 0;
  branch* root_ = nullptr;
  branch* current_ = nullptr;
  eTree::eSymbol thisName_ = nullptr; // "this", known once a root branch was entered
  bool branchFacilityOn_ = true;
  eTree::clauseReadAhead* readAhead_ = nullptr; // see readAheadWhileCoding
  // Temporaries: numbered from 1 by their index + 1. The free ones by context and size: one list
  // per pair (a clause has few), each a heap of indices with the lowest on top; the first
  // `freeListsInUse_` lists are the clause's, the rest keep their memory for later clauses. The
  // file's pool: the temporary of each number made so far, kept while the file region is not
  // released (its release count when the pool was started), and the number of each by its
  // occurrence (looked up by identity only).
  struct freeList {
    const void* context;
    std::uint32_t size;
    std::vector<std::size_t> lowestFirst; // a heap ordered by std::greater
  };
  freeList& freeListOf(const void* context, std::uint32_t size);
  std::vector<temporary> temporaries_;
  std::vector<freeList> freeLists_;
  std::size_t freeListsInUse_ = 0;
  std::vector<const eTree::eLocation*> pool_;
  std::uint64_t poolRegionReleases_ = 0;
  std::unordered_map<const eTree::eVariableInfo*, std::size_t> indexOf_;
  const void* currentContext_ = nullptr;
  std::vector<const void*> enclosingContexts_; // innermost last
};

// The instance of the run, made before main (nothing asks for it while the program starts or
// ends) and reached inline: the schemas ask for it at nearly every binding and branch.
namespace variablesManagementState {
extern variablesManagement theVariables;
}
inline variablesManagement& variables() {
  return variablesManagementState::theVariables;
}

} // namespace cvx::compiler::Generation
