// Term blocks allocated by pointer mask (the masks themselves are tested in the portable core):
// every form gives a zeroed block of the collected heap.
#include "cvxrun/termBlocks.h"

#include "runtimeCore/typeDescriptorBuilder.h"
#include "runtimeTestSupport.h"

#include <gtest/gtest.h>

namespace cvx::runtime::test {
namespace {

TEST(TermBlocks, AllocatedByTheFunctorsMask) {
  TermArena arena = TermArena::atMachineAddresses();
  TypeDescriptorBuilder types(arena);
  const TermAddress integer = types.library(types.signedDomain(u"integer", 4, INT32_MIN, INT32_MAX));
  const TermAddress string = types.library(types.simple(TypeKind::stringType, u"string"));
  const TermAddress generic =
      types.compound(u"g", {{u"g", {3 + 4, integer}, 0xFFFF}}, TypeKind::compoundType, 1);
  const TermAddress record = arena.memory().word(generic, descriptor::functorCount + 1);
  for (TermAddress argument : {integer, string}) {
    const auto* library = reinterpret_cast<const rTypeLibrary*>(types.genericLibrary(generic, {argument}));
    auto* block =
        static_cast<std::uint32_t*>(allocateTermBlock(library, reinterpret_cast<const void*>(record), 12));
    EXPECT_EQ(kernel::GetAllocatedMemoryBaseAddress(block), block);
    EXPECT_EQ(block[0] | block[1] | block[2], 0u);
  }
  for (std::uint32_t mask : {0u, 0x2u, 0xFFFFu}) {
    auto* block = static_cast<std::uint32_t*>(allocateTermBlockWithMask(mask, 64));
    EXPECT_EQ(kernel::GetAllocatedMemoryBaseAddress(block), block) << mask;
  }
}

} // namespace
} // namespace cvx::runtime::test
