// The unit's string and symbol tables.
#include "cvxc/Generation/DataGeneration/stringTable.h"

#include "cvxc/Generation/ObjectFile/objectSegment.h"
#include "cvxcgen/backend/ansiCodePage.h"
#include "cvxcgen/backend/generation.h"
#include "cvxcgen/backend/objectFile.h"
#include "platform/committedVector.h"
#include "runtimeCore/hashValueString.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace cvx::compiler::Generation {

stringTable* stringTable::_create() {
  return new stringTable(laying::strings);
}
symbolTable* symbolTable::_create() {
  return new symbolTable();
}

namespace {

constexpr std::size_t chunkUnits = 8192;
// The prefixes of the plain public names, their lengths known when compiling.
constexpr std::u16string_view stringPrefix = u"str", symbolPrefix = u"sym";
// Equal texts, compared as bytes (char16_t's character traits compare unit by unit).
bool sameUnits(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0);
}

// "$$", a three-unit prefix, "$", eight digits, "$" before the text of a plain public name; "$$"
// after it.
constexpr std::size_t plainNameHead = 15;
constexpr std::size_t plainNameFrame = plainNameHead + 2;

// A text laid under its plain public name is there already, in the object file's copy of the
// name, which lives as long as the entity the table hands out; then the table keeps no copy of its
// own. Null when the entity's name does not hold the text so (no name, an escaped name).
const char16_t* textInPublicName(const cgen::TReferedEntity* entity, std::u16string_view text) {
  if (entity == nullptr || !entity->named || entity->name.size() != text.size() + plainNameFrame)
    return nullptr;
  const std::u16string_view inName = entity->name.substr(plainNameHead, text.size());
  return sameUnits(inName, text) ? inName.data() : nullptr;
}

std::uint64_t fourUnits(const char16_t* at) {
  std::uint64_t units;
  std::memcpy(&units, at, sizeof units);
  return units;
}

// Eight units at a time, the last ones read again where the length is no multiple of eight:
// every text a unit lays is looked at.
inline bool isPlainAscii(std::u16string_view text) {
  const char16_t* at = text.data();
  const char16_t* const end = at + text.size();
  std::uint64_t any = 0;
  if (text.size() >= 8) {
    for (; end - at > 8; at += 8) any |= fourUnits(at) | fourUnits(at + 4);
    any |= fourUnits(end - 8) | fourUnits(end - 4);
  } else if (text.size() >= 4) {
    any = fourUnits(at) | fourUnits(end - 4);
  } else {
    for (; at != end; ++at) any |= *at;
  }
  return (any & 0xFF80FF80FF80FF80ull) == 0;
}

// Object files hold names in the ANSI code page; a text that every ANSI code page holds, or that
// this one does, names its entry as it is.
inline bool hasPlainName(std::u16string_view text) {
  // accelerate the ASCII case, which every ANSI code page holds
  return isPlainAscii(text) || cgen::tryToAnsiName(text);
}

std::size_t assembledNameLength(std::u16string_view prefix, std::u16string_view text) {
  return prefix.size() + text.size() + 14;
}

// The two hexadecimal digits of each byte value, upper case.
constexpr auto hexPairs = [] {
  std::array<std::array<char16_t, 2>, 256> pairs{};
  for (std::size_t value = 0; value < pairs.size(); ++value)
    pairs[value] = {u"0123456789ABCDEF"[value >> 4], u"0123456789ABCDEF"[value & 0xF]};
  return pairs;
}();

