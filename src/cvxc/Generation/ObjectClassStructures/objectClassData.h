// objectClassData: the compile-time description of the objects of one class that constructs them.
// An object starts with one virtual-table pointer per virtual-table image (and one more word when
// the class uses the child-this reference); an object reference typed with an interface points at
// the pointer of that interface's view. Data preparation makes one per class and unit; the code
// generator, the diagnostic log and the run-time data read it.
//
// Views (fillViewDescriptorsAll): depth first over the supported interfaces, the construction
// interface first, each interface once at its first visit; the first interface of a supports list
// shares its supporter's image, every other one gets an image of its own. An image lists the
// methods of the interface's supported interfaces before its own, each method once; the image of
// the construction interface ends with the methods of the interfaces the implementation supports
// on its own. The object's own methods are reached directly at offset 0, through a compile-time
// thunk adding -offset elsewhere; a method the class inherits from another class is reached
// through a thunk block the run time completes at start-up, recorded per inherited class and
// predicate.
#pragma once

#include "cvxc/Generation/ObjectClassStructures/objectClassEntries.h"
#include "cvxc/eTree/eTree.h"

#include <cstdint>
#include <memory_resource>
#include <optional>
#include <utility>
#include <vector>

namespace cvx::compiler::eTree {
class indexedMethodStore;
} // namespace cvx::compiler::eTree

namespace cvx::compiler::Generation {

class objectClassData {
public:
  // The data of a class implementation that constructs objects, in its region; views not yet made.
  static objectClassData* _create(eTree::eClassImplementationScope& implementation);

  eTree::eClassImplementationScope& ownClassImplementation() const { return implementation_; }
  eTree::eClassDeclarationScope& ownClassDeclaration() const { return declaration_; }
  eTree::eInterfaceDefinitionScope& ownConstructionInterface() const { return construction_; }
  std::uint32_t objectHeaderSize() const { return headerSize_; }
  const vTableImageTable& objectVTableImageTable() const { return *images_; }
  // The numbering of the main virtual table's methods (the construction interface's, then those of
  // the interfaces the implementation supports on its own).
  eTree::indexedMethodStore* constructionInterfaceIndexedMethod() const { return store_; }
  const std::pmr::vector<viewDescriptor*>& viewDescriptors() const { return views_; }
  std::uint32_t totalViewDescriptors() const { return static_cast<std::uint32_t>(views_.size()); }
  const std::pmr::vector<nestedClassThunks*>& nestedClassThunksList() const { return nested_; }
  std::uint32_t totalNestedClassThunks() const { return static_cast<std::uint32_t>(nested_.size()); }
  const std::pmr::vector<const eTree::eScopeExpr*>& privatelySupportedInterfaces() const { return private_; }
  std::int32_t _getViewDescriptorTableOffset() const { return 0; }

  // Views, images, their entries and the header size; the class's object size becomes the header.
  void fillViewDescriptorsAll();
  // The offset of the interface's view; an internal error when the object has none.
  std::int32_t _getPublicVTableOffset(eTree::eInterfaceDefinition* interface) const;
  bool is_PubliclySupportedInterface(eTree::eInterfaceDefinition* interface) const;
  std::optional<std::int32_t> _tryGetOffsetInObject(eTree::eInterfaceDefinition* interface) const;

  // Direct calls of a predicate or constructor of an inherited class: one thunk per predicate
  // (per constructor), recorded once however often it is called.
  void addFreeThunk(eTree::eClassDeclaration* inherited, eTree::ePredicateInfo* predicate);
  vTableEntry _getFreeThunk(eTree::eClassDeclaration* inherited, eTree::ePredicateInfo* predicate);

  // The class parameters: per type-library fact variable of a type parameter, its name and offset
  // in the object; recorded once the object's facts have their offsets.
  struct classParameter {
    eTree::eName name;
    std::int32_t offset;
  };
  void calculateClassParameters_IfAny();
  std::uint32_t _getNumberOfClassParameters() const;
  const std::pmr::vector<classParameter>& classParameters() const { return parameters_; }
  // The offset of the first class parameter of that (interned) name.
  std::optional<std::int32_t> _tryGetTypeLibraryFactOffset(eTree::eSymbol name) const;
  // The number, from 1, of a type parameter of the class; an internal error for another variable.
  std::uint32_t _getTypeLibraryIndex(const eTree::eTypeVariable* variable) const;

  objectClassData(eTree::eClassImplementationScope& implementation,
                  eTree::eClassDeclarationScope& declaration, eTree::eInterfaceDefinitionScope& construction,
                  eTree::eRegion& region, std::pmr::memory_resource* memory);

private:
  friend class objectViewsBuilder;
  // Thunk bookkeeping: the entry of a thunk into predicate P of the inherited class X, as a
  // virtual-table slot of the image at the offset or as a direct call.
  vTableEntry _addToThunkInit(eTree::eClassDeclaration* inherited, eTree::ePredicateInfo* predicate,
                              bool isVTableSlot, std::int32_t imageOffset);
  nestedPredicate* _getNestedPredicate(eTree::eClassDeclaration* inherited, eTree::ePredicateInfo* predicate);
  void numberTypeVariables();

  eTree::eClassImplementationScope& implementation_;
  eTree::eClassDeclarationScope& declaration_;
  eTree::eInterfaceDefinitionScope& construction_;
  eTree::eRegion& region_;
  std::pmr::memory_resource* memory_;
  std::uint32_t headerSize_ = 0;
  vTableImageTable* images_;
  eTree::indexedMethodStore* store_ = nullptr;
  std::pmr::vector<viewDescriptor*> views_;
  std::pmr::vector<nestedClassThunks*> nested_;
  std::pmr::vector<const eTree::eScopeExpr*> private_;
  std::pmr::vector<std::pair<const eTree::eTypeVariable*, std::uint32_t>> typeLibraryIndexes_;
  std::pmr::vector<classParameter> parameters_;
};

} // namespace cvx::compiler::Generation
