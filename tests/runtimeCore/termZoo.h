// A zoo of domains of every kind that the readers of outside input take (all but the words that
// only mean something in the process that wrote them), built in a term arena, with a validator
// that knows the zoo's descriptors and a maker of random terms of any zoo domain. Round trips,
// hostile-input tables and the mutation tests of the binary and text readers share it.
#pragma once

#include "platform/textEncoding.h"
#include "runtimeCore/termValidator.h"
#include "runtimeCore/typeDescriptorBuilder.h"

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace cvx::runtime::test {

// Knows the descriptors registered with it, the objects and code addresses it is told of, and
// reads only inside the arena.
class ArenaValidator final : public TermValidator {
public:
  explicit ArenaValidator(const TermArena& arena) : arena_(arena) {}
  bool readable(TermAddress address, std::uint32_t bytes) const override {
    return arena_.contains(address, bytes);
  }
  // Only exact addresses count: an address inside a registered descriptor is unknown unless it was
  // inserted itself.
  bool isTypeDescriptor(TermAddress descriptor) const override { return descriptors.count(descriptor) != 0; }
  bool isObject(TermAddress reference) const override { return objects.count(reference) != 0; }
  bool isCode(TermAddress address) const override { return code.count(address) != 0; }

  // Public so that a test can add entries at any time. TermZoo fills only `descriptors`; `objects`
  // and `code` stay empty until a test inserts into them.
  std::set<TermAddress> descriptors, objects, code;

private:
  // Held by reference, so the arena must outlive the validator, and blocks allocated later become
  // readable without telling it.
  const TermArena& arena_;
};

// Allocates from an arena and records how each block was asked for, so that tests see which
// blocks the collector would scan; serves shared words 0 to 256 from a table of its own.
class RecordingAllocator final : public TermAllocator {
public:
  struct Allocation {
    char how; // 'p' scanned, 'f' pointer-free, 'm' by pointer mask
    std::uint32_t mask, bytes;
    bool operator==(const Allocation&) const = default;
  };
  // The table comes straight from the arena and not through record(), so it never shows up in
  // `made`. It holds 257 words because 0 and 256 are both included.
  explicit RecordingAllocator(TermArena& arena) : arena_(arena), shared_(arena.allocate(4 * 257)) {
    for (std::uint32_t v = 0; v <= 256; ++v) arena.set(shared_, v, v);
  }
  TermAddress allocate(std::uint32_t bytes) override { return record({'p', 0, bytes}); }
  TermAddress allocatePointerFree(std::uint32_t bytes) override { return record({'f', 0, bytes}); }
  TermAddress allocateWithMask(std::uint32_t mask, std::uint32_t bytes) override {
    return record({'m', mask, bytes});
  }
  // Word v lies at shared_ + 4 * v, so 3 is found at shared_ + 12. Above 256 the answer is 0,
  // meaning no shared word.
  TermAddress sharedWord(std::uint32_t value) override { return value <= 256 ? shared_ + 4 * value : 0; }

  std::vector<Allocation> made;

private:
  // The three ways of allocating differ only in what is noted here; the arena itself is given
  // nothing but the size.
  TermAddress record(const Allocation& allocation) {
    made.push_back(allocation);
    return arena_.allocate(allocation.bytes);
  }
  TermArena& arena_;
  TermAddress shared_;
};

class TermZoo {
public:
  // `arena`, `types` and `validator` are initialised before the body runs, which build() needs
  // since it allocates from the first two and registers with the third.
  explicit TermZoo(TermArena& arena) : arena(arena), types(arena), validator(arena) { build(); }

  TermArena& arena;
  TypeDescriptorBuilder types;
  ArenaValidator validator;
  // Every zoo domain; the first ones are the leaves.
  std::vector<TermAddress> domains;
  // These are libraries, as returned by known(), not descriptors. A test that wants the descriptor
  // reads the first word of the library.
  TermAddress string, symbol, string8, character, binary, int8, int16, integer, byte, word16, unsigned32,
      real, real4, int64, unsigned64, colour, point, shape, integerList, shapeList, pair, record, any, facts;
  // A union of two aligned structures, "circle" and "square". Its values carry no tag, so no
  // writer writes them in a form that reads back: it stays out of `domains` (whose terms make
  // round trips) and joins them in `readerDomains`, what the readers of outside input are fed.
  TermAddress shapes;
  std::vector<TermAddress> readerDomains;

  // A text of a `shapes` value, naming its alternative (circle(N) or square(N,N)).
  static std::u16string shapesText(std::mt19937& random) {
    // Gives -100 to 99, which fits the integer of a circle as well as the int16 fields of a
    // square.
    const auto number = [&] {
      return platform::utf8ToUtf16(std::to_string(static_cast<int>(random() % 200) - 100));
    };
    if (random() % 2 == 0) return u"circle(" + number() + u")";
    return u"square(" + number() + u"," + number() + u")";
  }

  // A random term of the domain; nesting stops at `depth`.
  TermWord randomTerm(TermAddress library, std::mt19937& random, int depth = 3) {
    const TermMemory memory = arena.memory();
    const TypeView type(memory, library);
    // A number from 0 to n - 1. n must not be 0, since it is the divisor.
    auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); };
    switch (type.kind()) {
    case TypeKind::stringType:
    case TypeKind::symbolType:
      return arena.text(randomText(random));
    case TypeKind::string8Type:
      // The sample has five characters, so pick(6) gives every prefix from the empty one to the
      // whole, quote and backslash included.
      return arena.text8(std::string("ab\"\\x").substr(0, pick(6)));
    case TypeKind::characterType:
      // Asking for at least one character keeps index 0 inside the text.
      return randomText(random, 1)[0];
    case TypeKind::binaryType: {
      std::vector<std::uint8_t> bytes(pick(5));
      for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
      return arena.binary(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }
    case TypeKind::signedIntegralType:
    case TypeKind::unsignedIntegralType: {
      const std::uint32_t lo = type.descriptorWord(descriptor::lowerBound);
      const std::uint32_t hi = type.descriptorWord(descriptor::upperBound);
      // Unsigned subtraction gives the right width for signed domains too: for int8, 0x7F -
      // 0xFFFFFF80 wraps to 0xFF, that is 256 values.
      const std::uint32_t span = hi - lo;
      // For a domain covering all 32-bit values span + 1 would wrap to 0 and pick would divide by
      // it, so that case takes the raw random number.
      const std::uint32_t value =
          lo + (span == 0xFFFFFFFF ? static_cast<std::uint32_t>(random()) : pick(span + 1));
      // Narrow values keep only their own bytes: -1 in int8 turns from 0xFFFFFFFF into 0xFF. Size
      // 4 is returned as it is because shifting a 32-bit 1 by 32 is undefined.
      return type.numericSize() == 4 ? value : value & ((1u << 8 * type.numericSize()) - 1);
    }
    case TypeKind::floatType: {
      const double values[] = {0.0, -1.5, 0.1, 1e300, -2.5e-300, 123456.789};
      const double value = values[pick(6)];
      if (type.numericSize() == 8) return arena.real(value);
      // Values that a single's 7 digits write exactly.
      const float singles[] = {0.0f, -1.5f, 0.25f, 3.0e38f, -1.0e-30f, 1234.5f};
      const float single = singles[pick(6)];
      // A single travels as its bit pattern inside the term word, while a double goes through the
      // arena.
      TermWord w;
      std::memcpy(&w, &single, 4);
      return w;
    }
    case TypeKind::signed64IntegralType:
    case TypeKind::unsigned64IntegralType:
      return arena.integer64(static_cast<std::uint64_t>(random()) << 32 | random());
    case TypeKind::enumericType:
      // Enumeration values count from 1, so colour yields 1, 2 or 3.
      return 1 + pick(type.descriptorWord(descriptor::valueCount));
    case TypeKind::compoundType:
    case TypeKind::classFactsDatabaseType: {
      const bool facts = type.kind() == TypeKind::classFactsDatabaseType;
      // The two list domains are compounds as well, but go to listOf so that their length is
      // bounded. With depth used up, pick(1) is 0 and the list is empty.
      if (!facts && library == integerList) return listOf(integer, pick(depth > 0 ? 5 : 1), random, depth);
      if (!facts && library == shapeList) return listOf(shape, pick(depth > 0 ? 4 : 1), random, depth);
      std::uint32_t functor = 1 + pick(type.descriptorWord(descriptor::functorCount));
      // This relies on the argumentless functor being declared last, as `none` is in shape. A
      // compound that can contain itself must keep that order, or nesting would not end here.
      if (depth <= 0 && !facts) functor = type.descriptorWord(descriptor::functorCount); // the nullary one
      // Functors count from 1, and the reference to functor 1 directly follows the count.
      const TermAddress rec = type.descriptorWord(descriptor::functorCount + functor);
      const std::uint32_t first = facts ? functorRecord::factFirstArgument : functorRecord::firstArgument;
      return block(library, rec, first, functor, random, depth);
    }
    case TypeKind::functorlessType:
      // Functor 0 tells block() to write no functor word, so the arguments start at word 0.
      return block(library, type.descriptorWord(descriptor::singleFunctor), functorRecord::firstArgument, 0,
                   random, depth);
    case TypeKind::alignedFunctorlessType:
      // The library is not passed on: alignedRecord knows only the layout of `record`, the one
      // aligned domain in `domains`.
      return alignedRecord(random);
    case TypeKind::anyType: {
      // The value is drawn from the leaves alone, so an `any` never holds another `any` or a
      // structure. The term is a pair of words, the value's library and the value.
      const TermAddress valueType = domains[pick(static_cast<std::uint32_t>(leafCount))];
      return arena.words({valueType, randomTerm(valueType, random, depth - 1)});
    }
    default:
      // Kinds without a case give 0. `shapes` is one of them, which is why its samples come from
      // shapesText.
      return 0;
    }
  }

  static std::u16string randomText(std::mt19937& random, std::size_t atLeast = 0) {
    // Quotes, control characters, list punctuation and two non-ASCII letters. Each is a single
    // UTF-16 unit, so a text can be cut anywhere without splitting a character.
    static const std::u16string alphabet = u"ab Z\"\\\n\t\r'%\u00e9\u4e2d,()[]";
    std::u16string text;
    const std::size_t n = atLeast + random() % 6;
    for (std::size_t i = 0; i < n; ++i) text.push_back(alphabet[random() % alphabet.size()]);
    return text;
  }

private:
  std::size_t leafCount = 0;

  // Besides registering the descriptor, this appends the library to `domains`, so the order of
  // calls in build() is the order of the domains.
  TermAddress known(TermAddress descriptor) {
    validator.descriptors.insert(descriptor);
    const TermAddress library = types.library(descriptor);
    domains.push_back(library);
    return library;
  }

  void build() {
    string = known(types.simple(TypeKind::stringType, u"string"));
    symbol = known(types.simple(TypeKind::symbolType, u"symbol"));
    string8 = known(types.simple(TypeKind::string8Type, u"string8"));
    character = known(types.simple(TypeKind::characterType, u"char"));
    binary = known(types.simple(TypeKind::binaryType, u"binary", 2));
    int8 = known(types.signedDomain(u"int8", 1, -128, 127));
    int16 = known(types.signedDomain(u"int16", 2, -32768, 32767));
    integer = known(types.signedDomain(u"integer", 4, INT32_MIN, INT32_MAX));
    byte = known(types.unsignedDomain(u"byte", 1, 0, 255));
    word16 = known(types.unsignedDomain(u"word16", 2, 0, 65535));
    unsigned32 = known(types.unsignedDomain(u"unsigned", 4, 0, UINT32_MAX));
    real = known(types.realDomain(u"real", 8, -1.7e308, 1.7e308, 15));
    real4 = known(types.realDomain(u"real32", 4, -3.4e38, 3.4e38, 7));
    int64 = known(types.integer64Domain(u"integer64", true));
    unsigned64 = known(types.integer64Domain(u"unsigned64", false));
    colour = known(types.enumeric(u"colour", {u"red", u"green", u"blue"}));
    // Taken after the sixteen scalar and text domains. A leaf added below this line would never be
    // picked as the value of an `any`.
    leafCount = domains.size();
    const TermAddress shapeDescriptor =
        types.compound(u"shape", {{u"point", {integer, real}, 0xFFFF},
                                  {u"label", {string, character, int8}, 0xFFFF},
                                  {u"none", {}, 0}});
    shape = known(shapeDescriptor);
    integerList = known(types.list(u"integer*", integer));
    shapeList = known(types.list(u"shape*", shape));
    pair = known(types.functorless(u"pair", {u"pair", {shapeList, binary, colour}, 0xFFFF}));
    // Not passed to known(), so it is no domain of its own and serves only as a field of `record`.
    // Four UTF-16 units take the 8 bytes from offset 24 to 32.
    const TermAddress name = types.inlineArray(4, string);
    // alignedRecord writes these offsets and the size 36 as plain numbers, so a change here must
    // be made there too.
    record = known(types.aligned(u"record", u"record",
                                 {{character, 0},
                                  {int8, 2},
                                  {int16, 4},
                                  {real, 8},
                                  {int64, 16},
                                  {types.library(name), 24},
                                  {unsigned32, 32}},
                                 36));
    any = known(types.simple(TypeKind::anyType, u"any"));
    facts = known(types.compound(u"db", {{u"item", {string, integer}, 0xFFFF}, {u"flag", {}, 0}},
                                 TypeKind::classFactsDatabaseType));
    // A copy, not a view: a domain registered after this line would be missing from
    // `readerDomains`.
    readerDomains = domains;
    const TermAddress circle = types.aligned(u"circle", u"circle", {{integer, 0}}, 4);
    const TermAddress square = types.aligned(u"square", u"square", {{int16, 0}, {int16, 2}}, 4);
    // Inserted directly and not through known(), which would also put the alternatives into
    // `domains`.
    for (TermAddress alternative : {circle, square}) validator.descriptors.insert(alternative);
    // The descriptor is written word by word. It ends with the descriptors of the alternatives,
    // not with their libraries.
    const TermAddress shapesDescriptor = arena.words({static_cast<TermWord>(TypeKind::functorlessUnionType),
                                                      arena.text(u"shapes"), 0, 0, 2, circle, square});
    validator.descriptors.insert(shapesDescriptor);
    shapes = types.library(shapesDescriptor);
    readerDomains.push_back(shapes);
  }

  TermWord listOf(TermAddress element, std::uint32_t n, std::mt19937& random, int depth) {
    // Lists grow from the tail: {2} is the empty list and every cell is {1, head, tail}. With two
    // elements, the one drawn second ends up first.
    TermAddress list = arena.words({2});
    for (std::uint32_t i = 0; i < n; ++i)
      list = arena.words({1, randomTerm(element, random, depth - 1), list});
    return list;
  }

  TermWord block(TermAddress library, TermAddress rec, std::uint32_t firstReference, std::uint32_t functor,
                 std::mt19937& random, int depth) {
    const TermMemory memory = arena.memory();
    const std::uint32_t arity = functorArity(memory, rec);
    const std::uint32_t first = functor != 0 ? 1 : 0;
    // One word more than the functor and arguments need, so the size is never 0 even without
    // either. A point gets 4 * (1 + 2 + 1) = 16 bytes.
    const TermAddress b = arena.allocate(4 * (first + arity + 1));
    if (functor != 0) arena.set(b, 0, functor);
    for (std::uint32_t i = 0; i < arity; ++i) {
      // The reference is the argument's type library. The caller passes where references begin,
      // since records of facts and of ordinary functors differ in that.
      const TermAddress argument = memory.word(rec, firstReference + i);
      (void)library;
      arena.set(b, first + i, randomTerm(argument, random, depth - 1));
    }
    return b;
  }

  TermWord alignedRecord(std::mt19937& random) {
    const TermAddress b = arena.allocate(36);
    const TermMemory memory = arena.memory();
    // At most three units, so that with the closing zero the text fits the 8 bytes of the inline
    // array.
    const std::u16string text = randomText(random).substr(0, 3);
    const std::uint16_t c = randomText(random, 1)[0];
    std::memcpy(memory.writableBytes(b), &c, 2);
    *memory.writableBytes(b + 2) = static_cast<std::uint8_t>(random());
    const std::uint16_t h = static_cast<std::uint16_t>(random());
    std::memcpy(memory.writableBytes(b + 4), &h, 2);
    // Multiples of 1/8 from 0 to 124.875 are exact in binary and need at most three decimals.
    const double r = static_cast<double>(random() % 1000) / 8;
    std::memcpy(memory.writableBytes(b + 8), &r, 8);
    const std::uint64_t big = static_cast<std::uint64_t>(random()) << 32 | random();
    std::memcpy(memory.writableBytes(b + 16), &big, 8);
    // The 2 extra bytes copy the terminating zero that c_str() guarantees.
    std::memcpy(memory.writableBytes(b + 24), text.c_str(), 2 * text.size() + 2);
    // Word 8 is byte offset 32, the unsigned field.
    arena.set(b, 8, static_cast<TermWord>(random()));
    return b;
  }
};

} // namespace cvx::runtime::test
