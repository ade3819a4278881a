// The COFF object reader. An object is read in phases: headers and tables, COMDAT keys and
// choices, sections (directives, mapping to segments), symbols, relocations. Every offset,
// count, index and size of the object is checked against the file before it is used.
//
// The layout is that of src/peFormat (coffLayout.h).
#include "cvxlink/readers/coffObjectReader.h"

#include "cvxlink/driver/linkMessages.h"
#include "cvxlink/readers/coffLineNumbers.h"
#include "peFormat/coffLayout.h"

#include <algorithm>
#include <charconv>

namespace cvx::link {

namespace {

namespace symbol = peformat::symbol;
namespace relocation = peformat::relocation;
using namespace peformat::sectionFlags;
constexpr std::uint32_t scnCode = code, scnData = initialisedData, scnBss = uninitialisedData, scnInfo = info,
                        scnRemove = remove, scnComdat = comdat, scnNoPad = noPad,
                        scnRelocOverflow = relocationOverflow, scnDiscardable = discardable, scnWrite = write;
constexpr std::uint8_t classExternal = peformat::storageClass::external,
                       classStatic = peformat::storageClass::staticSymbol,
                       classWeakExternal = peformat::storageClass::weakExternal;
constexpr std::uint8_t selectNoDuplicates = peformat::comdatSelection::noDuplicates,
                       selectAssociative = peformat::comdatSelection::associative;

// One section header plus what the later phases decide about it. readHeaders fills the header
// fields, readComdatKeys the symbol facts, chooseComdats the two decisions, and mapSection the
// segment and piece, which stay null for a dropped section.
struct SectionInfo {
  std::string_view name;
  std::uint32_t rawSize = 0, rawPointer = 0, relocationPointer = 0, characteristics = 0;
  std::uint32_t lineNumberPointer = 0;
  std::uint16_t relocationCount = 0, lineNumberCount = 0;
  const LinkName* comdatKey = nullptr;
  // True while the key is the first symbol's name, which a second symbol may still replace.
  bool keyFromFirstSymbolOnly = false;
  int symbolCount = 0;
  bool hasSectionSymbol = false;
  std::uint8_t selection = 0;
  // Section number counted from 1, as in the symbol table; used when the selection is associative.
  std::uint16_t associatedSection = 0;
  // Set by chooseComdats, and narrower than the header flag: a flagged section that is treated as
  // ordinary keeps false here.
  bool comdat = false;
  bool dropped = false;
  Segment* segment = nullptr;
  Piece* piece = nullptr;
};

// Returns the alignment minus one. Code n stands for 2 to the power n-1 bytes, so code 3 is 4
// bytes and mask 3. Code 5 and a header without a code both get 16 bytes through the default.
std::uint16_t alignMaskOf(std::uint32_t characteristics) {
  switch (alignmentCode(characteristics)) {
  case 1:
    return 0;
  case 2:
    return 1;
  case 3:
    return 3;
  case 4:
    return 7;
  case 6:
    return 31;
  case 7:
    return 63;
  default:
    return 15;
  }
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Folds ASCII letters on both sides; a text shorter than the prefix does not match.
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char a = text[i], b = prefix[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 32);
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 32);
    if (a != b) return false;
  }
  return true;
}

// Reads one object that starts at `base` inside a larger file. It keeps a reference to the file
// view, which must outlive it. readHeaders has to run before the record and section helpers mean
// anything, and each public reading method calls it first.
class CoffObject {
public:
  CoffObject(LinkContext& cx, const InputBytes& file, std::uint32_t base, bool member)
      : cx_(cx), f_(file), base_(base), member_(member) {}

  void readHeaders();
  CoffReadResult read();
  std::string_view sectionData(std::string_view name);
  std::string_view firstUndefinedExternal();

private:
  LinkContext& cx_;
  const InputBytes& f_;
  // Held in 64 bits so that adding a 32-bit offset from the object cannot wrap past the bounds
  // checks.
  std::uint64_t base_;
  bool member_;
  std::uint16_t sectionCount_ = 0;
  std::uint32_t symbolCount_ = 0;
  std::uint64_t symbolTable_ = 0, stringTable_ = 0;
  std::uint32_t stringSize_ = 0;
  // Sized once in readHeaders and not resized later, because section() hands out pointers into it.
  std::vector<SectionInfo> sections_;
  std::vector<Symbol*> symbolOf_; // per record index: the external symbol it names

