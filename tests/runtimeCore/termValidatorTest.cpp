// The checks of outside words before a reader keeps them: type libraries (alignment, known
// descriptors, depth and number of type arguments) and fact-database values, one table each.
#include "runtimeCore/termValidator.h"

#include "termZoo.h"

#include <gtest/gtest.h>

namespace cvx::runtime::test {
namespace {

class TermValidatorFixture : public ::testing::Test {
protected:
  TermArena arena{4u << 20};
  TermZoo zoo{arena};
  TermMemory memory = arena.memory();

  TermAddress known(TermAddress descriptor) {
    zoo.validator.descriptors.insert(descriptor);
    return descriptor;
  }
  // list{list{...list{integer}}} with `levels` lists.
  TermAddress nestedLists(TermAddress listDescriptor, int levels) {
    TermAddress library = zoo.integer;
    for (int n = 0; n < levels; ++n) library = zoo.types.genericLibrary(listDescriptor, {library});
    return library;
  }
  // An instance of a descriptor with `count` type parameters, every argument integer.
  TermAddress wideInstance(std::uint32_t count) {
    const TermAddress descriptor =
        known(zoo.types.compound(u"wide", {{u"w", {}, 0}}, TypeKind::compoundType, count));
    return zoo.types.genericLibrary(descriptor, std::vector<TermAddress>(count, zoo.integer));
  }
};

TEST_F(TermValidatorFixture, TypeLibrariesFromOutside) {
  const TermAddress list = known(zoo.types.list(u"list", 3 + 4, 1));
  // Five bytes whose last four are the integer descriptor's address, so that the library at
  // block + 1 would name a known descriptor if alignment were not checked.
  const TermAddress block = arena.allocate(8);
  const TermWord descriptor = memory.word(zoo.integer);
  for (int i = 0; i < 4; ++i)
    *memory.writableBytes(block + 1 + i) = static_cast<std::uint8_t>(descriptor >> 8 * i);
  const struct {
    const char* what;
    TermAddress library;
    bool valid;
  } cases[] = {
      {"a known library", zoo.integer, true},
      {"address 0", 0, false},
      {"an unaligned copy of a known library", block + 1, false},
      {"a library of an unknown descriptor", zoo.types.library(zoo.types.simple(TypeKind::stringType, u"s")),
       false},
      {"type arguments 16 deep", nestedLists(list, 16), true},
      {"type arguments 17 deep", nestedLists(list, 17), false},
      {"255 type arguments", wideInstance(255), true},
      {"256 type arguments", wideInstance(256), false},
      {"an unknown type argument", zoo.types.genericLibrary(list, {zoo.types.library(arena.words({7}))}),
       false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(isValidTypeLibrary(zoo.validator, memory, c.library), c.valid) << c.what;
}

TEST_F(TermValidatorFixture, FactDatabaseValuesFromOutside) {
  const TermAddress object = arena.words({0});
  zoo.validator.objects.insert(object);
  const TermAddress objectFacts = zoo.types.library(
      known(zoo.types.compound(u"odb", {{u"g", {}, 0}}, TypeKind::objectFactsDatabaseType)));
  const struct {
    const char* what;
    TermWord database, object;
    bool valid;
  } cases[] = {
      {"class facts without object", zoo.facts, 0, true},
      {"object facts with a valid object", objectFacts, object, true},
      {"an object that is no object", objectFacts, object + 4, false},
      {"a library of another kind", zoo.integer, 0, false},
      {"no library", 0, 0, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(isValidFactDatabaseValue(zoo.validator, memory, c.database, c.object), c.valid) << c.what;
}

} // namespace
} // namespace cvx::runtime::test
