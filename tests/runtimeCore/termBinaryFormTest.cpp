// The binary form of terms: known-answer bytes worked out by hand from the layout, round trips of
// random terms of every zoo domain, the refusals of bad and hostile data with their messages, a
// long list on a small stack, and a fixed-seed mutation run over the reader.
#include "runtimeCore/termBinaryForm.h"

#include "runtimeCore/coreError.h"
#include "runtimeCore/termComparison.h"
#include "termZoo.h"

#include <cmath>
#include <gtest/gtest.h>
#include <pthread.h>

namespace cvx::runtime::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// GoogleTest builds a new fixture for each test, so types, scopes and validator entries that one
// test adds are not seen by the next.
class BinaryFormFixture : public ::testing::Test {
protected:
  // Members are built in the order of declaration: the zoo and the memory view both use the arena,
  // so it has to stay first.
  TermArena arena{16u << 20};
  TermZoo zoo{arena};
  TermMemory memory = arena.memory();

  Bytes write(TermAddress library, TermWord term) { return termToBinaryBytes(memory, arena, library, term); }
  TermWord read(TermAddress library, const Bytes& bytes) {
    return binaryToTerm(memory, arena, zoo.validator, library, bytes);
  }
  // Same arguments as read, but a refusal comes back as an empty optional instead of a CoreError.
  std::optional<TermWord> tryRead(TermAddress library, const Bytes& bytes) {
    return tryBinaryToTerm(memory, arena, zoo.validator, library, bytes);
  }
  // Fact terms have no order; they are equal when they write the same bytes.
  bool equal(TermAddress library, TermWord a, TermWord b) {
    if (TypeView(memory, library).kind() == TypeKind::classFactsDatabaseType)
      return write(library, a) == write(library, b);
    return compareTerms(memory, arena, library, a, b) == CompareResult::equal;
  }
  // Low byte first, as the form stores words: 0x01020304 gives 04 03 02 01.
  static Bytes word(std::uint32_t w) {
    return {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8),
            static_cast<std::uint8_t>(w >> 16), static_cast<std::uint8_t>(w >> 24)};
  }
  static Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  }
  // The code and message of the error that reading raises.
  std::pair<std::uint32_t, std::string> readError(TermAddress library, const Bytes& bytes) {
    try {
      read(library, bytes);
    } catch (const CoreError& e) {
      return {static_cast<std::uint32_t>(e.code()),
              fillErrorTemplate(errorTemplate(e.code()), e.arguments())};
    }
    // Code 0 stands for a read that succeeded, so a case expecting 304 or 302 fails visibly when
    // the data is accepted.
    return {0, ""};
  }
};

