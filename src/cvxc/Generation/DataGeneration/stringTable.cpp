// The unit's string and symbol tables.
#include "cvxc/Generation/DataGeneration/stringTable.h"

#include "cvxc/Generation/ObjectFile/objectSegment.h"
#include "cvxcgen/backend/ansiCodePage.h"
#include "cvxcgen/backend/generation.h"
#include "runtimeCore/format2String.h"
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
constexpr std::size_t lengthUnits = 2; // a text's length, before its first unit

std::size_t hashOf(std::u16string_view text) {
  return std::hash<std::u16string_view>{}(text);
}

} // namespace

std::u16string_view stringTable::textOf(const entry& e) {
  const std::uint32_t length = static_cast<std::uint32_t>(e.text[-2]) | static_cast<std::uint32_t>(e.text[-1])
                                                                            << 16;
  return {e.text, length};
}

std::size_t stringTable::slotOf(std::u16string_view text, std::size_t hash) const {
  const std::size_t mask = index_.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask)
    if (index_[slot] == 0 || textOf(entries_[index_[slot] - 1]) == text) return slot;
}

void stringTable::growIndex() {
  std::vector<std::uint32_t> old = std::move(index_);
  index_.assign(old.empty() ? 64 : 2 * old.size(), 0);
  for (std::uint32_t number : old)
    if (number != 0) {
      const std::u16string_view text = textOf(entries_[number - 1]);
      index_[slotOf(text, hashOf(text))] = number;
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
  const std::size_t hash = hashOf(text);
  if (4 * (entries_.size() + 1) > 3 * index_.size()) growIndex();
  const std::size_t slot = slotOf(text, hash);
  if (index_[slot] != 0) return entries_[index_[slot] - 1].entity;
  cgen::TReferedEntity* entity = _string2Segment(text);
  char16_t* copy = keep(text, lengthUnits);
  const auto length = static_cast<std::uint32_t>(text.size());
  copy[-2] = static_cast<char16_t>(length & 0xFFFF);
  copy[-1] = static_cast<char16_t>(length >> 16);
  entries_.push_back({copy, entity});
  index_[slot] = static_cast<std::uint32_t>(entries_.size());
  return entity;
}

cgen::TReferedEntity* stringTable::_tryGetStringRE(std::u16string_view text) const {
  if (index_.empty()) return nullptr;
  const std::uint32_t number = index_[slotOf(text, hashOf(text))];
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
  if (cgen::tryToAnsiName(text))
    return runtime::format2String(u"$$%s$%08X$%s$$", {prefix, runtime::HashValueString(text), text});
  // Object files hold names in the ANSI code page, where every other text would get one stand-in
  // name and the linker would fold different texts into one. Such a text is named by its escaped
  // form under a prefix of its own ("stru", "symu"), so the name stays one per text.
  std::u16string escaped;
  for (char16_t unit : text) {
    if (unit == u'\\')
      escaped += u"\\\\";
    else if (unit < 0x80)
      escaped += unit;
    else
      escaped += runtime::format2String(u"\\u%04X", {static_cast<unsigned>(unit)});
  }
  return runtime::format2String(u"$$%su$%08X$%s$$", {prefix, runtime::HashValueString(text), escaped});
}

cgen::TReferedEntity* stringTable::_string2Segment(std::u16string_view text) {
  return layText(u"str", text, false);
}

cgen::TReferedEntity* symbolTable::_string2Segment(std::u16string_view text) {
  return layText(u"sym", text, true);
}

// The text and its NUL at offset 0 of a new section, defined at the entry's public name. The
// section is new and holds nothing else, so the text goes straight into it (a block allocator
// would write the same bytes and stay allocated for the rest of the run).
cgen::TReferedEntity* stringTable::layText(std::u16string_view prefix, std::u16string_view text,
                                           bool isSymbol) {
  cgen::ISegment* section =
      isSymbol ? objectSegment::_mk_SymbolSegment(text) : objectSegment::_mk_StringSegment(text);
  cgen::ISegment* previous = cgen::GEN_SetCurrentSegment(section);
  // The object file keeps its own copy of the entity's name.
  cgen::TReferedEntity* entity = cgen::GEN_CreateNamedReferedEntity(_getMangledNameRE(prefix, text));
  cgen::GEN_DefineReferedEntity(entity);
  section->emitWideString(text);
  cgen::GEN_SetCurrentSegment(previous);
  return entity;
}

} // namespace cvx::compiler::Generation
