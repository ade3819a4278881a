// The book of thunks into inherited classes: per inherited class in order of first use, per
// predicate of it (its slot in the inherited class's construction interface, or one shared entry
// for all its constructors), the thunks in recording order.
#include "cvxc/Generation/ObjectClassStructures/objectClassData.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/Scope/indexedMethodStore.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eScopeClasses.h"

namespace cvx::compiler::Generation {

namespace {

// The slot of the predicate in the main virtual table of the inherited class's construction
// interface.
vTableIndex indexInInheritedClass(eTree::eClassDeclaration* inherited, eTree::ePredicateInfo* predicate) {
  // Constructors have no slot of their own to look up. Returning here also skips the interface
  // check below, so a constructor never reaches its internal error.
  if (predicate->isConstructor()) return constructorVTableIndex;
  auto* declaration = dynamic_cast<eTree::eClassDeclarationScope*>(inherited);
  const eTree::eTypeExpression* type = declaration ? declaration->_getFormalConstructionType() : nullptr;
  // Each step from declaration to type to scope to interface passes null on, so a failure at any
  // of them ends in the single error below.
  eTree::eScope* scope = type && eTree::is<eTree::eTypeExpression::objecttype>(type)
                             ? eTree::as<eTree::eTypeExpression::objecttype>(type).scope
                             : nullptr;
  auto* interface =
      scope ? dynamic_cast<eTree::eInterfaceDefinitionScope*>(scope->_isInterfaceDefinition()) : nullptr;
  if (!interface)
    messageMgr::internalErrorf(inherited->_getCursor(), u"%s: Inherited class '%s' constructs no objects",
                               u"objectClassData::getPredicateNestedIndex", inherited->_message());
  // The store is dereferenced on the next line without a null test, which relies on the indexes
  // being made first.
  interface->makeIndexesAll();
  return static_cast<vTableIndex>(interface->_tryGetIndexedMethodStore()->_getIndexByMethod(predicate));
}

} // namespace

// Finds or adds at two levels, first the class by pointer identity, then the slot within it. Even
// a caller that only wants to look something up may therefore add an entry.
nestedPredicate* objectClassData::_getNestedPredicate(eTree::eClassDeclaration* inherited,
                                                      eTree::ePredicateInfo* predicate) {
  nestedClassThunks* thunks = nullptr;
  // The scan needs no early exit: a class is added below only when nothing matched, so one match
  // at most is expected.
  for (nestedClassThunks* candidate : nested_)
    if (candidate->nestedClass() == inherited) thunks = candidate;
  if (!thunks) nested_.push_back(thunks = region_.make<nestedClassThunks>(inherited, region_, memory_));
  return thunks->_getNestedPredicateAndAddIfNone(indexInInheritedClass(inherited, predicate));
}

// A virtual table slot gets a new entry on every call, while other thunks are reused. Two calls
// for one predicate with offsets 0 and 8 record two slot entries; two calls with isVTableSlot
// false record one entry and return it twice.
vTableEntry objectClassData::_addToThunkInit(eTree::eClassDeclaration* inherited,
                                             eTree::ePredicateInfo* predicate, bool isVTableSlot,
                                             std::int32_t imageOffset) {
  nestedPredicate& nested = *_getNestedPredicate(inherited, predicate);
  if (isVTableSlot) {
    const vTableEntry entry{region_.make<vTableEntryInfo>(vtblEntryKind::vek_runtimeinitthunk), predicate};
    nested.addThunkEntry(entry, imageOffset);
    return entry;
  }
  const bool constructor = predicate->isConstructor();
  // All constructors of the class share this nested entry, so the predicate must tell them apart;
  // any other predicate is already singled out by its slot.
  if (const thunkEntry* existing =
          constructor ? nested._tryGetConstructorThunkEntry(predicate) : nested._tryGetFreeThunkEntry())
    return existing->entry;
  const vTableEntry entry{region_.make<vTableEntryInfo>(constructor
                                                            ? vtblEntryKind::vek_constrthunkruntimeinit
                                                            : vtblEntryKind::vek_freethunkruntimeinit),
                          predicate};
  // The caller's imageOffset is ignored on this path.
  nested.addThunkEntry(entry, 0);
  return entry;
}

void objectClassData::addFreeThunk(eTree::eClassDeclaration* inherited, eTree::ePredicateInfo* predicate) {
  _addToThunkInit(inherited, predicate, false, 0);
}

// Expects the thunk to have been recorded already, as addFreeThunk does for the same class and
// predicate.
vTableEntry objectClassData::_getFreeThunk(eTree::eClassDeclaration* inherited,
                                           eTree::ePredicateInfo* predicate) {
  return _getNestedPredicate(inherited, predicate)->_getExistedThunkEntry(predicate).entry;
}

} // namespace cvx::compiler::Generation
