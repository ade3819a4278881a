// The universal type and general conversion through the exports bound by decorated name: the
// conversion table's cases, identity of structures and unions, numbers, the 332 text, failure in
// the failing form, 339 for the fact-database kinds, and the generic-interface check of object
// conversion with two instances of one interface.
#include "objectFixture.h"
#include "runtimeCore/typeDescriptorBuilder.h"
#include "runtimeTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace cvx::runtime::test {
namespace {

constexpr std::uint32_t raise = 2, fail = 1;

using ToAny = const void* CVX_STDCALL(TermAddress, std::uint32_t);
using FromAny = std::uint32_t CVX_STDCALL(TermAddress, TermAddress, std::uint32_t);
using FromAnyToNumber = void CVX_STDCALL(TermAddress, TermAddress, std::uint32_t, void*);
using General = void CVX_STDCALL(TermAddress, TermAddress, std::uint32_t, std::uint32_t, std::uint32_t,
                                 void*);

class ConversionApiFixture : public ::testing::Test {
protected:
  TermArena arena = TermArena::atMachineAddresses();
  TypeDescriptorBuilder types{arena};
  TermMemory memory = arena.memory();
  TermAddress integer = scoped(types.signedDomain(u"i", 4, INT32_MIN, INT32_MAX));
  TermAddress small = scoped(types.signedDomain(u"small", 1, -100, 100));
  TermAddress string = scoped(types.simple(TypeKind::stringType, u"s"));
  TermAddress symbol = scoped(types.simple(TypeKind::symbolType, u"sym"));
  TermAddress string8 = scoped(types.simple(TypeKind::string8Type, u"s8"));
  TermAddress pointer = scoped(types.simple(TypeKind::pointerType, u"p"));
  TermAddress real = scoped(types.realDomain(u"r", 8, -1e308, 1e308, 15));
  TermAddress real32 = scoped(types.realDomain(u"r32", 4, -1e38, 1e38, 7));
  TermAddress any = scoped(types.simple(TypeKind::anyType, u"any"));

  ToAny* toAny = exported<ToAny>("?toAny@RunTime@CVX@@YGPBVanyTermValue@12@QBVrTypeLibrary@12@PBX@Z");
  FromAny* fromAny = exported<FromAny>("?convertFromUniversalType@RunTime@CVX@@YGPBXQBVrTypeLibrary@12@"
                                       "QBVanyTermValue@12@W4boolean@_builtIn_class@@@Z");
  FromAnyToNumber* fromAnyToNumber =
      exported<FromAnyToNumber>("?convertFromUniversalType2numericType@RunTime@CVX@@"
                                "YGXQBVrNumericTypeDescriptor_common@12@QBVanyTermValue@12@W4"
                                "boolean@_builtIn_class@@PAX@Z");
  General* general = exported<General>(
      "?generalConversion@RunTime@CVX@@YGXQBVrTypeLibrary@12@0PBXIW4boolean@_builtIn_class@@QAX@Z");

