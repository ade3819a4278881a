// Compiled units as the compiler lays out their run-time data, built in a term arena at machine
// addresses: scope descriptors, dictionaries, a dictionary of dictionaries, thunk-initialisation
// structures and thunk blocks in a page made executable.
#pragma once

#include "cvxrun/objectExports.h"
#include "platform/memoryProtection.h"
#include "runtimeCore/termArena.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string_view>

namespace cvx::runtime::test {

using AllocationInfoFunction = api::RObjectClassDescriptorInfo* (*)();

// A distinct allocation-information record (and the function that returns it) per number: the
// run time computes a class's size once per process.
template <int N> api::RObjectClassDescriptorInfo* allocationInfo() {
  static api::RObjectClassDescriptorInfo info{0, 0};
  return &info;
}

struct UnitFixture {
  TermArena& arena;
  explicit UnitFixture(TermArena& a) : arena(a) {}

  TermAddress scope(std::uint32_t kind, std::u16string_view name, AllocationInfoFunction info = nullptr,
                    TermAddress thunks = 0, void (*initialization)() = nullptr) {
    return arena.words({kind, arena.text(name), 3u << 12 | 5, arena.text(u"unit.cvx"), 0, 0,
                        static_cast<TermWord>(reinterpret_cast<std::uintptr_t>(initialization)), 0, thunks,
                        static_cast<TermWord>(reinterpret_cast<std::uintptr_t>(info))});
  }
  TermAddress dictionary(std::initializer_list<TermWord> elements) {
    const TermAddress d = arena.allocate(4 * static_cast<std::uint32_t>(elements.size() + 2));
    std::uint32_t i = 1;
    for (TermWord e : elements) arena.set(d, i++, e);
    arena.set(d, i, 0xFFFFFFFE);
    return d;
  }
  // {kind, dictionary} pairs, ended by kind 0.
  TermAddress dictionaryOfDictionaries(std::initializer_list<std::pair<TermWord, TermAddress>> entries) {
    const TermAddress d = arena.allocate(8 * static_cast<std::uint32_t>(entries.size() + 1));
    std::uint32_t i = 0;
    for (const auto& [kind, dictionary] : entries) {
      arena.set(d, i++, kind);
      arena.set(d, i++, dictionary);
    }
    return d;
  }
  // {own size, n, base entries}; a base entry {base scope, m, thunk groups}.
  TermAddress thunkStructure(std::uint32_t ownSize, std::initializer_list<TermAddress> bases) {
    const TermAddress s = arena.allocate(4 * static_cast<std::uint32_t>(bases.size() + 2));
    arena.set(s, 0, ownSize);
    arena.set(s, 1, static_cast<TermWord>(bases.size()));
    std::uint32_t i = 2;
    for (TermAddress b : bases) arena.set(s, i++, b);
    return s;
  }
  TermAddress baseEntry(TermAddress baseScope, std::initializer_list<TermAddress> groups) {
    const TermAddress e = arena.allocate(4 * static_cast<std::uint32_t>(groups.size() + 2));
    arena.set(e, 0, baseScope);
    arena.set(e, 1, static_cast<TermWord>(groups.size()));
    std::uint32_t i = 2;
    for (TermAddress g : groups) arena.set(e, i++, g);
    return e;
  }
  // A group of one thunk record; `codeSlot` holds the code the thunk goes on to (or is null).
  TermAddress thunkGroup(TermAddress codeSlot, std::uint8_t* block, std::uint32_t subtracted) {
    return arena.words(
        {codeSlot, 1,
         arena.words({static_cast<TermWord>(reinterpret_cast<std::uintptr_t>(block)), subtracted})});
  }
};

// 16-byte thunk blocks in a page that can run code.
class ThunkPage {
public:
  ThunkPage() {
    page_ = static_cast<std::uint8_t*>(std::aligned_alloc(4096, 4096));
    std::memset(page_, 0xF4, 4096);
    std::uint32_t previous = 0;
    platform::protectPages(page_, 4096, platform::kPageExecuteReadWrite, &previous);
  }
  // A placeholder block holding the displacement of the object argument (below 128).
  std::uint8_t* placeholder(std::uint8_t displacement) {
    std::uint8_t* block = page_ + 16 * used_++;
    block[1] = displacement;
    return block;
  }

private:
  std::uint8_t* page_;
  std::uint32_t used_ = 0;
};

} // namespace cvx::runtime::test