  [[noreturn]] void formatError() { fatal(cx_, 2514, {cx_.currentInput}); }
  [[noreturn]] void cannotProcess(std::uint64_t fileOffset, std::string_view reason) {
    fatal(cx_, 2561, {cx_.currentInput, cx_.currentModule->text, static_cast<long long>(fileOffset), reason});
  }
  std::uint64_t record(std::uint32_t index) const {
    return symbolTable_ + std::uint64_t{symbol::size} * index;
  }
  // The field is signed: positive numbers are sections counted from 1, 0 is undefined, -1 absolute
  // and -2 debug.
  std::int16_t sectionNumber(std::uint32_t index) const {
    return static_cast<std::int16_t>(f_.u16(record(index) + symbol::sectionNumber));
  }
  std::uint8_t storageClass(std::uint32_t index) const { return f_.u8(record(index) + symbol::storageClass); }
  std::uint8_t auxCount(std::uint32_t index) const { return f_.u8(record(index) + symbol::auxiliaryCount); }
  std::uint32_t value(std::uint32_t index) const { return f_.u32(record(index) + symbol::value); }
  std::string_view symbolName(std::uint32_t index);
  std::string_view stringAt(std::uint32_t offset);
  // Gives null for the special numbers 0, -1 and -2 as well as for numbers past the table, so
  // callers test the pointer and not the number.
  SectionInfo* section(std::int32_t number) {
    return number >= 1 && number <= sectionCount_ ? &sections_[number - 1] : nullptr;
  }

  void readComdatKeys();
  void chooseComdats();
  void mapSection(SectionInfo& s);
  void readDirectives(const SectionInfo& s);
  void readSymbols();
  void defineInSection(Symbol* symbol, std::uint32_t index, std::int16_t number);
  void readRelocations(SectionInfo& s);
};

// Offsets count from the start of the string table, whose first four bytes are its size, so
// anything below 4 is invalid.
std::string_view CoffObject::stringAt(std::uint32_t offset) {
  if (offset < 4 || offset >= stringSize_) formatError();
  bool found = false;
  std::string_view text = f_.text(stringTable_ + offset, found);
  // The NUL must lie inside the table too: with a size of 20 and offset 16, three characters are
  // the most that fit.
  if (!found || text.size() >= stringSize_ - offset) formatError();
  return text;
}

std::string_view CoffObject::symbolName(std::uint32_t index) {
  std::uint64_t at = record(index);
  // Four zero bytes mean the name is in the string table and the next four give its offset.
  // Otherwise the field holds up to eight characters, with no NUL when all eight are used.
  if (f_.u32(at) == 0) return stringAt(f_.u32(at + 4));
  std::string_view field = f_.chars(at, symbol::shortNameSize);
  return field.substr(0, std::min(field.find('\0'), field.size()));
}

void CoffObject::readHeaders() {
  namespace file = peformat::fileHeader;
  namespace header = peformat::sectionHeader;
  sectionCount_ = f_.u16(base_ + file::sectionCount);
  std::uint32_t symbolPointer = f_.u32(base_ + file::symbolTable);
  symbolCount_ = f_.u32(base_ + file::symbolCount);
  // The section table follows the optional header, whose size the object states itself.
  std::uint64_t sectionTable = base_ + file::size + f_.u16(base_ + file::optionalHeaderSize);
  // Checks the whole table once, before the loop reads its entries.
  f_.require(sectionTable, std::uint64_t{header::size} * sectionCount_);
  sections_.resize(sectionCount_);
  for (std::uint16_t i = 0; i < sectionCount_; ++i) {
    std::uint64_t at = sectionTable + std::uint64_t{header::size} * i;
    SectionInfo& s = sections_[i];
    std::string_view field = f_.chars(at + header::name, header::nameSize);
    s.name = field.substr(0, std::min(field.find('\0'), field.size()));
    s.rawSize = f_.u32(at + header::rawSize);
    s.rawPointer = f_.u32(at + header::rawData);
    s.relocationPointer = f_.u32(at + header::relocations);
    s.lineNumberPointer = f_.u32(at + header::lineNumbers);
    s.relocationCount = f_.u16(at + header::relocationCount);
    s.lineNumberCount = f_.u16(at + header::lineNumberCount);
    s.characteristics = f_.u32(at + header::characteristics);
  }
  if (symbolCount_ != 0) {
    symbolTable_ = base_ + symbolPointer;
    f_.require(symbolTable_, std::uint64_t{symbol::size} * symbolCount_);
    stringTable_ = symbolTable_ + std::uint64_t{symbol::size} * symbolCount_;
    stringSize_ = f_.u32(stringTable_);
    if (stringSize_ > f_.size() - stringTable_) formatError();
    // A stated size below 4 counts as an empty table. Raised to 4, it makes stringAt refuse every
    // offset.
    if (stringSize_ < peformat::stringTableSizeField) stringSize_ = peformat::stringTableSizeField;
  }
  // Section names such as "/123" refer to the string table, so they can be resolved only now that
  // it has been located.
  for (SectionInfo& s : sections_)
    if (s.name.size() > 1 && s.name[0] == '/') {
      std::uint32_t offset = 0;
      auto [end, ec] = std::from_chars(s.name.data() + 1, s.name.data() + s.name.size(), offset);
      if (ec != std::errc() || end != s.name.data() + s.name.size() || symbolCount_ == 0) formatError();
      s.name = stringAt(offset);
    }
  // One slot per record, auxiliary ones included, so a relocation's symbol index can be used
  // directly.
  symbolOf_.assign(symbolCount_, nullptr);
}

