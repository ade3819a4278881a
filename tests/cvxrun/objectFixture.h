// Objects laid out as the compiler lays them out, built in a term arena at machine addresses: a
// class "c" with a primary view implementing interface "i" and a second view, 8 bytes in,
// implementing "j"; interfaces are identified by word 5 of their descriptors.
#pragma once

#include "runtimeCore/termArena.h"

namespace cvx::runtime::test {

struct ObjectFixture {
  TermArena& arena;
  TermAddress interfaceI, interfaceJ, interfaceK, classDescriptor, object;

  explicit ObjectFixture(TermArena& a) : arena(a) {
    interfaceI = interfaceDescriptor(u"i", 101);
    interfaceJ = interfaceDescriptor(u"j", 102);
    interfaceK = interfaceDescriptor(u"k", 103);
    classDescriptor = arena.words({2, arena.text(u"c"), 0, 0, 0, 100, 0xCCEEDDAA, 0});
    const TermAddress table = arena.words({2, arena.words({interfaceI, 0}), arena.words({interfaceJ, 8})});
    object = arena.allocate(16);
    arena.set(object, 0, virtualTable(arena.words({classDescriptor, 0, table})));
    arena.set(object, 2, virtualTable(arena.words({classDescriptor, 8, table})));
  }
  TermAddress interfaceDescriptor(std::u16string_view name, TermWord identifier) {
    return arena.words({3, arena.text(name), 0, 0, 0, identifier, 0, 0});
  }
  // A virtual table whose preceding word points to the locator.
  TermAddress virtualTable(TermAddress locator) { return arena.words({locator, 0x11111111, 0x22222222}) + 4; }
  void* at(TermAddress address) const { return reinterpret_cast<void*>(address); }
};

} // namespace cvx::runtime::test