// "$$<prefix>$<hash as %08X>$<text>$$" into room for assembledNameLength units: a unit lays tens
// of thousands of texts, so the name is written where it stays, a byte of the hash at a time.
inline void assembleNameAt(char16_t* at, std::u16string_view prefix, std::u16string_view text,
                           std::uint32_t hash) {
  *at++ = u'$';
  *at++ = u'$';
  if (prefix.size() == 3) { // "str", "sym": a plain name's prefix
    std::memcpy(at, prefix.data(), 3 * sizeof(char16_t));
    at += 3;
  } else {
    for (char16_t unit : prefix) *at++ = unit;
  }
  *at++ = u'$';
  std::memcpy(at, hexPairs[hash >> 24].data(), 2 * sizeof(char16_t));
  std::memcpy(at + 2, hexPairs[(hash >> 16) & 0xFF].data(), 2 * sizeof(char16_t));
  std::memcpy(at + 4, hexPairs[(hash >> 8) & 0xFF].data(), 2 * sizeof(char16_t));
  std::memcpy(at + 6, hexPairs[hash & 0xFF].data(), 2 * sizeof(char16_t));
  at += 8;
  *at++ = u'$';
  if (!text.empty()) std::memcpy(at, text.data(), text.size() * sizeof(char16_t));
  at += text.size();
  *at++ = u'$';
  *at = u'$';
}

void assembleName(std::u16string& name, std::u16string_view prefix, std::u16string_view text,
                  std::uint32_t hash) {
  name.resize(assembledNameLength(prefix, text));
  assembleNameAt(name.data(), prefix, text, hash);
}

// The low `digits` hexadecimal digits of the value, upper case.
void appendHex(std::u16string& to, std::uint32_t value, int digits) {
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
    to.push_back(u"0123456789ABCDEF"[(value >> shift) & 0xF]);
}

} // namespace

std::u16string_view stringTable::textOf(const entry& e) {
  return {e.text, e.length};
}

// Inline: every text a unit lays is looked up. A slot whose hash bits above the mask differ from
// the text's holds another text: only the entries of the few slots that agree are read.
inline std::size_t stringTable::slotOf(std::u16string_view text, std::uint32_t hash) const {
  const std::size_t mask = index_.size() - 1;
  const std::uint32_t highBits = hash & ~static_cast<std::uint32_t>(mask);
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t held = index_[slot];
    if (held == 0) return slot;
    if ((held & ~static_cast<std::uint32_t>(mask)) != highBits) continue;
    const entry& e = entries_[(held & mask) - 1];
    if (e.hash == hash && sameUnits(textOf(e), text)) return slot;
  }
}

inline std::uint32_t stringTable::slotValue(std::size_t number, std::uint32_t hash, std::size_t mask) {
  return static_cast<std::uint32_t>(number + 1) | (hash & ~static_cast<std::uint32_t>(mask));
}

// Every text goes to the first empty slot from its hash: the texts are distinct, so none is
// compared. The entries are taken in their order, one chunk after the other, not through the old
// index, whose empty slots would be looked at too.
void stringTable::rebuildIndex(std::size_t slots) {
  index_.clear();
  platform::reserveCommitted(index_, slots);
  index_.resize(slots);
  const std::size_t mask = slots - 1;
  std::size_t number = 0;
  entries_.forEach([&](const entry& e) {
    std::size_t slot = e.hash & mask;
    while (index_[slot] != 0) slot = (slot + 1) & mask;
    index_[slot] = slotValue(number++, e.hash, mask);
  });
}

void stringTable::reserve(std::size_t count) {
  const std::size_t total = entries_.size() + count;
  std::size_t slots = index_.empty() ? 64 : index_.size();
  while (2 * total > slots) slots *= 2;
  if (slots != index_.size()) rebuildIndex(slots);
  entries_.reserve(total);
}

const char16_t* stringTable::keep(std::u16string_view units) {
  const std::size_t needed = units.size();
  char16_t* place;
  if (needed > chunkUnits / 4) { // a long text gets a block of its own; the chunk goes on
    place = chunks_.emplace_back(std::make_unique_for_overwrite<char16_t[]>(needed)).get();
  } else {
    if (needed > chunkFree_) {
      chunkNext_ = chunks_.emplace_back(std::make_unique_for_overwrite<char16_t[]>(chunkUnits)).get();
      chunkFree_ = chunkUnits;
    }
    place = chunkNext_;
    chunkNext_ += needed;
    chunkFree_ -= needed;
  }
  if (!units.empty()) std::memcpy(place, units.data(), units.size() * sizeof(char16_t));
  return place;
}