// Collects for each COMDAT section its section symbol, selection and key. It is also the first
// walk over the symbol table in read(), so its check of the auxiliary counts covers the later
// walks there.
void CoffObject::readComdatKeys() {
  for (std::uint32_t i = 0; i < symbolCount_; i += 1 + auxCount(i)) {
    // With 10 records, record 8 may have one auxiliary record but not two.
    if (auxCount(i) >= symbolCount_ - i) formatError(); // auxiliary records past the table
    SectionInfo* s = section(sectionNumber(i));
    if (!s || !(s->characteristics & scnComdat)) continue;
    std::string_view name = symbolName(i);
    ++s->symbolCount;
    // The section symbol is a static one that carries the section's own name and an auxiliary
    // record; the first that fits is taken.
    if (storageClass(i) == classStatic && auxCount(i) > 0 && name == s->name && !s->hasSectionSymbol) {
      s->hasSectionSymbol = true;
      std::uint64_t aux = record(i + 1);
      if (i + 1 < symbolCount_) {
        s->associatedSection = f_.u16(aux + peformat::sectionAuxiliary::number);
        s->selection = f_.u8(aux + peformat::sectionAuxiliary::selection);
      }
    }
    const LinkName* key = cx_.intern(name);
    // The second symbol of the section provides the key, and the first serves until then. With
    // ".text" followed by "_foo" the key is "_foo"; later symbols do not change it.
    if (!s->comdatKey) {
      s->comdatKey = key;
      s->keyFromFirstSymbolOnly = true;
    } else if (s->keyFromFirstSymbolOnly) {
      s->comdatKey = key;
      s->keyFromFirstSymbolOnly = false;
    }
  }
}

// Decides which COMDAT sections are taken: the first section of a key in the run; associative
// sections follow the section they belong to; a section whose only symbol is its section symbol
// is an ordinary section.
void CoffObject::chooseComdats() {
  // Sections with one of these flags take no space in the output. They are marked first, so that
  // they cannot claim a COMDAT key below.
  for (SectionInfo& s : sections_)
    if (s.characteristics & (scnDiscardable | scnRemove | scnInfo | scnNoPad)) s.dropped = true;
  for (SectionInfo& s : sections_) {
    // Associative sections wait for the second pass, when the fate of the section they follow is
    // known.
    if (s.dropped || !(s.characteristics & scnComdat) || s.selection == selectAssociative) continue;
    if (s.symbolCount == 1 && s.hasSectionSymbol) continue; // ordinary section
    s.comdat = true;
    // No symbol names this section, so there is nothing to compare it by. For initialised data
    // that ends the link; other sections are kept as ordinary ones.
    if (!s.comdatKey) {
      if (s.characteristics & scnData) {
        error(cx_, 2563, {cx_.currentInput});
        throw LinkStop{2};
      }
      s.comdat = false;
      continue;
    }
    // The set lasts across objects: the first insertion of a key succeeds and keeps the section,
    // and a later one fails and drops it.
    if (cx_.comdatTaken.insert(s.comdatKey).second) continue;
    s.dropped = true;
    // Other selections drop the duplicate silently; here it is an error that names the module of
    // the earlier definition, if known.
    if (s.selection == selectNoDuplicates) {
      Symbol* earlier = cx_.findSymbol(s.comdatKey);
      error(cx_, 2528,
            {cx_.currentInput, s.comdatKey->text, earlier && earlier->module ? earlier->module->text : ""});
    }
  }
  for (SectionInfo& s : sections_) {
    if (s.dropped || !(s.characteristics & scnComdat) || s.selection != selectAssociative) continue;
    s.comdat = true;
    SectionInfo* parent = section(s.associatedSection);
    // The parent may be neither the section itself nor another associative one. That rules out
    // chains and cycles, so one pass in table order is enough.
    if (!parent || parent == &s || parent->selection == selectAssociative) formatError();
    s.dropped = parent->dropped;
  }
}