  TermAddress scoped(TermAddress descriptor) {
    types.setScope(descriptor, u"main");
    return types.library(descriptor);
  }
  TermAddress anyOf(TermAddress library, TermWord value) {
    return static_cast<TermAddress>(reinterpret_cast<std::uintptr_t>(toAny(library, value)));
  }
  // generalConversion's result word, or nothing when it failed.
  std::optional<std::uint32_t> convert(TermAddress target, TermAddress source, std::uint32_t value,
                                       std::uint32_t flags = 2) {
    std::uint32_t out = 0xDEADBEEF;
    if (fails([&] { general(target, source, value, flags, fail, &out); })) return std::nullopt;
    return out;
  }
  double realAt(std::uint32_t address) {
    double value;
    std::memcpy(&value, reinterpret_cast<const void*>(address), 8);
    return value;
  }
};

TEST_F(ConversionApiFixture, UniversalValues) {
  const TermAddress text = arena.text(u"hello");
  const TermAddress held = anyOf(string, text);
  EXPECT_EQ(memory.word(held, 0), string);
  EXPECT_EQ(memory.word(held, 1), text);
  EXPECT_EQ(anyOf(any, held), held) << "never wrapped twice";
  EXPECT_EQ(fromAny(any, held, raise), held);
  const std::uint32_t interned = fromAny(symbol, held, raise);
  EXPECT_NE(interned, text);
  EXPECT_EQ(std::u16string_view(reinterpret_cast<const char16_t*>(interned)), u"hello");
  EXPECT_EQ(fromAny(symbol, anyOf(string, arena.text(u"hello")), raise), interned) << "interned";
  EXPECT_EQ(fromAny(pointer, held, raise), text);
  EXPECT_TRUE(fails([&] { fromAny(string8, held, fail); }));
  const TrappedError error = trapped([&] { fromAny(string, anyOf(integer, 5), raise); });
  EXPECT_EQ(error.code, 332u);
  EXPECT_EQ(error.description, u"The value '5' of type 'main::i' cannot be converted to type 'main::s'");
  EXPECT_TRUE(fails([&] { fromAny(string, anyOf(integer, 5), fail); }));
  // Numbers out of the universal type, into the target's size.
  std::uint8_t byte[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  fromAnyToNumber(memory.word(small), anyOf(integer, 42), raise, byte);
  EXPECT_EQ(byte[0], 42);
  EXPECT_EQ(byte[1], 0xEE) << "only the target's size is written";
  EXPECT_EQ(trapped([&] { fromAnyToNumber(memory.word(small), anyOf(integer, 1000), raise, byte); }).code,
            302u);
  // The failing form fails where the raising form raises its range error, and writes nothing.
  EXPECT_TRUE(fails([&] { fromAnyToNumber(memory.word(small), anyOf(integer, 1000), fail, byte); }));
  EXPECT_EQ(byte[0], 42);
  fromAnyToNumber(memory.word(small), anyOf(integer, -100), fail, byte);
  EXPECT_EQ(byte[0], 0x9C) << "a value in range still converts";
}

TEST_F(ConversionApiFixture, NumbersAndTheTable) {
  // Reals convert to reals only.
  std::uint32_t single = 0;
  const auto wide = convert(real32, real, arena.real(2.5));
  ASSERT_TRUE(wide);
  std::memcpy(&single, &*wide, 4);
  float f;
  std::memcpy(&f, &single, 4);
  EXPECT_EQ(f, 2.5f);
  EXPECT_FALSE(convert(integer, real, arena.real(2.5)));
  // Integers convert to any numeric domain; a real result as a new block (flags bit 0).
  const auto asReal = convert(real, integer, 7, 3);
  ASSERT_TRUE(asReal);
  EXPECT_EQ(realAt(*asReal), 7.0);
  EXPECT_EQ(convert(small, integer, 9), std::optional<std::uint32_t>(0xDEADBE09)) << "one byte written";
  EXPECT_FALSE(convert(small, integer, 101)) << "out of range: the failing form fails";
  EXPECT_FALSE(convert(real32, real, arena.real(1e300))) << "a real out of range fails too";
  EXPECT_EQ(convert(integer, integer, 42, 3), 42u) << "one descriptor: the word itself, no block for 4 bytes";
  EXPECT_EQ(convert(small, small, 0x1FF, 3), std::optional<std::uint32_t>(0xDEADBEFF)) << "one byte copied";
  // Simple kinds by the table.
  const TermAddress text = arena.text(u"t");
  EXPECT_EQ(convert(pointer, string, text), text);
  EXPECT_EQ(convert(string, symbol, text), text);
  EXPECT_FALSE(convert(string8, string, text));
  EXPECT_FALSE(convert(string, integer, 1));
  // Into the universal type: an 8-byte real given by address is copied into a block of its own.
  double value = 1.25;
  const auto held =
      convert(any, real, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&value)), 0);
  ASSERT_TRUE(held);
  value = 0;
  EXPECT_EQ(realAt(memory.word(*held, 1)), 1.25);
  // A 4-byte number is its own term word, whatever the flags say.
  const auto heldInteger = convert(any, integer, 9, 0);
  ASSERT_TRUE(heldInteger);
  EXPECT_EQ(memory.word(*heldInteger, 0), integer);
  EXPECT_EQ(memory.word(*heldInteger, 1), 9u);
}

