// The exported comparison and unification, called through the export table by their decorated
// names: results of compareTerms and its compiled-convention form (with the stack checked at the
// continuation), the direct comparisons, Unify failing and MustUnify raising 333 with its text.
#include "runtimeCore/typeDescriptorBuilder.h"
#include "runtimeTestSupport.h"

#include <gtest/gtest.h>
#include <pthread.h>

// Passes count argument words to a routine of the compiled convention. The comparison test expects
// 1 from it; the routine's own result arrives through an address given among the arguments.
extern "C" int drv_callCompiledN(const void* routine, const std::uint32_t* arguments, std::uint32_t count);

namespace cvx::runtime::test {
namespace {

using Compare = std::uint32_t CVX_STDCALL(const void*, std::uint32_t, std::uint32_t);
using UnifyFunction = void CVX_STDCALL(const void*, std::uint32_t, std::uint32_t);
using Compare64 = std::uint32_t CVX_STDCALL(std::uint64_t, std::uint64_t);
using ComparePointers = std::uint32_t CVX_STDCALL(const void*, const void*);

// The lookup is by the whole decorated string, which encodes the calling convention and the
// parameter types, so a changed signature needs a changed name here.
constexpr const char* compareTermsName =
    "?compareTerms@RunTime@CVX@@YG?AW4compareResult@_builtIn_class@@QBVrTypeLibrary@12@PBX1@Z";
constexpr const char* unifyName = "?Unify@RunTime@CVX@@YGXQBVrTypeLibrary@12@PBX1@Z";
constexpr const char* mustUnifyName = "?MustUnify@RunTime@CVX@@YGXQBVrTypeLibrary@12@PBX1@Z";

// The members are initialised in the order they are declared: the builder needs the arena, and the
// libraries need the builder, so the order must stay.
class ComparisonApiFixture : public ::testing::Test {
protected:
  TermArena arena = TermArena::atMachineAddresses();
  TypeDescriptorBuilder types{arena};
  TermAddress integer = types.library(types.signedDomain(u"integer", 4, INT32_MIN, INT32_MAX));
  TermAddress string = types.library(types.simple(TypeKind::stringType, u"string"));
  TermAddress symbol = types.library(types.simple(TypeKind::symbolType, u"symbol"));
  const void* lib(TermAddress library) { return reinterpret_cast<const void*>(library); }
};

TEST_F(ComparisonApiFixture, CompareTermsInBothConventions) {
  auto* compareTerms = exported<Compare>(compareTermsName);
  // The results are 1 for less, 2 for equal and 3 for greater.
  EXPECT_EQ(compareTerms(lib(string), arena.text(u"abc"), arena.text(u"abd")), 1u);
  EXPECT_EQ(compareTerms(lib(integer), 5, 5), 2u);
  // The domain is signed: compared as unsigned words, -5 would be the larger and the result 1.
  EXPECT_EQ(compareTerms(lib(integer), 5, static_cast<std::uint32_t>(-5)), 3u);
  for (const char* name :
       {"?CompareTerms_Ravave@RunTime@CVX@@YAXXZ", "?CompareTermsRavave@RunTime@CVX@@YAXXZ"}) {
    // Starting from 0 for each name keeps the second spelling from passing on the result of the
    // first. The last argument word is the address that receives the comparison of 1 with 9.
    std::uint32_t result = 0;
    const std::uint32_t arguments[] = {integer, 1, 9, reinterpret_cast<std::uint32_t>(&result)};
    EXPECT_EQ(drv_callCompiledN(exportedAddress(name), arguments, 4), 1) << name;
    EXPECT_EQ(result, 1u) << name;
  }
}

TEST_F(ComparisonApiFixture, DirectComparisons) {
  auto* binaries = exported<ComparePointers>(
      "?Comparison@RunTime@CVX@@YG?AW4compareResult@_builtIn_class@@PBVTBinary@@0@Z");
  auto* objects = exported<ComparePointers>(
      "?Comparison@RunTime@CVX@@YG?AW4compareResult@_builtIn_class@@PBVRObject@12@0@Z");
  auto* signed64 =
      exported<Compare64>("?Comparison_I64@RunTime@CVX@@YG?AW4compareResult@_builtIn_class@@_J0@Z");
  auto* unsigned64 =
      exported<Compare64>("?Comparison_U64@RunTime@CVX@@YG?AW4compareResult@_builtIn_class@@_K0@Z");
  auto at = [](TermAddress a) { return reinterpret_cast<const void*>(a); };
  // The size decides before the contents: two bytes of 9 are less than three bytes of 0.
  EXPECT_EQ(binaries(at(arena.binary({9, 9})), at(arena.binary({0, 0, 0}))), 1u);
  // The same bits are -1 for the signed form, hence less than 1, and the largest value for the
  // unsigned form, hence greater.
  EXPECT_EQ(signed64(~0ull, 1), 1u);
  EXPECT_EQ(unsigned64(~0ull, 1), 3u);
  EXPECT_EQ(signed64(0x100000000ull, 0xFFFFFFFFull), 3u) << "high words first";
  // Two sub-objects of one heap block are one object; blocks order by address.
  auto* object = kernel::AllocHeap(64);
  auto* other = kernel::AllocHeap(64);
  EXPECT_EQ(objects(object, object + 16), 2u);
  // Where the heap puts the blocks is not known beforehand, so the expected order is taken from
  // their addresses.
  EXPECT_EQ(objects(object + 8, other + 8), object < other ? 1u : 3u);
}

TEST_F(ComparisonApiFixture, UnifyFailsAndMustUnifyRaises) {
  auto* unify = exported<UnifyFunction>(unifyName);
  auto* mustUnify = exported<UnifyFunction>(mustUnifyName);
  // The same text at two addresses separates comparison by contents, used for strings, from
  // comparison by pointer, used for symbols.
  const TermAddress a1 = arena.text(u"same"), a2 = arena.text(u"same");
  EXPECT_FALSE(fails([&] { unify(lib(string), a1, a2); })) << "equal strings at two addresses";
  EXPECT_TRUE(fails([&] { unify(lib(symbol), a1, a2); })) << "symbols are the same pointer or differ";
  EXPECT_FALSE(fails([&] { unify(lib(symbol), a1, a1); }));
  EXPECT_TRUE(fails([&] { unify(lib(integer), 1, 2); }));
  EXPECT_FALSE(trapped([&] { mustUnify(lib(string), a1, a2); }).raised);
  const TrappedError error = trapped([&] { mustUnify(lib(string), arena.text(u"a"), arena.text(u"b")); });
  EXPECT_EQ(error.code, 333u);
  EXPECT_EQ(error.description, u"The term '\"a\"' cannot be matched with the term '\"b\"'");
  // This form takes the second term as finished text, so x appears without the quotes that
  // MustUnify puts around a string term.
  const TrappedError second = trapped([&] {
    exported<void CVX_STDCALL(const void*, std::uint32_t, const char16_t*)>(
        "?Error_TermsCannotBeMatched2@RunTime@CVX@@YGXQBVrTypeLibrary@12@PBXPBG@Z")(lib(integer), 7, u"x");
  });
  EXPECT_EQ(second.description, u"The term '7' cannot be matched with the term 'x'");
}

TEST_F(ComparisonApiFixture, DeepTermsCompareOnASmallStack) {
  // 100,000 cells of a list and 100,000 levels of nested terms, compared on a 64 KB stack.
  constexpr std::uint32_t depth = 100000;
  // Each level adds four cells of three words, 48 bytes, so the loop fills about 4.8 million of
  // the 8,388,608 bytes; a greater depth needs a larger arena.
  TermArena big = TermArena::atMachineAddresses(8u << 20);
  TypeDescriptorBuilder bigTypes(big);
  const TermAddress list = bigTypes.library(bigTypes.list(u"integer_list", integer));
  const TermAddress tree =
      bigTypes.library(bigTypes.compound(u"tree", {{u"leaf", {integer}, 0}, {u"node", {3, integer}, 0}}));
  struct Run {
    const void* library[2];
    std::uint32_t a[2], b[2];
    std::uint32_t result[2];
  } run{};
  // The terms grow from the inside out, so what is made first ends up deepest. The cell for i = 0
  // closes the list and holds 0 in one and 1 in the other; the innermost leaves hold 1 and 2. All
  // else is equal, so a comparison must go the whole way to find the difference.
  TermAddress a = big.words({2}), b = big.words({2}), deepA = big.words({1, 1}), deepB = big.words({1, 2});
  for (std::uint32_t i = 0; i < depth; ++i) {
    a = big.words({1, i, a});
    b = big.words({1, i == 0 ? 1u : i, b});
    // The nested term is the first argument and a 0 follows it, so a comparison cannot simply loop
    // on the last argument.
    deepA = big.words({2, deepA, 0});
    deepB = big.words({2, deepB, 0});
  }
  run = {{lib(list), lib(tree)}, {a, deepA}, {b, deepB}, {0, 0}};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // 65,536 bytes for 100,000 levels is less than one byte each, so a comparison that recursed per
  // level would overflow the stack.
  pthread_attr_setstacksize(&attributes, 64 * 1024);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attributes,
                [](void* r) -> void* {
                  auto* run = static_cast<Run*>(r);
                  // A thread made directly by pthread_create attaches itself to the kernel before
                  // its first call of an export and detaches after the last.
                  kernel::ThreadAttachCurrent();
                  auto* compareTerms = exported<Compare>(compareTermsName);
                  for (int i = 0; i < 2; ++i)
                    run->result[i] = compareTerms(run->library[i], run->a[i], run->b[i]);
                  kernel::ThreadDetachCurrent();
                  return nullptr;
                },
                &run),
            0);
  // The join comes before the results are read, and keeps run and the arena alive while the thread
  // uses them.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  EXPECT_EQ(run.result[0], 1u) << "the lists differ in their last cell";
  EXPECT_EQ(run.result[1], 1u) << "the terms differ at the deepest level";
}

} // namespace
} // namespace cvx::runtime::test
