// The tree space: blocks are committed, zeroed and inside the space (large-page aligned where
// their size allows), a block given back comes back zeroed, and references, cells and texts
// stand for exactly the addresses they were made from, with 0 for none.
#include "cvxcgen/parser/treeSpace.h"

#include "cvxcgen/parser/chunkArena.h"
#include "cvxcgen/parser/yTreeBuilder_interface.h"
#include "platform/committedPages.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string_view>

namespace {

using namespace cvx::compiler::yTree;
using cvx::platform::largePageSize;
using cvx::platform::pageSize;

TEST(TreeSpace, BlocksAreZeroedWritableAndInsideTheSpace) {
  for (const std::size_t bytes : {pageSize(), 3 * pageSize(), largePageSize, 2 * largePageSize}) {
    auto* block = static_cast<unsigned char*>(takeTreeSpaceBlock(bytes));
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(treeSpace::holds(block)) << bytes;
    EXPECT_TRUE(treeSpace::holds(block + bytes - treeSpace::unit)) << bytes;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % (bytes % largePageSize ? pageSize() : largePageSize),
              0u)
        << bytes;
    for (std::size_t at = 0; at < bytes; at += pageSize()) ASSERT_EQ(block[at], 0) << at;
    std::memset(block, 0x5A, bytes);
    giveBackTreeSpaceBlock(block, bytes);
    // The same size again reuses the addresses given back last; their old contents are gone.
    auto* again = static_cast<unsigned char*>(takeTreeSpaceBlock(bytes));
    EXPECT_EQ(again, block) << bytes;
    for (std::size_t at = 0; at < bytes; at += pageSize() / 2) ASSERT_EQ(again[at], 0) << at;
    EXPECT_EQ(again[bytes - 1], 0);
    giveBackTreeSpaceBlock(again, bytes);
  }
}

TEST(TreeSpace, ReferencesStandForTheirAddresses) {
  ChunkArena arena(64 * 1024);
  struct node {
    int value;
  };
  const yRef<node> none;
  EXPECT_EQ(none.get(), nullptr);
  EXPECT_FALSE(none);
  EXPECT_EQ(yRef<node>(nullptr).get(), nullptr);
  static_assert(sizeof(yRef<node>) == 4 && sizeof(yAnyRef) == 4 && sizeof(yText) == 8);
  // Nodes at the start and at the end of chunks, across several chunks and a block of its own.
  for (const std::size_t bytes : {std::size_t{4}, std::size_t{4}, std::size_t{60000}, std::size_t{300000}}) {
    auto* n = static_cast<node*>(arena.allocate(bytes, treeSpace::unit));
    n->value = static_cast<int>(bytes);
    const yRef<node> ref(n);
    EXPECT_EQ(ref.get(), n);
    EXPECT_EQ(ref->value, static_cast<int>(bytes));
    EXPECT_TRUE(ref);
    const yAnyRef any(n);
    EXPECT_EQ(static_cast<const node*>(any), n);
  }
  // A list cell refers to its element and the next cell.
  auto* element = static_cast<node*>(arena.allocate(sizeof(node), alignof(node)));
  auto* second = ::new (arena.allocate(sizeof(yListCell), alignof(yListCell))) yListCell{element, nullptr};
  auto* first = ::new (arena.allocate(sizeof(yListCell), alignof(yListCell))) yListCell{element, second};
  EXPECT_EQ(yList<node>(first).size(), 2u);
  EXPECT_EQ(yList<node>(first).back(), element);
  EXPECT_EQ(first->next.get(), second);
  // Texts: their units and length; an empty text needs no memory.
  auto* units = static_cast<char16_t*>(arena.allocateFromEnd(6, treeSpace::unit));
  std::memcpy(units, u"abc", 6);
  const yText text(std::u16string_view(units, 3));
  EXPECT_EQ(text.view(), u"abc");
  EXPECT_EQ(text.data(), units);
  const yText empty(std::u16string_view(u"outside the space", 0));
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty.view(), u"");
}

} // namespace