TEST_F(ConversionApiFixture, StructuresUnionsAndGenericDomains) {
  const TermAddress recordDescriptor = types.aligned(u"record", u"record", {{integer, 0}}, 4);
  const TermAddress otherDescriptor = types.functorless(u"other", {u"other", {integer}, 0});
  const TermAddress listing =
      types.library(arena.words({24, arena.text(u"listing"), 0, 0, 2, otherDescriptor, recordDescriptor}));
  const TermAddress notListing =
      types.library(arena.words({24, arena.text(u"notListing"), 0, 0, 1, otherDescriptor}));
  const TermAddress record = types.library(recordDescriptor);
  const TermAddress value = arena.words({5});
  EXPECT_EQ(convert(record, types.library(recordDescriptor), value), value);
  EXPECT_EQ(convert(listing, record, value), value);
  EXPECT_FALSE(convert(notListing, record, value));
  const TermAddress listDescriptor = types.list(u"list", 3 + 4, 1);
  const TermAddress nil = arena.words({2});
  EXPECT_FALSE(convert(types.genericLibrary(listDescriptor, {integer}),
                       types.genericLibrary(listDescriptor, {string}), nil));
  EXPECT_EQ(convert(types.genericLibrary(listDescriptor, {integer}),
                    types.genericLibrary(listDescriptor, {integer}), nil),
            nil);
  // The fact-database kinds are no values a conversion knows.
  for (TypeKind kind : {TypeKind::classFactsDatabaseType, TypeKind::objectFactsDatabaseType}) {
    const TermAddress facts = types.library(types.compound(u"db", {{u"f", {}, 0}}, kind));
    EXPECT_EQ(trapped([&] {
                std::uint32_t out;
                general(facts, facts, nil, 2, raise, &out);
              }).code,
              339u);
  }
}

// An empty list held by the universal type converts to every list type, in both forms; a non-empty
// list only to its own type.
TEST_F(ConversionApiFixture, AUniversalEmptyListConvertsToEveryListType) {
  const TermAddress listDescriptor = types.list(u"list", 3 + 4, 1);
  const auto listOf = [&](TermAddress element) { return types.genericLibrary(listDescriptor, {element}); };
  const TermAddress placeholder = scoped(types.compound(u"_someType", {{u"_someType", {}, 0}}));
  const TermAddress nil = arena.words({2});
  const TermAddress words = arena.words({1, arena.text(u"w"), nil});
  const TermAddress emptyAsWritten = anyOf(listOf(placeholder), nil);
  for (const std::uint32_t form : {raise, fail}) {
    EXPECT_EQ(fromAny(listOf(string), emptyAsWritten, form), nil);
    EXPECT_EQ(fromAny(listOf(listOf(integer)), emptyAsWritten, form), nil);
    EXPECT_EQ(fromAny(listOf(integer), anyOf(listOf(string), nil), form), nil);
    EXPECT_EQ(fromAny(listOf(string), anyOf(listOf(string), words), form), words);
  }
  EXPECT_TRUE(fails([&] { fromAny(listOf(integer), anyOf(listOf(string), words), fail); }));
  EXPECT_EQ(trapped([&] { fromAny(listOf(integer), anyOf(listOf(string), words), raise); }).code, 332u);
  EXPECT_EQ(trapped([&] { fromAny(string, emptyAsWritten, raise); }).code, 332u) << "a list is no string";
  // The general conversion of a universal value takes the same way.
  std::uint32_t out = 0;
  general(listOf(string), any, emptyAsWritten, 2, raise, &out);
  EXPECT_EQ(out, nil);
}

// Overwrites a stretch of the stack below the caller, so that stale words of earlier calls keep no
// block alive in a conservative collection.
__attribute__((noinline)) void scrubStack() {
  volatile char area[16 * 1024];
  std::memset(const_cast<char*>(area), 0, sizeof area);
}

