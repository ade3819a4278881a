// specialPredicatesGenerator: predicates written whole, straight through the x86 encoder, without
// virtual instructions. For a class that provides objects: its descriptor-info function,
// `_initObject`, `create_object` and `_InternalFinalizer`, from the layout that run-time data
// generation computes (objectClassLayout). For virtual tables: thunks that adjust THIS and jump,
// 16-byte blocks of hlt that the run time rewrites into such thunks at start-up (byte 1, or bytes
// 1-2, hold the THIS frame offset; a constructor block holds the constructor's address at byte 4),
// and the lazily bound entry of a predicate taken from a dynamic library with its loader.
// Every entry point writes into the unit's code section and restores the current section.
#pragma once

#include "cvxc/Generation/backendTypes.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace cvx::compiler::Generation {

using cgen::TReferedEntity;

// What a class's generated predicates need of its object layout.
struct objectClassLayout {
  // One argument of a nested class's type libraries.
  struct typeLibraryArgument {
    enum class kind : std::uint8_t { atl_static, atl_self, atl_function } how;
    TReferedEntity* entity = nullptr; // atl_static: the type library; atl_function: the function
    std::uint32_t index = 0;          // atl_self: the class's own type parameter
  };
  struct nestedClass {
    TReferedEntity* initObject;
    TReferedEntity* internalFinalizer;
    std::vector<typeLibraryArgument> typeLibraries; // as many as the nested class's arity
    // Where the nested class's child This comes from.
    enum class childThis : std::uint8_t { convertedFromOwnChildThis, ownView, ownComponent } childThisFrom;
    TReferedEntity* interfaceDescriptor = nullptr; // convertedFromOwnChildThis
    std::uint32_t publicViewOffset = 0;            // ownView
  };

  TReferedEntity* descriptorInfoFunction;
  TReferedEntity* descriptorInfoRecord;
  TReferedEntity* initObject;
  TReferedEntity* createObject;
  TReferedEntity* internalFinalizer;
  std::uint32_t viewCount = 1;           // virtual-table pointers at the start of an object
  TReferedEntity* vTableImage = nullptr; // more than one view: the pointers to copy
  TReferedEntity* mainVTable = nullptr;  // one view
  bool usesChildThis = false;
  std::uint32_t objectHeaderSize = 4; // the pointers and the child-This word
  std::uint32_t objectSize = 4;       // the class's own data, header included
  std::uint32_t arity = 0;            // type parameters
  TReferedEntity* typeLibraryInitializer = nullptr;
  TReferedEntity* objectFactInitializer = nullptr;
  TReferedEntity* finalize = nullptr; // the user's finalize
  std::vector<nestedClass> nested;
};

namespace specialPredicatesGenerator {

// The four predicates of an object-providing class, in this order.
void generate_SpecialClassPredicates(const objectClassLayout& layout);

// add dword [esp+thisFrameOffset], delta; jmp method, at `entry`.
void _generate_VTableThunk(TReferedEntity* entry, TReferedEntity* method, std::int32_t thisFrameOffset,
                           std::int32_t delta);
// The 16-byte run-time thunk block at `entry`; an offset of 32767 or more is an internal error.
void _generate_RunTimeThunk(TReferedEntity* entry, std::int32_t thisFrameOffset);
void generate_RunTimeConstructorThunk(TReferedEntity* entry, TReferedEntity* constructor,
                                      std::int32_t thisFrameOffset);
// The entry `predicate` jumps through a cell in .data that first holds the loader, which asks the
// run time for `procedureName` of `libraryName`, stores it in the cell and jumps to it.
void generate_SupportForPredicateFromComponent(TReferedEntity* predicate, std::u16string_view procedureName,
                                               std::u16string_view libraryName);

} // namespace specialPredicatesGenerator
} // namespace cvx::compiler::Generation
