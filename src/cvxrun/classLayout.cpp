// Implements classLayout.h. Sizes are computed depth first over the embedded bases; the state
// word of a class's allocation information marks a class being computed, so a cycle is found.
#include "classLayout.h"

#include "objectExports.h"
#include "runtimeCore/thisAdjustingThunk.h"
#include "runtimeErrors.h"

#include <cstring>
#include <optional>

namespace cvx::runtime {
namespace {

// Value of a scope's word 0 for the classes laid out here.
constexpr std::uint32_t classWithObjects = 2;
// Word indexes into a scope descriptor.
constexpr std::uint32_t scopeName = 1, scopePosition = 2, scopeThunks = 8, scopeAllocationInfo = 9;
// sizeOrState holds either one of these states or the finished size, so a real object size must
// not be 0 or 1.
constexpr std::uint32_t notComputed = 0, beingComputed = 1;

using AllocationInfoFunction = api::RObjectClassDescriptorInfo* (*)();

struct ClassLayout {
  std::uint32_t size;
  bool hasFinalizer;
};

const std::uint32_t* at(std::uint32_t address) {
  return reinterpret_cast<const std::uint32_t*>(address);
}

// The adjustment and target that code reached through `codeSlot` contributes to a thunk that
// jumps to it: a rewritten thunk passes on its own; other code is the target itself.
std::optional<ThunkJump> codeBehind(std::uint32_t codeSlot) {
  if (codeSlot == 0) return std::nullopt;
  const std::uint32_t code = *at(codeSlot);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(code);
  const std::optional<ThunkJump> thunk = callCore([&] { return decodeThisAdjustingThunk(bytes, code); });
  // A thunk that adds 8 and jumps to T gives {8, T}; ordinary code at C gives {0, C}. New thunks
  // therefore jump straight to the final code and not through a chain.
  return thunk ? *thunk : ThunkJump{0, code};
}

// With 8 from the code behind, 4 subtracted and the sub-object at offset 20, the new adjustment is
// 8 - 4 + 20 = 24. Without code behind, the block keeps the target of its placeholder.
void rewriteThunk(std::uint32_t blockAddress, const std::optional<ThunkJump>& behind,
                  std::uint32_t subtracted, std::uint32_t offset) {
  auto* block = reinterpret_cast<std::uint8_t*>(blockAddress);
  const std::uint32_t target = behind ? behind->target : placeholderTarget(block);
  const std::int32_t adjustment = (behind ? behind->adjustment : 0) - static_cast<std::int32_t>(subtracted) +
                                  static_cast<std::int32_t>(offset);
  // Encoded completely before the block is overwritten, since the placeholder's displacement and
  // target are read from that same block.
  const ThunkBlock code =
      encodeThisAdjustingThunk(blockAddress, placeholderDisplacement(block), adjustment, target);
  // Makes the block writable just for the copy, then puts the previous protection back.
  const std::uint32_t previous = kernel::OSProtectWrite(block, thunkBlockSize);
  std::memcpy(block, code.data(), thunkBlockSize);
  kernel::OSProtectRestore(block, thunkBlockSize, previous);
}

[[noreturn]] void raiseCyclicInheritance(const std::uint32_t* scope, const std::uint32_t* embedding) {
  kernel::RunTimeErrorWithCursorFromModule(
      runtimeModule(), static_cast<std::uint32_t>(ErrorCode::cyclicInheritance),
      reinterpret_cast<const kernel::TFullCursor*>(scope + scopePosition), scope[scopeName],
      embedding ? embedding[scopeName] : reinterpret_cast<std::uint32_t>(u""));
}

// Lays the bases out behind the class's own part. An own part of 12 with bases of 8 and 20 puts
// them at offsets 12 and 20 and gives size 40. A class already computed returns its stored result,
// so its thunks are not rewritten twice.
ClassLayout layoutOf(const std::uint32_t* scope, const std::uint32_t* embedding) {
  auto* info = reinterpret_cast<AllocationInfoFunction>(scope[scopeAllocationInfo])();
  if (info->sizeOrState == beingComputed) raiseCyclicInheritance(scope, embedding);
  if (info->sizeOrState != notComputed) return {info->sizeOrState, info->hasFinalizer != 0};
  const std::uint32_t* thunks = at(scope[scopeThunks]);
  if (!thunks) kernel::InternalError(u"A class with objects without a thunk-initialisation structure");
  // Set before the bases are visited: meeting this state again further down means the class embeds
  // itself.
  info->sizeOrState = beingComputed;
  std::uint32_t offset = thunks[0];
  bool hasFinalizer = info->hasFinalizer != 0;
  for (std::uint32_t b = 0; b < thunks[1]; ++b) {
    const std::uint32_t* base = at(thunks[2 + b]);
    // Must come before codeBehind below: the base's code may itself be a thunk, which has its
    // final adjustment only once the base is laid out.
    const ClassLayout baseLayout = layoutOf(at(base[0]), scope);
    // One base with a finalizer is enough to give the whole object one.
    hasFinalizer = hasFinalizer || baseLayout.hasFinalizer;
    for (std::uint32_t g = 0; g < base[1]; ++g) {
      const std::uint32_t* group = at(base[2 + g]);
      // Decoded once per group, as all its records lead to the same implementation.
      const std::optional<ThunkJump> behind = codeBehind(group[0]);
      for (std::uint32_t r = 0; r < group[1]; ++r) {
        const std::uint32_t* record = at(group[2 + r]);
        rewriteThunk(record[0], behind, record[1], offset);
      }
    }
    offset += baseLayout.size;
  }
  // Replaces the beingComputed mark with the size; from here on the class counts as finished.
  info->sizeOrState = offset;
  info->hasFinalizer = hasFinalizer;
  return {offset, hasFinalizer};
}

} // namespace

// Bases are computed on demand by the recursion, so the order of the scopes does not matter; a
// class reached earlier as a base is found finished here.
void computeClassLayouts(const ModuleRecord* module) {
  forEachScope(module, [](std::uint32_t* scope) {
    if (scope[0] == classWithObjects) layoutOf(scope, nullptr);
  });
}

} // namespace cvx::runtime
