// The unit's tables of laid texts. Each text is laid once per unit in a COMDAT section of its own,
// at a public name made of a prefix, the text's hash and the text, so that the linker keeps one
// copy per program: stringTable lays string values ("CVXStrs", "$$str$HHHHHHHH$text$$"),
// symbolTable symbol values ("CVXSymb", "$$sym$..."), which the unit's symbol dictionary lists.
#pragma once

#include "cvxc/Generation/backendTypes.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::compiler::Generation {

class stringTable {
public:
  static stringTable* _create();
  virtual ~stringTable() = default;

  // The entity of the text's entry, laid on the first request.
  cgen::TReferedEntity* _addString(std::u16string_view text);
  // The entity of the text's entry, or null when it has none; lays nothing.
  cgen::TReferedEntity* _tryGetStringRE(std::u16string_view text) const;
  // Every entry, in ascending code-unit order of its text; `visit` returns false to stop.
  void getStringInfo_nd(const std::function<bool(std::u16string_view, cgen::TReferedEntity*)>& visit) const;
  std::size_t size() const { return entries_.size(); }
  // Room for `count` texts more, made at once when a unit knows how many it lays: the index then
  // never grows on the way, and stays sparse enough that a new text finds its slot at once.
  void reserve(std::size_t count);

  // "$$<prefix>$<hash as %08X>$<text>$$".
  static std::u16string _getMangledNameRE(std::u16string_view prefix, std::u16string_view text);
  // The same name into `name` (its old content replaced), for the text's HashValueString `hash`.
  static void mangledNameInto(std::u16string& name, std::u16string_view prefix, std::u16string_view text,
                              std::uint32_t hash);

protected:
  // How a table lays a new text: as a string or a symbol value, each in a section of its own at its
  // public name, or through _string2Segment, which a table that lays texts its own way overrides.
  enum class laying : std::uint8_t { strings, symbols, byOverride };
  explicit stringTable(laying how = laying::byOverride) : how_(how) {}
  // Lays a new copy of the text as the table's kind of value (a string unless the table lays
  // symbols); `hash` is the text's HashValueString.
  virtual cgen::TReferedEntity* _string2Segment(std::u16string_view text, std::uint32_t hash);

private:
  // What _string2Segment does for the tables of strings and symbols, which _addString does without
  // the call: every text a unit lays passes here.
  cgen::TReferedEntity* layText(std::u16string_view text, std::uint32_t hash);

  // A table holds tens of thousands of texts, so an entry is small: its text (inside the entity's
  // public name, or a copy kept in the table's chunks), its entity, its hash and its length. The
  // index is open addressing over entry numbers, by the run time's string hash (which the text's
  // public name needs anyway); entries are sorted only when they are enumerated.
  struct entry {
    const char16_t* text;
    cgen::TReferedEntity* entity;
    std::uint32_t hash;
    std::uint32_t length;
  };
  static std::u16string_view textOf(const entry& e);
  // The slot holding the text's entry number, or the empty slot where it belongs.
  inline std::size_t slotOf(std::u16string_view text, std::uint32_t hash) const;
  // What a slot holds for entry `number` of the hash in an index of mask + 1 slots.
  static inline std::uint32_t slotValue(std::size_t number, std::uint32_t hash, std::size_t mask);
  // The index over `slots` slots (a power of two holding every entry at most half full).
  void rebuildIndex(std::size_t slots);
  // A copy of the units in the table's chunks.
  const char16_t* keep(std::u16string_view units);

  // The entries in chunks of a power-of-two count: an entry is reached by its number with a shift
  // and a mask, and never moves once made.
  class entryList {
  public:
    std::size_t size() const { return size_; }
    const entry& operator[](std::size_t number) const {
      return chunks_[number >> chunkBits][number & chunkMask];
    }
    void reserve(std::size_t count) { chunks_.reserve((count + chunkMask) >> chunkBits); }
    void push_back(const entry& e) {
      if ((size_ & chunkMask) == 0) chunks_.push_back(std::make_unique_for_overwrite<entry[]>(chunkMask + 1));
      chunks_.back()[size_ & chunkMask] = e;
      ++size_;
    }
    // Calls visit(entry) for every entry in number order.
    template <class Visit> void forEach(Visit visit) const {
      for (std::size_t chunk = 0; chunk < chunks_.size(); ++chunk) {
        const entry* first = chunks_[chunk].get();
        const std::size_t count = std::min(chunkMask + 1, size_ - (chunk << chunkBits));
        for (std::size_t i = 0; i < count; ++i) visit(first[i]);
      }
    }

  private:
    static constexpr unsigned chunkBits = 10;
    static constexpr std::size_t chunkMask = (std::size_t(1) << chunkBits) - 1;
    std::vector<std::unique_ptr<entry[]>> chunks_;
    std::size_t size_ = 0;
  };
  entryList entries_;
  // Per slot, below the mask the entry number + 1, above it the hash's bits there (0 for an empty
  // slot); at most half full: linear probing's runs of full slots then stay short, so a new text
  // passes few full slots (nearly three on average at 3/4 full).
  std::vector<std::uint32_t> index_;
  std::vector<std::unique_ptr<char16_t[]>> chunks_;
  std::size_t chunkFree_ = 0; // units left at the end of the last chunk
  char16_t* chunkNext_ = nullptr;
  std::u16string name_; // the public name being made, kept to reuse its room
  // Where the text layText has just laid under its plain name lies in that name; null otherwise.
  const char16_t* laidInName_ = nullptr;
  // The kind of the sections layText lays texts in and the object file it lays them in, found at
  // the first text: a table lives for one unit, and so for one object file.
  const cgen::sectionKind* kind_ = nullptr;
  cgen::ObjectFile* objectFile_ = nullptr;
  const laying how_;
};

class symbolTable final : public stringTable {
public:
  static symbolTable* _create();

private:
  symbolTable() : stringTable(laying::symbols) {}
};

} // namespace cvx::compiler::Generation