// Boxes n 8-byte numbers (the bytes of `first` + i) on the heap and keeps each only through the
// universal value made of it; the weak links watch the boxes.
__attribute__((noinline)) void holdWideNumbers(ToAny* toAny, TermAddress library, std::uint64_t first,
                                               const void** holders, std::vector<void*>& weak) {
  for (std::size_t i = 0; i < weak.size(); ++i) {
    auto* box = kernel::AllocAtomicHeapWithContext(8, 3, 0);
    const std::uint64_t number = first + i;
    std::memcpy(box, &number, 8);
    holders[i] = toAny(library, static_cast<TermWord>(reinterpret_cast<std::uintptr_t>(box)));
    weak[i] = box;
    kernel::RegisterWeakPointer(&weak[i], box);
  }
}

// Freed 8-byte blocks are handed out again and filled, so that a box freed too early reads wrong.
__attribute__((noinline)) void fillFreedBlocks() {
  for (int i = 0; i < 4096; ++i) std::memset(kernel::AllocAtomicHeapWithContext(8, 3, 0), 0xEE, 8);
}

// A universal value of a number wider than a word holds the address of the number's box; the box
// lives as long as the value, however often the collector runs and whatever is allocated after.
TEST_F(ConversionApiFixture, AUniversalValueKeepsTheBoxOfAWideNumberAlive) {
  const struct {
    const char* name;
    TermAddress library;
  } cases[] = {{"integer64", scoped(types.integer64Domain(u"i64", true))},
               {"unsigned64", scoped(types.integer64Domain(u"u64", false))},
               {"real", real}};
  constexpr std::size_t n = 32;
  constexpr std::uint64_t first = 0x0123456789ABCD00u;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<void*> weak(n, nullptr);
    auto** holders = reinterpret_cast<const void**>(kernel::AllocUncollectableHeap(n * sizeof(void*)));
    holdWideNumbers(toAny, c.library, first, holders, weak);
    scrubStack();
    kernel::GarbageCollector();
    kernel::GarbageCollector();
    fillFreedBlocks();
    std::size_t kept = 0, readBack = 0;
    for (std::size_t i = 0; i < n; ++i) {
      kept += weak[i] != nullptr;
      std::uint64_t number = 0;
      fromAnyToNumber(memory.word(c.library),
                      static_cast<TermAddress>(reinterpret_cast<std::uintptr_t>(holders[i])), raise, &number);
      readBack += number == first + i;
    }
    EXPECT_EQ(kept, n) << "every box is kept by its universal value";
    EXPECT_EQ(readBack, n) << "every number reads back";
    for (void*& link : weak) kernel::UnRegisterWeakPointer(&link);
    kernel::ReleaseHeap(holders);
  }
}

TEST_F(ConversionApiFixture, GenericInterfacesCheckTheClassesTypeArguments) {
  // Interface j{T} (one type parameter) implemented by a generic class c{T} whose object keeps
  // T's library at byte 4; the object's other interface i has no parameters.
  ObjectFixture objects(arena);
  const TermAddress genericJ = arena.words({3, arena.text(u"j"), 0, 0, 0, 202, 0, 1});
  const TermAddress interfaceI = objects.interfaceI;
  const TermAddress classType = arena.words({19, arena.text(u"c"), 0, 0});
  const TermAddress classRecord = arena.words({0, 0, 0, 0, 0, 0, 0, classType});
  const TermAddress parameters = arena.words({1, 0, 4, 0});
  const TermAddress tableWithRecord =
      arena.words({parameters, 0, classRecord, 2, arena.words({interfaceI, 0}),
                   arena.words({genericJ, 0, 0, arena.words({3 + 4})})});
  const TermAddress object = arena.words(
      {objects.virtualTable(arena.words({objects.classDescriptor, 0, tableWithRecord + 12})), integer});
  const auto interfaceType = [&](TermAddress interface, std::vector<TermAddress> arguments) {
    return types.genericLibrary(arena.words({19, arena.text(u"t"), 0, interface}), arguments);
  };
  const TermAddress source = interfaceType(interfaceI, {});
  EXPECT_EQ(convert(interfaceType(genericJ, {integer}), source, object), object);
  EXPECT_FALSE(convert(interfaceType(genericJ, {string}), source, object)) << "T is integer, not string";
  EXPECT_EQ(convert(interfaceType(genericJ, {integer}), source, 0), 0u) << "null converts to null";
}

} // namespace
} // namespace cvx::runtime::test
