// The parts of a class's object-class data: view descriptors (one interface of the object and the
// offset of the virtual-table pointer that serves it), virtual-table images and their entries, and
// the book of thunks into inherited classes (per inherited class, per predicate of it, per thunk).
// All of them live in the class implementation's region and keep their lists in creation order,
// which is the order the run-time data is written in.
#pragma once

#include "cvxc/Generation/backendTypes.h"
#include "cvxc/eTree/eTree.h"

#include <cstdint>
#include <memory_resource>
#include <vector>

namespace cvx::compiler::Generation {

// The index of a slot in a virtual table, from 0; constructors have none.
using vTableIndex = std::int32_t;
inline constexpr vTableIndex constructorVTableIndex = -1;

// An unnamed object-file symbol, made on first request; the emission or the thunk code defines it.
class unnamedReferedEntity {
public:
  // Made on the first request: a cache, so asking does not change the object.
  cgen::TReferedEntity* _getReferedEntity() const;

private:
  mutable cgen::TReferedEntity* entity_ = nullptr;
};

// How an entry reaches its method: directly, through a thunk made at compile time that adds a
// constant to the object reference, or through a thunk block completed at program start (in a
// virtual table, for a direct call of an inherited predicate, for a direct call of an inherited
// constructor).
enum class vtblEntryKind : std::uint8_t {
  vek_ordinary = 1,
  vek_vtablethunk,
  vek_runtimeinitthunk,
  vek_freethunkruntimeinit,
  vek_constrthunkruntimeinit
};

class vTableEntryInfo : public unnamedReferedEntity {
public:
  vTableEntryInfo(vtblEntryKind kind, std::int32_t added = 0) : kind_(kind), added_(added) {}
  Generation::vtblEntryKind kind() const { return kind_; }
  // The value a compile-time thunk adds to the object reference.
  std::int32_t vTableThunkAddition() const { return added_; }
  void vTableIndexOpt(vTableIndex index) { index_ = index, hasIndex_ = true; }
  bool hasVTableIndex() const { return hasIndex_; }
  vTableIndex vTableIndexOpt() const { return index_; }

private:
  Generation::vtblEntryKind kind_;
  std::int32_t added_;
  vTableIndex index_ = 0;
  bool hasIndex_ = false;
};

struct vTableEntry {
  vTableEntryInfo* info;
  eTree::ePredicateInfo* predicate;
};

// A thunk: its entry and the offset of the virtual-table pointer of the image holding it (0 for a
// thunk outside virtual tables).
struct thunkEntry {
  vTableEntry entry;
  std::int32_t offset;
};

class viewDescriptor : public unnamedReferedEntity {
public:
  viewDescriptor(eTree::eInterfaceDefinition* interface, eTree::eList<eTree::eTypeExpression> arguments)
      : interface_(interface), arguments_(arguments) {}
  eTree::eInterfaceDefinition* interfaceDefinition() const { return interface_; }
  void vtblOffset(std::int32_t offset) { offset_ = offset; }
  std::int32_t vtblOffset() const { return offset_; }
  // The interface's type arguments in the class's own type parameters.
  eTree::eList<eTree::eTypeExpression> effectiveArgList() const { return arguments_; }

private:
  eTree::eInterfaceDefinition* interface_;
  eTree::eList<eTree::eTypeExpression> arguments_;
  std::int32_t offset_ = 0;
};

class vTableImageEntry : public unnamedReferedEntity {
public:
  vTableImageEntry(viewDescriptor* view, std::pmr::memory_resource* memory) : view_(view), entries_(memory) {}
  void addVTableEntry(vTableEntry entry) { entries_.push_back(entry); }
  const std::pmr::vector<vTableEntry>& vTableEntries() const { return entries_; }
  // Whether an entry stands for the same predicate.
  bool isRepresentedMethod(const eTree::ePredicateInfo* predicate) const;
  Generation::viewDescriptor* view() const { return view_; }

private:
  Generation::viewDescriptor* view_;
  std::pmr::vector<vTableEntry> entries_;
};

class vTableImageTable : public unnamedReferedEntity {
public:
  explicit vTableImageTable(std::pmr::memory_resource* memory) : images_(memory) {}
  void addVTableImageEntry(vTableImageEntry* image) { images_.push_back(image); }
  const std::pmr::vector<vTableImageEntry*>& images() const { return images_; }
  std::uint32_t totalEntries() const { return static_cast<std::uint32_t>(images_.size()); }
  // The bytes of the images' virtual-table pointers in the object header.
  std::uint32_t vTablesImageSize() const;

private:
  std::pmr::vector<vTableImageEntry*> images_;
};

// One predicate of an inherited class reached through thunks (all its constructors share one).
class nestedPredicate {
public:
  nestedPredicate(vTableIndex index, std::pmr::memory_resource* memory) : index_(index), entries_(memory) {}
  bool isSameNestedPredicate(vTableIndex index) const { return index_ == index; }
  void addThunkEntry(vTableEntry entry, std::int32_t offset) { entries_.push_back({entry, offset}); }
  const std::pmr::vector<thunkEntry>& thunkEntries() const { return entries_; }
  const thunkEntry* _tryGetFreeThunkEntry() const;
  const thunkEntry* _tryGetConstructorThunkEntry(const eTree::ePredicateInfo* predicate) const;
  // The free or constructor entry of the predicate; an internal error when it was never recorded.
  const thunkEntry& _getExistedThunkEntry(const eTree::ePredicateInfo* predicate) const;
  vTableIndex nestedVTableIndex() const { return index_; }
  std::uint32_t totalThunkEntries() const { return static_cast<std::uint32_t>(entries_.size()); }

private:
  vTableIndex index_;
  std::pmr::vector<thunkEntry> entries_;
};

// The thunks into one inherited class.
class nestedClassThunks {
public:
  nestedClassThunks(eTree::eClassDeclaration* nestedClass, eTree::eRegion& region,
                    std::pmr::memory_resource* memory)
      : class_(nestedClass), predicates_(memory), region_(region), memory_(memory) {}
  nestedPredicate* _getNestedPredicateAndAddIfNone(vTableIndex index);
  const std::pmr::vector<nestedPredicate*>& nestedPredicates() const { return predicates_; }
  std::uint32_t _getTotalNestedPredicates() const { return static_cast<std::uint32_t>(predicates_.size()); }
  eTree::eClassDeclaration* nestedClass() const { return class_; }
  // The inherited class as the scope class that knows its object-file symbols; an internal error
  // for a class declaration of another kind.
  eTree::eClassDeclarationScope& nestedClassScope() const;

private:
  eTree::eClassDeclaration* class_;
  std::pmr::vector<nestedPredicate*> predicates_;
  eTree::eRegion& region_;
  std::pmr::memory_resource* memory_;
};

} // namespace cvx::compiler::Generation