// The text and its NUL at offset 0 of a new section, defined at the entry's public name. The
// section is made holding the text and nothing else, with its entity and the room for the name
// (a block allocator would write the same bytes and stay allocated for the rest of the run).
// Inline in _addString: every text a unit lays passes here.
[[gnu::always_inline]] inline cgen::TReferedEntity* stringTable::layText(std::u16string_view text,
                                                                         std::uint32_t hash) {
  const bool isSymbol = how_ == laying::symbols;
  const std::u16string_view prefix = isSymbol ? symbolPrefix : stringPrefix;
  const bool plain = hasPlainName(text);
  if (!plain) mangledNameInto(name_, prefix, text, hash);
  const std::size_t nameLength = plain ? assembledNameLength(prefix, text) : name_.size();
  if (kind_ == nullptr) {
    kind_ = isSymbol ? &objectSegment::_symbolSectionKind() : &objectSegment::_stringSectionKind();
    objectFile_ = &cgen::currentObjectFile();
  }
  const cgen::laidText laid = objectFile_->layText(*kind_, text, nameLength);
  if (plain) {
    assembleNameAt(laid.name, prefix, text, hash);
    laidInName_ = laid.name + prefix.size() + 12; // after "$$<prefix>$HHHHHHHH$"
  } else {
    std::copy(name_.begin(), name_.end(), laid.name);
  }
  return laid.entity;
}

cgen::TReferedEntity* stringTable::_addString(std::u16string_view text) {
  const std::uint32_t hash = runtime::HashValueString(text);
  if (2 * (entries_.size() + 1) > index_.size()) rebuildIndex(index_.empty() ? 64 : 2 * index_.size());
  const std::size_t slot = slotOf(text, hash);
  if (index_[slot] != 0) return entries_[(index_[slot] & (index_.size() - 1)) - 1].entity;
  laidInName_ = nullptr;
  cgen::TReferedEntity* entity =
      how_ != laying::byOverride ? layText(text, hash) : _string2Segment(text, hash);
  // accelerate a text laid here under its plain name, which holds it verbatim
  const char16_t* kept = laidInName_ != nullptr ? laidInName_ : textInPublicName(entity, text);
  if (kept == nullptr) kept = keep(text);
  index_[slot] = slotValue(entries_.size(), hash, index_.size() - 1);
  entries_.push_back({kept, entity, hash, static_cast<std::uint32_t>(text.size())});
  return entity;
}

cgen::TReferedEntity* stringTable::_tryGetStringRE(std::u16string_view text) const {
  if (index_.empty()) return nullptr;
  const std::uint32_t held = index_[slotOf(text, runtime::HashValueString(text))];
  return held == 0 ? nullptr : entries_[(held & (index_.size() - 1)) - 1].entity;
}

void stringTable::getStringInfo_nd(
    const std::function<bool(std::u16string_view, cgen::TReferedEntity*)>& visit) const {
  std::vector<const entry*> inOrder;
  inOrder.reserve(entries_.size());
  for (std::size_t number = 0; number < entries_.size(); ++number) inOrder.push_back(&entries_[number]);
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
  if (hasPlainName(text)) return assembleName(name, prefix, text, hash);
  std::u16string escaped;
  for (char16_t unit : text) {
    if (unit == u'\\') {
      escaped += u"\\\\";
    } else if (unit < 0x80) {
      escaped += unit;
    } else {
      escaped += u"\\u";
      appendHex(escaped, unit, 4);
    }
  }
  assembleName(name, std::u16string(prefix) + u'u', escaped, hash);
}

cgen::TReferedEntity* stringTable::_string2Segment(std::u16string_view text, std::uint32_t hash) {
  return layText(text, hash);
}

} // namespace cvx::compiler::Generation