// Acts on /EXPORT:, steps over /DEFAULTLIB: with its argument, and stops at the first text that is
// neither.
void CoffObject::readDirectives(const SectionInfo& s) {
  if (s.rawSize == 0) return;
  std::string_view text = f_.chars(base_ + s.rawPointer, s.rawSize);
  std::size_t i = 0;
  while (i < text.size()) {
    std::string_view rest = text.substr(i);
    if (startsWithIgnoringCase(rest, "/EXPORT:")) {
      i += 8;
      std::string name;
      if (i < text.size() && text[i] == '"') {
        // A quoted name is taken whole; one left open ends with the text or its NUL padding.
        std::size_t close = text.find_first_of(std::string_view("\"\0", 2), i + 1);
        if (close == std::string_view::npos) close = text.size();
        name = text.substr(i + 1, close - i - 1);
        i = std::min(close + 1, text.size());
      }
      // For an unquoted export this is the name. After a quoted one it is whatever follows the
      // closing quote, which is skipped.
      std::size_t stop = i;
      while (stop < text.size() && text[stop] != ' ' && text[stop] != '\0') ++stop;
      std::string_view word = text.substr(i, stop - i);
      if (name.empty()) {
        // "Foo,PRIVATE" exports "Foo"; the suffix is matched in either case.
        if (word.size() >= 8 && startsWithIgnoringCase(word.substr(word.size() - 8), ",PRIVATE"))
          word.remove_suffix(8);
        name = word;
      }
      i = stop;
      if (!name.empty()) {
        const LinkName* linkName = cx_.intern(name);
        Symbol* symbol = cx_.findOrCreateSymbol(linkName);
        // Marked as referenced, so an export that nothing defines is handled by settleUndefined
        // and not passed over as idle.
        symbol->flags |= symReferenced | symExported;
        ExportEntry* entry = cx_.newExport();
        entry->symbol = symbol;
        entry->exportName = linkName;
        cx_.addExport(entry);
      }
    } else if (startsWithIgnoringCase(rest, "/DEFAULTLIB:")) {
      i += 12;
      while (i < text.size() && text[i] != ' ' && text[i] != '\0') ++i;
    } else {
      break;
    }
    // A single blank leads to the next directive; NUL padding or the end of the text finishes the
    // section.
    if (i < text.size() && text[i] == ' ')
      ++i;
    else
      break;
  }
}

