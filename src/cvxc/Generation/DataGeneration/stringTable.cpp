// The unit's string and symbol tables.
#include "cvxc/Generation/DataGeneration/stringTable.h"

#include "cvxc/Generation/ObjectFile/objectSegment.h"
#include "cvxcgen/backend/ansiCodePage.h"
#include "cvxcgen/backend/generation.h"
#include "runtimeCore/hashValueString.h"

#include <algorithm>
#include <cstring>

namespace cvx::compiler::Generation {

stringTable* stringTable::_create() {
  return new stringTable();
}
symbolTable* symbolTable::_create() {
  return new symbolTable();
}

namespace {

constexpr std::size_t chunkUnits = 8192;
// Before a kept text's first unit: its hash, then its length (each two units, low half first).
constexpr std::size_t prefixUnits = 4;

std::uint32_t loadPair(const char16_t* at) {
  return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 16;
}
void storePair(char16_t* at, std::uint32_t value) {
  at[0] = static_cast<char16_t>(value & 0xFFFF);
  at[1] = static_cast<char16_t>(value >> 16);
}

bool isPlainAscii(std::u16string_view text) {
  char16_t any = 0;
  for (char16_t unit : text) any |= unit;
  return any < 0x80;
}

// The low `digits` hexadecimal digits of the value, upper case.
void appendHex(std::u16string& to, std::uint32_t value, int digits) {
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
    to.push_back(u"0123456789ABCDEF"[(value >> shift) & 0xF]);
}

} // namespace

std::u16string_view stringTable::textOf(const entry& e) {
  return {e.text, loadPair(e.text - 2)};
}

std::uint32_t stringTable::hashOf(const entry& e) {
  return loadPair(e.text - 4);
}

std::size_t stringTable::slotOf(std::u16string_view text, std::uint32_t hash) const {
  const std::size_t mask = index_.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    if (index_[slot] == 0) return slot;
    const entry& e = entries_[index_[slot] - 1];
    if (hashOf(e) == hash && textOf(e) == text) return slot;
  }
}

// Every text goes to the first empty slot from its hash: the texts are distinct, so none is
// compared.
void stringTable::growIndex() {
  std::vector<std::uint32_t> old = std::move(index_);
  index_.assign(old.empty() ? 64 : 2 * old.size(), 0);
  const std::size_t mask = index_.size() - 1;
  for (std::uint32_t number : old)
    if (number != 0) {
      std::size_t slot = hashOf(entries_[number - 1]) & mask;
      while (index_[slot] != 0) slot = (slot + 1) & mask;
      index_[slot] = number;
    }
}

char16_t* stringTable::keep(std::u16string_view units, std::size_t prefix) {
  const std::size_t needed = prefix + units.size();
  char16_t* place;
  if (needed > chunkUnits / 4) { // a long text gets a block of its own; the chunk goes on
    place = chunks_.emplace_back(std::make_unique<char16_t[]>(needed)).get();
  } else {
    if (needed > chunkFree_) {
      chunkNext_ = chunks_.emplace_back(std::make_unique<char16_t[]>(chunkUnits)).get();
      chunkFree_ = chunkUnits;
    }
    place = chunkNext_;
    chunkNext_ += needed;
    chunkFree_ -= needed;
  }
  if (!units.empty()) std::memcpy(place + prefix, units.data(), units.size() * sizeof(char16_t));
  return place + prefix;
}

cgen::TReferedEntity* stringTable::_addString(std::u16string_view text) {
  const std::uint32_t hash = runtime::HashValueString(text);
  if (4 * (entries_.size() + 1) > 3 * index_.size()) growIndex();
  const std::size_t slot = slotOf(text, hash);
  if (index_[slot] != 0) return entries_[index_[slot] - 1].entity;
  cgen::TReferedEntity* entity = _string2Segment(text, hash);
  char16_t* copy = keep(text, prefixUnits);
  storePair(copy - 4, hash);
  storePair(copy - 2, static_cast<std::uint32_t>(text.size()));
  entries_.push_back({copy, entity});
  index_[slot] = static_cast<std::uint32_t>(entries_.size());
  return entity;
}

cgen::TReferedEntity* stringTable::_tryGetStringRE(std::u16string_view text) const {
  if (index_.empty()) return nullptr;
  const std::uint32_t number = index_[slotOf(text, runtime::HashValueString(text))];
  return number == 0 ? nullptr : entries_[number - 1].entity;
}

void stringTable::getStringInfo_nd(
    const std::function<bool(std::u16string_view, cgen::TReferedEntity*)>& visit) const {
  std::vector<const entry*> inOrder;
  inOrder.reserve(entries_.size());
  for (const entry& e : entries_) inOrder.push_back(&e);
  std::sort(inOrder.begin(), inOrder.end(),
            [](const entry* a, const entry* b) { return textOf(*a) < textOf(*b); });
  for (const entry* e : inOrder)
    if (!visit(textOf(*e), e->entity)) return;
}

std::u16string stringTable::_getMangledNameRE(std::u16string_view prefix, std::u16string_view text) {
  std::u16string name;
  mangledNameInto(name, prefix, text, runtime::HashValueString(text));
  return name;
}

// "$$<prefix>$<hash as %08X>$<text>$$". Object files hold names in the ANSI code page, where every
// other text would get one stand-in name and the linker would fold different texts into one. Such
// a text is named by its escaped form under a prefix of its own ("stru", "symu"), so the name
// stays one per text.
void stringTable::mangledNameInto(std::u16string& name, std::u16string_view prefix, std::u16string_view text,
                                  std::uint32_t hash) {
  // accelerate the ASCII case, which every ANSI code page holds
  const bool ansi = isPlainAscii(text) || cgen::tryToAnsiName(text);
  name.clear();
  name += u"$$";
  name += prefix;
  if (!ansi) name += u'u';
  name += u'$';
  appendHex(name, hash, 8);
  name += u'$';
  if (ansi) {
    name += text;
  } else {
    for (char16_t unit : text) {
      if (unit == u'\\') {
        name += u"\\\\";
      } else if (unit < 0x80) {
        name += unit;
      } else {
        name += u"\\u";
        appendHex(name, unit, 4);
      }
    }
  }
  name += u"$$";
}

cgen::TReferedEntity* stringTable::_string2Segment(std::u16string_view text, std::uint32_t hash) {
  return layText(u"str", text, hash, false);
}

cgen::TReferedEntity* symbolTable::_string2Segment(std::u16string_view text, std::uint32_t hash) {
  return layText(u"sym", text, hash, true);
}

// The text and its NUL at offset 0 of a new section, defined at the entry's public name. The
// section is new and holds nothing else, so the text goes straight into it (a block allocator
// would write the same bytes and stay allocated for the rest of the run).
cgen::TReferedEntity* stringTable::layText(std::u16string_view prefix, std::u16string_view text,
                                           std::uint32_t hash, bool isSymbol) {
  cgen::ISegment* section =
      isSymbol ? objectSegment::_mk_SymbolSegment(text) : objectSegment::_mk_StringSegment(text);
  cgen::ISegment* previous = cgen::GEN_SetCurrentSegment(section);
  // The object file keeps its own copy of the entity's name.
  mangledNameInto(name_, prefix, text, hash);
  cgen::TReferedEntity* entity = cgen::GEN_CreateNamedReferedEntity(name_);
  cgen::GEN_DefineReferedEntity(entity);
  section->emitWideString(text);
  cgen::GEN_SetCurrentSegment(previous);
  return entity;
}

} // namespace cvx::compiler::Generation
