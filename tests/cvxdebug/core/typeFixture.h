// A module's type descriptors laid out by hand: built-in domains, a user class "shapes" with
// compound, struct, aligned struct, enumeration and recursive domains, the generic list domain,
// and the dictionary that lists them. Type libraries of each are at hand for proxies.
#pragma once

#include "debuggeeBuilder.h"

namespace cvx::debug::testing {

struct typeFixture {
  debuggeeBuilder b;
  std::uint32_t builtIn = b.owner(u"_builtIn"), shapes = b.owner(u"shapes");

  std::uint32_t integer = b.descriptor(7, u"integer", builtIn, {4, 0x80000000u, 0x7FFFFFFFu});
  std::uint32_t small = b.descriptor(7, u"small", shapes, {4, 1, 10});
  std::uint32_t tiny = b.descriptor(7, u"tiny", shapes, {1, 0xFFFFFF80u, 0x7F});
  std::uint32_t unsignedInt = b.descriptor(8, u"unsigned", builtIn, {4, 0, 0xFFFFFFFFu});
  std::uint32_t string = b.descriptor(1, u"string", builtIn);
  std::uint32_t string8 = b.descriptor(3, u"string8", builtIn);
  std::uint32_t character = b.descriptor(4, u"char", builtIn);
  std::uint32_t binary = b.descriptor(5, u"binary", builtIn);
  std::uint32_t pointer = b.descriptor(6, u"pointer", builtIn);
  std::uint32_t real = b.descriptor(9, u"real", builtIn, {8, 0, 0, 0, 0, 15});
  std::uint32_t integer64 =
      b.descriptor(20, u"integer64", builtIn, {0, 0, 0x80000000u, 0xFFFFFFFFu, 0x7FFFFFFFu});
  std::uint32_t any = b.descriptor(25, u"any", builtIn);
  std::uint32_t predicate = b.descriptor(18, u"action", shapes, {0});
  std::uint32_t interface = b.descriptor(19, u"shapes", shapes, {0, 0});

  std::uint32_t integerLib = b.library(integer);
  std::uint32_t stringLib = b.library(string);

  // shape = point(integer, integer); circle(integer).
  std::uint32_t shape =
      b.descriptor(11, u"shape", shapes,
                   {0, 2, b.functor(u"point", {integerLib, integerLib}), b.functor(u"circle", {integerLib})});
  // list{E} = [E | list{E}]; [].
  std::uint32_t list =
      b.descriptor(11, u"list", builtIn, {1, 2, b.functor(u"|", {7, 3}), b.functor(u"[]", {})});
  std::uint32_t color = b.descriptor(14, u"color", shapes, {0, 2, b.text(u"red"), b.text(u"green")});
  std::uint32_t pair =
      b.descriptor(12, u"pair", shapes, {0, 1, b.functor(u"pair", {integerLib, integerLib})});
  std::uint32_t packed = b.descriptor(
      13, u"packed", shapes, {0, 1, b.alignedFunctor(u"packed", {0, 4, 8}, {integerLib, integerLib}), 0, 0});
  // nest = n(nest); leaf.
  std::uint32_t nest = b.descriptor(11, u"nest", shapes, {0, 2, 0, b.functor(u"leaf", {})});

  std::uint32_t listOfIntegers = b.library(list, {integerLib});
  std::uint32_t nestLib = b.library(nest);

  std::uint32_t dictionary = 0;

  typeFixture() {
    b.memory.place32(nest + 20, b.functor(u"n", {nestLib}));
    dictionary = b.dictionary({integer, small,   tiny, unsignedInt, string, string8,   character,
                               binary,  pointer, real, integer64,   any,    predicate, interface,
                               shape,   0,       list, color,       pair,   packed,    nest});
  }
};

} // namespace cvx::debug::testing