// Appends the section to the segment of its name and class as a new piece. This must be done for
// all sections before symbols are read, since symbol offsets are built on the piece offsets.
void CoffObject::mapSection(SectionInfo& s) {
  // Comes before the dropped test, because directive sections usually carry the info or remove
  // flag and would otherwise go unread.
  if (s.name == ".drectve") readDirectives(s);
  if (s.dropped) return;
  std::string_view name = s.name;
  const LinkName* className = nullptr;
  const LinkName* groupName = nullptr;
  // The order of the tests decides: code comes before data, and within data a "$" comes before the
  // known names. ".idata$5" gets class ".idata$5" and group ".idata".
  if (s.characteristics & scnCode) {
    className = cx_.codeName;
  } else if (s.characteristics & scnData) {
    std::size_t dollar = name.find('$');
    if (dollar != std::string_view::npos) {
      className = cx_.intern(name);
      groupName = cx_.intern(name.substr(0, dollar));
    } else if (name == "CVXDBG") {
      className = cx_.intern(name);
      groupName = className;
    } else if (startsWith(name, ".rdata") || startsWith(name, ".gcroot") || startsWith(name, ".tls")) {
      className = cx_.intern(name);
      groupName = cx_.intern(startsWith(name, ".rdata")    ? ".rdata"
                             : startsWith(name, ".gcroot") ? ".gcroot"
                                                           : ".tls");
    } else if ((s.characteristics & scnWrite) || cx_.settings.oldDataPlacement) {
      className = cx_.dataName;
      groupName = cx_.dgroupName;
    } else {
      className = cx_.intern(name);
      groupName = cx_.intern(".rdata");
    }
  } else if (s.characteristics & scnBss) {
    className = cx_.bssName;
    groupName = cx_.dgroupName;
  }
  Segment* segment = cx_.findOrCreateSegment(cx_.intern(name), className);
  // A group that the segment already has is kept.
  if (!segment->group && groupName) segment->group = cx_.findOrCreateGroup(groupName);
  segment->combine = 4;
  segment->alignMask = alignMaskOf(s.characteristics);
  std::uint32_t mask = segment->alignMask;
  // Aligns both the start and the length, in 64 bits. With mask 3, a segment of size 10 and a
  // section of 5 bytes, the piece starts at 12 and the segment ends at 20.
  std::uint64_t offset =
      (static_cast<std::uint64_t>(segment->size) + mask) & ~static_cast<std::uint64_t>(mask);
  std::uint64_t end =
      offset + ((static_cast<std::uint64_t>(s.rawSize) + mask) & ~static_cast<std::uint64_t>(mask));
  // Tested before the values are narrowed to 32 bits below.
  if (end > 0xFFFFFFF0ull) fatal(cx_, 2544, {name});
  bool hasData = (s.characteristics & (scnCode | scnData)) && s.rawSize != 0;
  // Checked before the piece is allocated, so a false size in the header cannot ask for a huge
  // buffer.
  if (hasData) f_.require(base_ + s.rawPointer, s.rawSize);
  Piece* piece = cx_.newPiece(hasData ? s.rawSize : 0);
  // Set apart from the data length: an uninitialised section has a size but no bytes.
  piece->size = s.rawSize;
  piece->offset = static_cast<std::uint32_t>(offset);
  if (hasData) std::copy_n(f_.at(base_ + s.rawPointer, s.rawSize), s.rawSize, piece->data);
  segment->pieces.push_back(piece);
  segment->size = static_cast<std::uint32_t>(end);
  segment->characteristics = s.characteristics;
  s.segment = segment;
  s.piece = piece;
}

void CoffObject::defineInSection(Symbol* symbol, std::uint32_t index, std::int16_t number) {
  SectionInfo* s = section(number);
  if (!s) formatError();
  // A COMDAT symbol that is already public keeps its first definition. This comes before the
  // dropped test, because the duplicate's section has normally been dropped.
  if (symbol->kind == SymbolKind::publicSymbol && s->comdat) return;
  // A real definition may replace an undefined name, a communal or an alias; anything else is a
  // duplicate.
  if (symbol->kind != SymbolKind::undefined && symbol->kind != SymbolKind::communal &&
      symbol->kind != SymbolKind::alias) {
    error(cx_, 2528, {cx_.currentInput, symbol->name->text, symbol->module ? symbol->module->text : ""});
    return;
  }
  if (s->dropped) {
    if (member_) formatError(); // members were checked for this before anything changed
    interiorFatal(cx_, "#6763 file: '" + cx_.currentInput + "' sym:" + std::string(symbol->name->text));
  }
  symbol->kind = SymbolKind::publicSymbol;
  symbol->segment = s->segment;
  // The definition takes the place of a weak default recorded earlier.
  symbol->aliasTarget = nullptr;
  // The symbol's value counts from its section, so the start of the piece within the segment is
  // added.
  symbol->offset = s->piece->offset + value(index);
  symbol->module = cx_.currentModule;
}