// Writing is compared with the listed bytes and reading starts from those same bytes, not from the
// writer's output, so an error made alike in both directions still shows.
TEST_F(BinaryFormFixture, WritesTheKnownBytesOfEachKindAndReadsThemBack) {
  // Functors are numbered from 1 in the order given: g is 1 and f is 2. So f(1,"a") starts with
  // the word 2, followed by the integer and then the text in place.
  const TermAddress f =
      zoo.types.library(zoo.types.compound(u"f", {{u"g", {}, 0}, {u"f", {zoo.integer, zoo.string}, 0xFFFF}}));
  zoo.validator.descriptors.insert(memory.word(f));
  const TermAddress nil = arena.words({2});
  // In memory a list is a chain of cells, 1 with head and tail, ended by a cell holding 2. The
  // binary form has no cells: it is the count 2 and then the elements 1 and 2.
  const TermAddress list12 = arena.words({1, 1, arena.words({1, 2, nil})});
  // The 36 bytes include padding that the written form leaves out: byte 3, bytes 6 and 7, and
  // bytes 30 and 31 after the zero unit of "hi". That leaves 36 - 5 = 31 bytes in the expected
  // form.
  const TermAddress alignedValue = arena.allocate(36);
  {
    const std::uint8_t fields[36] = {0x41, 0, 0xFE, 0,    0x34, 0x12, 0, 0, 0, 0, 0, 0,
                                     0,    0, 0xF0, 0x3F, 7,    0,    0, 0, 0, 0, 0, 0,
                                     'h',  0, 'i',  0,    0,    0,    0, 0, 9, 0, 0, 0};
    std::memcpy(memory.writableBytes(alignedValue), fields, 36);
  }
  struct Case {
    const char* what;
    TermAddress library;
    TermWord term;
    Bytes bytes;
  };
  // The size word of a binary counts itself, so two data bytes give 6 and an empty binary gives 4.
  // A functorless compound has no functor number, and an any starts with the address of its
  // library.
  const Case cases[] = {
      {"empty string", zoo.string, arena.text(u""), {0, 0}},
      {"string", zoo.string, arena.text(u"a\u00e9"), {0x61, 0, 0xE9, 0, 0, 0}},
      {"symbol", zoo.symbol, arena.text(u"x"), {0x78, 0, 0, 0}},
      {"string8", zoo.string8, arena.text8("ab"), {0x61, 0x62, 0}},
      {"character", zoo.character, 0x4E2D, {0x2D, 0x4E}},
      {"binary", zoo.binary, arena.binary({1, 2}), {6, 0, 0, 0, 1, 2}},
      {"empty binary", zoo.binary, arena.binary({}), {4, 0, 0, 0}},
      {"integer 1", zoo.integer, 1, {1, 0, 0, 0}},
      {"int8 -2", zoo.int8, 0xFFFFFFFE, {0xFE}},
      {"word16", zoo.word16, 0x1234, {0x34, 0x12}},
      {"real 1.0", zoo.real, arena.real(1.0), {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
      {"real32 1.0", zoo.real4, 0x3F800000, {0, 0, 0x80, 0x3F}},
      {"integer64 -2",
       zoo.int64,
       arena.integer64(~std::uint64_t{1}),
       {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"enumeration", zoo.colour, 3, {3, 0, 0, 0}},
      {"empty list", zoo.integerList, nil, {0, 0, 0, 0}},
      {"list [1,2]", zoo.integerList, list12, {2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}},
      {"f(1,\"a\")", f, arena.words({2, 1, arena.text(u"a")}), {2, 0, 0, 0, 1, 0, 0, 0, 0x61, 0, 0, 0}},
      {"nullary functor", f, arena.words({1}), {1, 0, 0, 0}},
      {"functorless pair([],$[],green)",
       zoo.pair,
       arena.words({nil, arena.binary({}), 2}),
       {0, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0}},
      {"aligned record", zoo.record, alignedValue, {0x41, 0,    0xFE, 0x34, 0x12, 0, 0, 0, 0, 0, 0,
                                                    0xF0, 0x3F, 7,    0,    0,    0, 0, 0, 0, 0, 'h',
                                                    0,    'i',  0,    0,    0,    9, 0, 0, 0}},
      {"fact term", zoo.facts, arena.words({1, arena.text(u""), 5}), {1, 0, 0, 0, 0, 0, 5, 0, 0, 0}},
      {"any holding integer 7", zoo.any, arena.words({zoo.integer, 7}), join({word(zoo.integer), word(7)})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(write(c.library, c.term), c.bytes) << c.what;
    const TermWord back = read(c.library, c.bytes);
    EXPECT_TRUE(equal(c.library, c.term, back)) << c.what;
  }
}

// The generator has a fixed seed, so a failing domain and case number point to the same term on
// the next run.
TEST_F(BinaryFormFixture, RandomTermsOfEveryZooDomainComeBackEqual) {
  std::mt19937 random(19);
  for (TermAddress library : zoo.domains) {
    for (int n = 0; n < 60; ++n) {
      const TermWord term = zoo.randomTerm(library, random);
      const Bytes bytes = write(library, term);
      const TermWord back = read(library, bytes);
      ASSERT_TRUE(equal(library, term, back)) << "domain " << library << " case " << n;
      // Equal terms must also give equal bytes. This catches a difference that the comparison of
      // terms would pass over.
      ASSERT_EQ(write(library, back), bytes);
    }
  }
}

// Each case is read twice, once for the error code and once through the try form, so the two entry
// points cannot drift apart in what they refuse.
TEST_F(BinaryFormFixture, RefusesBadDataWith304AndTheTryFormFails) {
  // The first word of a library is the address of its type descriptor, and the scope is set there.
  // The messages below show the effect: 'main::integer' with a scope, '::string' without one.
  const TermAddress t = memory.word(zoo.integer);
  zoo.types.setScope(t, u"main");
  const TermAddress text = arena.text(u"not a library");
  struct Case {
    const char* what;
    TermAddress library;
    Bytes bytes;
  };
  // Numbers of functors and enumeration values start at 1, so 0 is as wrong as 4 in a domain of
  // three. Size 9 promises 9 - 4 = 5 data bytes where one is present.
  const Case cases[] = {
      {"a byte after the term", zoo.integer, {1, 0, 0, 0, 0}},
      {"a short integer", zoo.integer, {1, 0, 0}},
      {"nothing", zoo.integer, {}},
      {"a string without its zero unit", zoo.string, {0x61, 0}},
      {"an odd string", zoo.string, {0x61, 0, 0}},
      {"a binary size word below 4", zoo.binary, {3, 0, 0, 0}},
      {"a binary longer than the data", zoo.binary, {9, 0, 0, 0, 1}},
      {"functor number 0", zoo.shape, {0, 0, 0, 0}},
      {"functor number past the domain", zoo.shape, {4, 0, 0, 0}},
      {"enumeration value 0", zoo.colour, {0, 0, 0, 0}},
      {"enumeration value past the domain", zoo.colour, {4, 0, 0, 0}},
      {"a list of 2^32-1 elements in 4 bytes", zoo.integerList, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"a list of 2 elements with one present", zoo.integerList, {2, 0, 0, 0, 1, 0, 0, 0}},
      {"an any whose library is no address", zoo.any, join({word(0xDEADBEEF), word(1)})},
      {"an any whose library is a string", zoo.any, join({word(text), word(1)})},
      {"an any whose library is 0", zoo.any, join({word(0), word(1)})},
      {"an any whose library is misaligned", zoo.any, join({word(zoo.integer + 1), word(1)})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readError(c.library, c.bytes).first, 304u) << c.what;
    EXPECT_FALSE(tryRead(c.library, c.bytes).has_value()) << c.what;
  }
  EXPECT_EQ(readError(zoo.integer, {1, 0, 0, 0, 0}).second,
            "Invalid binary for the domain 'main::integer' in ::toTerm( $[01,00,00,00,00] )");
  // Twelve bytes are given and the message quotes the first ten, followed by dots, which keeps it
  // short for large data.
  EXPECT_EQ(readError(zoo.string, Bytes(12, 0x41)).second,
            "Invalid binary for the domain '::string' in ::toTerm( $[41,41,41,41,41,41,41,41,41,41 ... ] )");
}

TEST_F(BinaryFormFixture, RefusesAHugeListCountBeforeAllocating) {
  // Marks the arena's position. The last check allocates again and expects the very next address,
  // so a single block made by the refused reads would move it.
  const TermAddress before = arena.allocate(8);
  EXPECT_FALSE(tryRead(zoo.shapeList, {0xFF, 0xFF, 0xFF, 0xFF}).has_value());
  // 0x40000000 elements of 4 bytes make 2^32, which is 0 in 32 bits. A size check done in 32-bit
  // arithmetic would take this count as fitting.
  EXPECT_FALSE(tryRead(zoo.integerList, {0x00, 0x00, 0x00, 0x40, 1, 0, 0, 0}).has_value());
  // Three integers claimed, two present: refused by the count, before any cell exists.
  EXPECT_FALSE(tryRead(zoo.integerList, {3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}).has_value());
  EXPECT_EQ(arena.allocate(8), before + 8); // nothing was allocated in between
}

// Counts and sizes at their edges: least encoded sizes of each element kind (a list of empty
// texts needs only their zero units), the cap on elements that take no bytes, and inline arrays
// of structures, which only an aligned field can hold.
TEST_F(BinaryFormFixture, CountsAndSizesAtTheirEdges) {
  // A functorless compound without arguments writes no bytes, so the length of the data says
  // nothing about how many such elements a count may claim. Only a fixed cap, 65536 here, can stop
  // a huge one.
  const TermAddress empty = zoo.types.library(zoo.types.functorless(u"empty", {u"empty", {}, 0}));
  const TermAddress emptyList = zoo.types.library(zoo.types.list(u"empty*", empty));
  const auto list = [&](TermAddress element) { return zoo.types.library(zoo.types.list(u"l", element)); };
  const TermAddress short16 =
      zoo.types.library(zoo.types.aligned(u"short16", u"short16", {{zoo.int16, 0}}, 2));
  // Two elements of 2 bytes fill the first 4 bytes of the holder, so its integer field starts at
  // offset 4 and the whole takes 8.
  const TermAddress shorts = zoo.types.library(zoo.types.inlineArray(2, short16));
  const TermAddress holder =
      zoo.types.library(zoo.types.aligned(u"holder", u"holder", {{shorts, 0}, {zoo.integer, 4}}, 8));
  // A count word followed by the given number of zero bytes.
  const auto count = [](std::uint32_t n, std::size_t payload) {
    Bytes bytes = word(n);
    bytes.resize(4 + payload, 0);
    return bytes;
  };
  struct Case {
    const char* what;
    TermAddress library;
    Bytes bytes;
    bool reads;
  };
  const Case cases[] = {
      {"two empty strings", list(zoo.string), {2, 0, 0, 0, 0, 0, 0, 0}, true},
      {"two empty symbols", list(zoo.symbol), {2, 0, 0, 0, 0, 0, 0, 0}, true},
      {"two empty 8-bit strings", list(zoo.string8), {2, 0, 0, 0, 0, 0}, true},
      {"two characters", list(zoo.character), {2, 0, 0, 0, 0x41, 0, 0x42, 0}, true},
      {"three bytes", list(zoo.byte), {3, 0, 0, 0, 1, 2, 3}, true},
      {"three bytes, two present", list(zoo.byte), {3, 0, 0, 0, 1, 2}, false},
      {"65536 values of no bytes", emptyList, count(65536, 0), true},
      {"65537 values of no bytes", emptyList, count(65537, 0), false},
      {"2^32-1 values of no bytes", emptyList, count(0xFFFFFFFF, 0), false},
      {"inline structures in a field", holder, {1, 0, 0xFF, 0xFF, 7, 0, 0, 0}, true},
      {"inline structures with a byte missing", holder, {1, 0, 0xFF, 0xFF, 7, 0, 0}, false},
      {"inline structures outside a field", shorts, {1, 0, 2, 0}, false},
  };
  for (const Case& c : cases) {
    const std::optional<TermWord> back = tryRead(c.library, c.bytes);
    EXPECT_EQ(back.has_value(), c.reads) << c.what;
    // A term read against expectation has already failed the check above; it is not written out as
    // well.
    if (back && c.reads) {
      EXPECT_EQ(write(c.library, *back), c.bytes) << c.what;
    }
  }
  const TermWord fields = read(holder, {1, 0, 0xFF, 0xFF, 7, 0, 0, 0});
  // The bytes 01 00 FF FF are the shorts 1 and -1. They stay side by side in one little-endian
  // word, with no address in between.
  EXPECT_EQ(memory.word(fields, 0), 0xFFFF0001u) << "both shorts in the field's bytes";
  EXPECT_EQ(memory.word(fields, 1), 7u);
  // Eleven bytes are cut to ten and dots, while five are quoted whole.
  EXPECT_EQ(readError(zoo.integer, Bytes(11, 0)).second,
            "Invalid binary for the domain '::integer' in ::toTerm( $[00,00,00,00,00,00,00,00,00,00 ... ] )");
  EXPECT_EQ(readError(zoo.integer, Bytes(5, 0)).second,
            "Invalid binary for the domain '::integer' in ::toTerm( $[00,00,00,00,00] )");
}

// A union's word carries no tag, so the binary form has none: writing one is refused with 339
// and any data given for one with 304, whatever word it names (0, the data's own bytes, a block
// of the arena, past the arena). Inline unions whose alternatives could hold an address are
// refused the same way; those of plain numbers are copied. An inline structure is in the form of
// its type, field by field, so one that holds a text is read back with a text of its own.
TEST_F(BinaryFormFixture, UnionsAndElementsThatHoldAddressesAreNeverTakenFromData) {
  // Follows the library to its descriptor and takes the word after the count, which is the address
  // of the first alternative.
  const TermAddress circle = memory.word(memory.word(zoo.shapes), descriptor::unionCount + 1);
  const TermAddress labelled =
      zoo.types.aligned(u"labelled", u"labelled", {{zoo.integer, 0}, {zoo.string, 4}}, 8);
  // An inline array can only be read as a field, so it is wrapped in an aligned structure whose
  // single field is the array.
  const auto inlineOf = [&](TermAddress element, std::uint32_t count) {
    const TermAddress array = zoo.types.library(zoo.types.inlineArray(count, element));
    return zoo.types.library(zoo.types.aligned(u"holder", u"holder", {{array, 0}}, 4 * count));
  };
  // Builds the union descriptor by hand: the 2 is the count of alternatives and their addresses
  // follow it. One alternative, labelled, has a string field, which is enough to have the whole
  // union refused.
  const TermAddress withAddresses = zoo.types.library(arena.words(
      {static_cast<TermWord>(TypeKind::functorlessUnionType), arena.text(u"u"), 0, 0, 2, circle, labelled}));
  const TermAddress numbers = inlineOf(zoo.shapes, 2);
  const TermAddress unionsWithAddresses = inlineOf(withAddresses, 2);
  const TermAddress structuresWithAddresses = inlineOf(zoo.types.library(labelled), 1);
  // A genuine arena address makes the hardest case: the word would pass any test for a valid
  // address, yet it must be refused because it came from data. Adding 64 MB to it leads past the
  // 16 MB arena.
  const TermAddress block = arena.allocate(16);
  struct Case {
    const char* what;
    TermAddress library;
    Bytes bytes;
  };
  const Case refused[] = {
      {"a union word 0", zoo.shapes, word(0)},
      {"a union word of an arena block", zoo.shapes, word(block)},
      {"a union word past the arena", zoo.shapes, word(block + (64u << 20))},
      {"a union in an any", zoo.any, join({word(zoo.shapes), word(block)})},
      {"a list of unions", zoo.types.library(zoo.types.list(u"shapes*", zoo.shapes)),
       join({word(1), word(block)})},
      {"inline unions that may hold a text", unionsWithAddresses, Bytes(16, 0)},
      {"inline structures whose text has no zero", structuresWithAddresses, {7, 0, 0, 0, 0x61, 0}},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(readError(c.library, c.bytes).first, 304u) << c.what;
    EXPECT_FALSE(tryRead(c.library, c.bytes).has_value()) << c.what;
  }
  // Gives 0 when writing succeeds, which no check below accepts.
  const auto writeError = [&](TermAddress library, TermWord term) {
    try {
      write(library, term);
    } catch (const CoreError& e) {
      return static_cast<std::uint32_t>(e.code());
    }
    return 0u;
  };
  EXPECT_EQ(writeError(zoo.shapes, block), 339u);
  // The refusal also has to reach a union wrapped in an any, where the library is known only from
  // the value itself.
  EXPECT_EQ(writeError(zoo.any, arena.words({zoo.shapes, block})), 339u);
  EXPECT_EQ(writeError(unionsWithAddresses, arena.allocate(16)), 339u);
  // Plain numbers are copied as they are: the second element, bytes 02 00 03 00, becomes the word
  // 0x00030002.
  const Bytes two = {1, 0, 0, 0, 2, 0, 3, 0};
  const TermWord copied = read(numbers, two);
  EXPECT_EQ(memory.word(copied, 1), 0x00030002u);
  EXPECT_EQ(write(numbers, copied), two);
  // In the data the text follows the integer directly, as 61 00 00 00. In memory the second word
  // is instead the address of a text made by the reader, which is why the check goes through
  // memory.text.
  const Bytes labelledSevenA = {7, 0, 0, 0, 0x61, 0, 0, 0};
  const TermWord labelledInPlace = read(structuresWithAddresses, labelledSevenA);
  EXPECT_EQ(memory.word(labelledInPlace, 0), 7u);
  EXPECT_EQ(memory.text(memory.word(labelledInPlace, 1)), u"a");
  EXPECT_EQ(write(structuresWithAddresses, labelledInPlace), labelledSevenA);
}

// Binaries of a domain that may hold pointers are scanned, pointer-free ones are not; list cells
// are scanned in full only when their heads are pointers; empty values are the shared words.
TEST_F(BinaryFormFixture, BlocksAreAllocatedAsTheCollectorMustScanThem) {
  using Allocation = RecordingAllocator::Allocation;
  // Differs from the zoo's binary in that its blocks are expected as 'p' and not as 'f'.
  const TermAddress scannedBinary = zoo.types.library(zoo.types.simple(TypeKind::binaryType, u"binary", 0));
  struct Case {
    const char* what;
    TermAddress library;
    Bytes bytes;
    std::vector<Allocation> expected;
  };
  // The last number is the block size: 6 is a size word with two data bytes, 12 a cell of functor,
  // head and tail. A cell with a number as head still has an address in its tail, so it cannot be
  // a pointer-free block. Shared values expect no allocation at all.
  const Case cases[] = {
      {"pointer-free binary", zoo.binary, {6, 0, 0, 0, 1, 2}, {{'f', 0, 6}}},
      {"scanned binary", scannedBinary, {6, 0, 0, 0, 1, 2}, {{'p', 0, 6}}},
      {"cells of numbers, the shared empty list", zoo.integerList, {1, 0, 0, 0, 5, 0, 0, 0}, {{'m', 4, 12}}},
      {"cells of texts",
       zoo.types.library(zoo.types.list(u"s*", zoo.string)),
       {1, 0, 0, 0, 0, 0},
       {{'p', 0, 12}, {'f', 0, 2}}},
      {"the empty binary is shared", zoo.binary, {4, 0, 0, 0}, {}},
      {"an argument-less functor is shared", zoo.shape, {3, 0, 0, 0}, {}},
  };
  for (const Case& c : cases) {
    // A recorder for each case, so that blocks of an earlier case do not count.
    RecordingAllocator recorder(arena);
    ASSERT_TRUE(tryBinaryToTerm(memory, recorder, zoo.validator, c.library, c.bytes)) << c.what;
    EXPECT_TRUE(recorder.made == c.expected) << c.what;
  }
}

// Predicate values carry a code word and an object: the code must be known code, the object
// null or valid.
TEST_F(BinaryFormFixture, PredicateValuesNeedKnownCodeAndAValidObject) {
  const TermAddress arrow = zoo.types.library(zoo.types.simple(TypeKind::ravaveArrowType, u"p"));
  // Plain arena blocks stand in for code and object. Reading only asks the validator about the
  // addresses and does not run or follow them.
  const TermAddress code = arena.words({0xC3}), object = arena.words({0});
  zoo.validator.code.insert(code);
  zoo.validator.objects.insert(object);
  const struct {
    const char* what;
    TermWord code, object;
    // The addresses code + 4 and object + 4 lie right after registered ones, so they show that
    // being near a known address is not enough.
    bool reads;
  } cases[] = {
      {"known code, no object", code, 0, true},
      {"known code, valid object", code, object, true},
      {"code 0", 0, object, false},
      {"unknown code", code + 4, 0, false},
      {"an object that is no object", code, object + 4, false},
  };
  for (const auto& c : cases) {
    const std::optional<TermWord> back = tryRead(arrow, join({word(c.code), word(c.object)}));
    ASSERT_EQ(back.has_value(), c.reads) << c.what;
    if (back) {
      // The value read is a block of two words, the code first and the object second.
      EXPECT_EQ(memory.word(*back, 0), c.code) << c.what;
      EXPECT_EQ(memory.word(*back, 1), c.object) << c.what;
    }
  }
}

// Here the bytes have the right form and only the value is wrong, which gives code 302 and a
// message with the value and its bounds, not the 304 of malformed data.
TEST_F(BinaryFormFixture, ValuesOutsideTheDomainRaise302) {
  // The bytes 2C 01 below are 0x12C, or 300, which is above the upper bound of 255.
  const TermAddress b = zoo.types.library(zoo.types.unsignedDomain(u"b", 4, 0, 255));
  zoo.types.setScope(memory.word(b), u"main");
  EXPECT_EQ(
      readError(b, {0x2C, 1, 0, 0}),
      std::pair(302u, std::string("The value '300' is not in range [0 .. 255] of the domain 'main::b'")));
  EXPECT_FALSE(tryRead(b, {0x2C, 1, 0, 0}).has_value());
  // The byte 0xFA has to be taken as signed, -6. Read as 250 it would still be refused, but with
  // another value in the message.
  const TermAddress small = zoo.types.library(zoo.types.signedDomain(u"small", 1, -5, 5));
  EXPECT_EQ(readError(small, {0xFA}).second,
            "The value '-6' is not in range [-5 .. 5] of the domain '::small'");
  const TermAddress unit = zoo.types.library(zoo.types.realDomain(u"unit", 8, 0, 1, 15));
  EXPECT_EQ(readError(unit, {0, 0, 0, 0, 0, 0, 0, 0x40}).second,
            "The value '2' is not in range [0 .. 1] of the domain '::unit'");
  // Comparisons with a NaN are false, so a test that only looks for values below the minimum or
  // above the maximum would accept it.
  EXPECT_EQ(readError(unit, {0, 0, 0, 0, 0, 0, 0xF8, 0x7F}).first, 302u); // a NaN
  // 64-bit domains with bounds of their own: signed -5..5 and unsigned 10..2^32.
  const TermAddress signed64 = zoo.types.library(arena.words({20, arena.text(u"s64"), 0, 8, ~4u, ~0u, 5, 0}));
  // Bounds are stored low word first: 10, 0 is 10 and 0, 1 is 2^32. In the signed domain ~4u, ~0u
  // is -5.
  const TermAddress unsigned64 = zoo.types.library(arena.words({21, arena.text(u"u64"), 0, 8, 10, 0, 0, 1}));
  EXPECT_EQ(readError(signed64, {6, 0, 0, 0, 0, 0, 0, 0}).second,
            "The value '6' is not in range [-5 .. 5] of the domain '::s64'");
  EXPECT_EQ(readError(signed64, {0xFA, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}).first, 302u);
  // FB followed by FF bytes is -5, the lower bound itself; the range includes its ends.
  EXPECT_TRUE(tryRead(signed64, {0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}).has_value());
  EXPECT_EQ(readError(unsigned64, {9, 0, 0, 0, 0, 0, 0, 0}).second,
            "The value '9' is not in range [10 .. 4294967296] of the domain '::u64'");
  EXPECT_EQ(readError(unsigned64, {1, 0, 0, 0, 1, 0, 0, 0}).first, 302u);
  // Exactly 2^32, the upper bound. Its low word is 0, less than the 10 of the lower bound, so
  // comparing the halves separately would wrongly refuse it.
  EXPECT_TRUE(tryRead(unsigned64, {0, 0, 0, 0, 1, 0, 0, 0}).has_value());
}

TEST_F(BinaryFormFixture, AnyValuesWithRandomLibraryWordsAreRefused) {
  std::mt19937 random(4);
  for (int n = 0; n < 2000; ++n) {
    const TermWord library = static_cast<TermWord>(random());
    // A random word may by chance name something the reader knows. Such a word says nothing about
    // refusal and is left out.
    if (zoo.validator.descriptors.count(library) != 0) continue;
    const bool known = std::find(zoo.domains.begin(), zoo.domains.end(), library) != zoo.domains.end();
    if (known) continue;
    EXPECT_FALSE(tryRead(zoo.any, join({word(library), word(1)})).has_value()) << library;
  }
}

// Recursion by element would need 70000 frames in 65536 bytes, less than one byte for each. The
// test therefore passes only if writing, reading and comparing all walk the list in a loop.
TEST_F(BinaryFormFixture, SeventyThousandElementsGoBothWaysOnA64KBStack) {
  TermAddress list = arena.words({2});
  // Each step puts a new cell in front of the list, so the elements run from 69999 down to 0.
  for (std::uint32_t i = 0; i < 70000; ++i) list = arena.words({1, i, list});
  // The thread function takes a single pointer, so this carries the inputs in and the results out.
  struct Job {
    TermArena* arena;
    TermZoo* zoo;
    TermAddress list;
    bool equal = false;
    std::size_t size = 0;
  } job{&arena, &zoo, list};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 64 * 1024);
  pthread_t thread;
  // The lambda captures nothing, since only then does it convert to the plain function pointer
  // that pthread_create takes.
  ASSERT_EQ(pthread_create(
                &thread, &attributes,
                [](void* p) -> void* {
                  auto& job = *static_cast<Job*>(p);
                  const TermMemory memory = job.arena->memory();
                  const Bytes bytes = termToBinaryBytes(memory, *job.arena, job.zoo->integerList, job.list);
                  job.size = bytes.size();
                  // Reading and comparing also happen on the small stack, not after the join on
                  // the large one.
                  const TermWord back =
                      binaryToTerm(memory, *job.arena, job.zoo->validator, job.zoo->integerList, bytes);
                  job.equal = compareTerms(memory, *job.arena, job.zoo->integerList, job.list, back) ==
                              CompareResult::equal;
                  return nullptr;
                },
                &job),
            0);
  // The job lives on this stack and the thread writes into it. Its results may be looked at, and
  // the function left, only after the join.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  // One count word and 4 bytes for each element, 280004 in all.
  EXPECT_EQ(job.size, 4u + 4 * 70000);
  EXPECT_TRUE(job.equal);
}

TEST_F(BinaryFormFixture, StreamReadingReports319AtTheEnd) {
  // The length is given because the text contains a zero unit, at which a text built from the
  // pointer alone would end.
  const std::u16string data(u"\x0001\x0000\x0002", 3); // bytes 01 00 00 00 02 00
  StringSource source(data);
  InputStream stream(source);
  // Takes 4 of the 6 bytes. The next read finds only two and must report the end of the stream,
  // not bad data.
  EXPECT_EQ(readBinaryTermFromStream(stream, memory, arena, zoo.validator, zoo.integer), 1u);
  try {
    readBinaryTermFromStream(stream, memory, arena, zoo.validator, zoo.integer);
    ADD_FAILURE() << "no error";
  } catch (const CoreError& e) {
    EXPECT_EQ(e.code(), ErrorCode::unexpectedEndOfStream);
  }
}

// A stream holds terms one after another: its values are taken without range checks, and a size
// word below 4 is bad data, not a short stream.
TEST_F(BinaryFormFixture, StreamReadingSkipsRangeChecksAndRefusesSmallSizes) {
  // The same domain refuses 300 with error 302 when it is read from a binary; from the stream
  // below 300 comes back as it is.
  const TermAddress b = zoo.types.library(zoo.types.unsignedDomain(u"b", 4, 0, 255));
  const TermAddress unit = zoo.types.library(zoo.types.realDomain(u"unit", 8, 0, 1, 15));
  const TermAddress small64 = zoo.types.library(arena.words({20, arena.text(u"s64"), 0, 8, 0, 0, 5, 0}));
  // Ten units: two for the first value and four for each of the others. A read takes exactly the
  // bytes of its term, so the calls have to follow this order.
  const std::u16string data(u"\x012C\x0000"              // 300
                            u"\x0000\x0000\x0000\x4000"  // 2.0
                            u"\x0009\x0000\x0000\x0000", // 9 as 64 bits
                            10);
  StringSource source(data);
  InputStream stream(source);
  EXPECT_EQ(readBinaryTermFromStream(stream, memory, arena, zoo.validator, b), 300u);
  // A real comes back as the address of its 8 bytes. Word 1 is the high half, which is 0x40000000
  // for 2.0.
  EXPECT_EQ(memory.word(readBinaryTermFromStream(stream, memory, arena, zoo.validator, unit), 1),
            0x40000000u);
  EXPECT_EQ(memory.word(readBinaryTermFromStream(stream, memory, arena, zoo.validator, small64)), 9u);

  // Four more bytes follow the size, so the stream is not short and only the size itself can be
  // the cause of the error.
  const std::u16string smallSize(u"\x0003\x0000\x0201\x0403", 4); // size 3, then data
  StringSource smallSource(smallSize);
  InputStream smallStream(smallSource);
  try {
    readBinaryTermFromStream(smallStream, memory, arena, zoo.validator, zoo.binary);
    ADD_FAILURE() << "no error";
  } catch (const CoreError& e) {
    EXPECT_EQ(e.code(), ErrorCode::invalidBinary);
  }
}

// Mutated forms of valid data: each read ends in a term or a refusal, never in a crash, a hang or
// an allocation beyond the arena.
TEST_F(BinaryFormFixture, MutatedDataIsReadOrRefusedButNeverFollowedBlindly) {
  // The fixed seed makes a failing mutation come back in the next run.
  std::mt19937 random(133);
  for (TermAddress library : zoo.readerDomains) {
    for (int n = 0; n < 40; ++n) {
      // A union value has no written form: its data is a random word.
      Bytes bytes = library == zoo.shapes ? word(static_cast<std::uint32_t>(random()))
                                          : write(library, zoo.randomTerm(library, random));
      // Each round starts again from the valid bytes, so mutations do not pile up and the data
      // stays close to a form the reader accepts.
      for (int m = 0; m < 8; ++m) {
        Bytes mutated = bytes;
        switch (random() % 4) {
        case 0:
          // A value may have no bytes at all, and a remainder by a size of 0 is undefined.
          if (!mutated.empty())
            mutated[random() % mutated.size()] ^= static_cast<std::uint8_t>(1u << random() % 8);
          break;
        case 1:
          // The new length runs from 0 to the full size, so empty data and uncut data both occur.
          mutated.resize(random() % (mutated.size() + 1));
          break;
        case 2:
          // The + 1 lets the position be the end too, which adds a byte after the term.
          mutated.insert(mutated.begin() + static_cast<std::ptrdiff_t>(random() % (mutated.size() + 1)),
                         static_cast<std::uint8_t>(random()));
          break;
        default:
          // With fewer than 4 bytes the subtraction below would give 0 or wrap around. From 4 on,
          // the start is at most size - 4 and the whole word fits.
          if (mutated.size() >= 4) {
            const std::size_t at = random() % (mutated.size() - 3);
            const Bytes w = word(static_cast<std::uint32_t>(random()));
            std::copy(w.begin(), w.end(), mutated.begin() + static_cast<std::ptrdiff_t>(at));
          }
        }
        const std::optional<TermWord> back = tryRead(library, mutated);
        if (back) {
          // Whatever is accepted has to write back to exactly the data it came from, so the reader
          // may neither skip a byte nor repair one silently.
          EXPECT_EQ(write(library, *back), mutated);
        }
      }
    }
  }
}

} // namespace
} // namespace cvx::runtime::test
