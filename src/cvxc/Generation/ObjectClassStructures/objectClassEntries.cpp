// The parts of the object-class data.
#include "cvxc/Generation/ObjectClassStructures/objectClassEntries.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxcgen/backend/generation.h"

namespace cvx::compiler::Generation {

namespace {
// Supplies the lookups behind the layout records: symbols made on demand, size arithmetic for the
// image table, and searches through images and thunk lists. The searches are linear and return the
// first match in creation order. Thunks are found in two steps, first the nestedPredicate by its
// index within an inherited class, then the thunk by its kind and, for constructors, by its
// predicate.
constexpr std::uint32_t addressSize = 4;
}

// Later calls return the same entity, so code that refers to the symbol and code that defines it
// can ask in either order.
cgen::TReferedEntity* unnamedReferedEntity::_getReferedEntity() const {
  if (!entity_) entity_ = cgen::GEN_CreateUmNamedReferedEntity();
  return entity_;
}

// Compares through is_SamePredicateByInfo, not by pointer, so two different info objects may count
// as the same method.
bool vTableImageEntry::isRepresentedMethod(const eTree::ePredicateInfo* predicate) const {
  for (const vTableEntry& entry : entries_)
    if (eTree::eTools::is_SamePredicateByInfo(entry.predicate, predicate)) return true;
  return false;
}

// Counts images, not method slots: three images give 12. Before an image is added, this value is
// also the offset its pointer will get.
std::uint32_t vTableImageTable::vTablesImageSize() const {
  return totalEntries() * addressSize;
}

// The kind alone decides, since a non-constructor nestedPredicate stands for a single predicate.
// Virtual-table slots kept in the same list are stepped over.
const thunkEntry* nestedPredicate::_tryGetFreeThunkEntry() const {
  for (const thunkEntry& thunk : entries_)
    if (thunk.entry.info->kind() == vtblEntryKind::vek_freethunkruntimeinit) return &thunk;
  return nullptr;
}

// All constructors of a class share one nestedPredicate, so here the predicate has to match as
// well as the kind.
const thunkEntry*
nestedPredicate::_tryGetConstructorThunkEntry(const eTree::ePredicateInfo* predicate) const {
  for (const thunkEntry& thunk : entries_)
    if (thunk.entry.info->kind() == vtblEntryKind::vek_constrthunkruntimeinit &&
        eTree::eTools::is_SamePredicateByInfo(thunk.entry.predicate, predicate))
      return &thunk;
  return nullptr;
}

// Looks up and never adds, so the thunk must have been recorded beforehand. The reference points
// into the entries vector, and a later addThunkEntry on the same nestedPredicate may invalidate
// it.
const thunkEntry& nestedPredicate::_getExistedThunkEntry(const eTree::ePredicateInfo* predicate) const {
  const bool constructor = predicate->isConstructor();
  if (const thunkEntry* found =
          constructor ? _tryGetConstructorThunkEntry(predicate) : _tryGetFreeThunkEntry())
    return *found;
  messageMgr::internalError(predicate->_getCursor(),
                            constructor ? u"No thunk for constructor " : u"No free thunk for predicate ",
                            eTree::eTools::_predicate2Message(predicate));
}

eTree::eClassDeclarationScope& nestedClassThunks::nestedClassScope() const {
  auto* scope = dynamic_cast<eTree::eClassDeclarationScope*>(class_);
  if (!scope)
    messageMgr::internalErrorf(class_->_getCursor(), u"%s: class '%s' is not a class declaration scope",
                               u"nestedClassThunks::nestedClass", class_->_message());
  return *scope;
}

// Asking again with the same index gives the same object, and every request with -1 reaches the
// one shared by the constructors. The list holds pointers, so earlier results stay valid as it
// grows.
nestedPredicate* nestedClassThunks::_getNestedPredicateAndAddIfNone(vTableIndex index) {
  for (nestedPredicate* predicate : predicates_)
    if (predicate->isSameNestedPredicate(index)) return predicate;
  predicates_.push_back(region_.make<nestedPredicate>(index, memory_));
  return predicates_.back();
}

} // namespace cvx::compiler::Generation