// Enters the external symbols into the link. All sections must have been mapped, and symbolOf_
// must be complete before relocations are read.
void CoffObject::readSymbols() {
  for (std::uint32_t i = 0; i < symbolCount_; i += 1 + auxCount(i)) {
    std::uint8_t storage = storageClass(i);
    std::int16_t number = sectionNumber(i);
    if ((storage != classExternal && storage != classWeakExternal) || number == -2) continue;
    Symbol* symbol = cx_.findOrCreateSymbol(cx_.intern(symbolName(i)));
    // Recorded before the cases below, some of which leave the loop early, so that relocations
    // find the symbol in each of them.
    symbolOf_[i] = symbol;
    if (storage == classWeakExternal) {
      // The default of a weak external is named by its auxiliary record's tag index.
      if (auxCount(i) == 0 || i + 1 >= symbolCount_) interiorFatal(cx_, "Coff alias");
      std::uint32_t tag = f_.u32(record(i + 1) + peformat::weakExternalAuxiliary::tagIndex);
      if (tag >= symbolCount_ ||
          (storageClass(tag) != classExternal && storageClass(tag) != classWeakExternal))
        interiorFatal(cx_, "Coff alias");
      Symbol* target = cx_.findOrCreateSymbol(cx_.intern(symbolName(tag)));
      // A weak default applies to a name without a definition; an existing one stays, and a name
      // that is its own default is left undefined.
      if (symbol->kind == SymbolKind::undefined && target != symbol) {
        symbol->kind = SymbolKind::alias;
        symbol->aliasTarget = target;
      }
      continue;
    }
    if (number == -1) {
      // An absolute symbol accepts no earlier definition, not even a communal. The message depends
      // on whether that came from another module.
      if (symbol->kind != SymbolKind::undefined) {
        if (symbol->module && symbol->module->text != cx_.currentInput)
          fatal(cx_, 2528, {cx_.currentInput, symbol->name->text, symbol->module->text});
        fatal(cx_, 2565, {cx_.currentInput, symbol->name->text});
      }
      symbol->kind = SymbolKind::absolute;
      symbol->value = value(i);
      symbol->module = cx_.currentModule;
    } else if (number == 0) {
      // For an external without a section the value tells the cases apart: 0 is a plain reference,
      // anything else is the size of a communal.
      std::uint32_t size = value(i);
      if (size == 0) continue;
      if (symbol->kind == SymbolKind::undefined) {
        symbol->kind = SymbolKind::communal;
        symbol->offset = size;
        symbol->module = cx_.currentModule;
      } else if (symbol->kind == SymbolKind::communal && size > symbol->offset) {
        symbol->offset = size;
        symbol->module = cx_.currentModule;
      }
    } else {
      defineInSection(symbol, i, number);
    }
  }
}

// Turns the section's relocations into fixups of its piece, sorted by location and without
// overlaps.
void CoffObject::readRelocations(SectionInfo& s) {
  if (s.dropped || !s.piece || s.relocationCount == 0) return;
  std::uint64_t at = base_ + s.relocationPointer;
  std::uint64_t count = s.relocationCount;
  if ((s.characteristics & scnRelocOverflow) && count == relocation::overflowCount) {
    // The first record's address field counts all records, itself included.
    count = f_.u32(at);
    // Zero would wrap to a huge number in the decrement below.
    if (count == 0) formatError();
    --count;
    at += relocation::size;
  }
  // Checked before the reserve, so the count is known to be backed by bytes in the file.
  f_.require(at, count * relocation::size);
  Piece* piece = s.piece;
  piece->fixups.reserve(piece->fixups.size() + count);
  for (std::uint64_t r = 0; r < count; ++r, at += relocation::size) {
    std::uint32_t address = f_.u32(at + relocation::offset);
    std::uint32_t index = f_.u32(at + relocation::symbolIndex);
    std::uint16_t type = f_.u16(at + relocation::type);
    Fixup fixup;
    switch (type) {
    case peformat::relocationType::dir32:
      fixup.locationKind = Offset32;
      break;
    case peformat::relocationType::rel32:
      fixup.locationKind = Offset32Self;
      break;
    case peformat::relocationType::sectionRelative:
      fixup.locationKind = Off32SecRel;
      break;
    default:
      interiorFatal(cx_, "COFF reloc");
    }
    // The four patched bytes must lie inside the piece: with a size of 10, address 6 is the last
    // allowed. Testing the address first keeps the subtraction from wrapping.
    if (!piece->data || address > piece->size || piece->size - address < 4)
      cannotProcess(at - base_, "Relocation outside its section.");
    if (index >= symbolCount_) cannotProcess(at - base_, "Symbol index out of range.");
    fixup.locationOffset = address;
    fixup.frameMethod = FrameOfGrp;
    fixup.frameGroup = cx_.findOrCreateGroup(cx_.flatName);
    std::uint8_t storage = storageClass(index);
    // An external is bound through its symbol, since its definition may come from a later input. A
    // static is bound at once to its segment and offset.
    if ((storage == classExternal || storage == classWeakExternal) && symbolOf_[index]) {
      fixup.targetMethod = TargetExternal;
      fixup.targetSymbol = symbolOf_[index];
      // This mark is what later gives a communal its room and makes a missing definition an error.
      fixup.targetSymbol->flags |= symReferenced;
    } else {
      SectionInfo* target = section(sectionNumber(index));
      // A dropped section has no place in the output, so a static symbol in it cannot be a target.
      if (!target || target->dropped || !target->segment) cannotProcess(at - base_, "Cannot process.");
      fixup.targetMethod = TargetSeg;
      fixup.targetSegment = target->segment;
      fixup.displacement = static_cast<std::int32_t>(target->piece->offset + value(index));
    }
    piece->fixups.push_back(fixup);
  }
  std::stable_sort(piece->fixups.begin(), piece->fixups.end(),
                   [](const Fixup& a, const Fixup& b) { return a.locationOffset < b.locationOffset; });
  // After the sort, comparing neighbours is enough. Fixups at 8 and 12 may stand side by side,
  // while 8 and 11 would patch a shared byte.
  for (std::size_t k = 1; k < piece->fixups.size(); ++k)
    if (piece->fixups[k].locationOffset < piece->fixups[k - 1].locationOffset + 4)
      cannotProcess(s.relocationPointer, "Overlapping relocations.");
}

CoffReadResult CoffObject::read() {
  readHeaders();
  readComdatKeys();
  chooseComdats();
  // A member of a long-format import library defines its symbols in sections that were
  // dropped; find that out before the object changes anything.
  if (member_)
    for (std::uint32_t i = 0; i < symbolCount_; i += 1 + auxCount(i)) {
      SectionInfo* s = section(sectionNumber(i));
      if (storageClass(i) != classExternal || !s || !s->dropped) continue;
      Symbol* known = cx_.findSymbol(cx_.intern(symbolName(i)));
      // A dropped duplicate COMDAT is no sign of an import member when its symbol is already
      // public from the copy that was taken.
      bool coveredByTakenCopy = s->comdat && known && known->kind == SymbolKind::publicSymbol;
      if (!coveredByTakenCopy) return CoffReadResult::importMember;
    }
  // Each step needs the one before it: symbols use the piece offsets set here, and relocations use
  // the symbols.
  for (SectionInfo& s : sections_) mapSection(s);
  readSymbols();
  for (SectionInfo& s : sections_) readRelocations(s);
  collectLineNumbers(cx_, f_, base_, symbolTable_, symbolCount_, [this](std::int32_t number) -> Piece* {
    SectionInfo* s = section(number);
    return s && !s->dropped ? s->piece : nullptr;
  });
  return CoffReadResult::object;
}

// Finds the first section of that name through the headers alone. COMDAT choices and dropping play
// no part, so import data can be read from members that are not linked as objects.
std::string_view CoffObject::sectionData(std::string_view name) {
  readHeaders();
  for (SectionInfo& s : sections_)
    if (s.name == name) return f_.chars(base_ + s.rawPointer, s.rawSize);
  return {};
}

// Takes the first external or weak record without a section, in table order, or gives an empty
// view when there is none.
std::string_view CoffObject::firstUndefinedExternal() {
  readHeaders();
  for (std::uint32_t i = 0; i < symbolCount_; i += 1 + auxCount(i)) {
    std::uint8_t storage = storageClass(i);
    if ((storage == classExternal || storage == classWeakExternal) && sectionNumber(i) == 0)
      return symbolName(i);
  }
  return {};
}

} // namespace

CoffReadResult readCoffObject(LinkContext& cx, const InputBytes& file, std::uint32_t base,
                              bool archiveMember) {
  CoffObject object(cx, file, base, archiveMember);
  return object.read();
}

std::string_view coffSectionData(LinkContext& cx, const InputBytes& file, std::uint32_t base,
                                 std::string_view sectionName) {
  // The result points into the file's bytes and not into this temporary object, so it stays valid
  // as long as the file content does.
  CoffObject object(cx, file, base, true);
  return object.sectionData(sectionName);
}

std::string_view firstUndefinedExternal(LinkContext& cx, const InputBytes& file, std::uint32_t base) {
  CoffObject object(cx, file, base, true);
  return object.firstUndefinedExternal();
}

} // namespace cvx::link
