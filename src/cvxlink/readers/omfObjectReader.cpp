// The OMF record loop and the records that define names, segments, groups, externals, publics,
// communals, aliases and the comments that carry imports, exports and weak externals.
#include "cvxlink/readers/omfObjectReader.h"

#include "cvxlink/driver/linkDriver.h"
#include "cvxlink/driver/linkMessages.h"
#include "cvxlink/readers/omfRecords.h"

#include <string>

namespace cvx::link {

namespace omf {

namespace {

constexpr Action H = Action::handled, S = Action::skipped, I = Action::illegal, U = Action::unsupported,
                 N = Action::withoutChecksum;

// The four actions are indexed by the output kind, from kindMz to kindLx: COMENT is skipped for
// the first and handled for the other three. Row order is free, but a type must not be listed
// twice, because recordKindOf() takes the first match.
constexpr RecordKind recordKinds[] = {
    {0x80, "THEADR", Handler::header, {H, H, H, H}},
    {0x82, "LHEADR", Handler::header, {H, H, H, H}},
    {0x88, "COMENT", Handler::comment, {S, H, H, H}},
    {0x8A, "MODEND", Handler::moduleEnd, {H, H, H, H}},
    {0x8B, "MODEND32", Handler::moduleEnd, {I, I, H, H}},
    {0x8C, "EXTDEF", Handler::externals, {H, H, H, H}},
    {0x90, "PUBDEF", Handler::publics, {H, H, H, H}},
    {0x91, "PUBDEF32", Handler::publics, {I, H, H, H}},
    {0x92, "LOCSYM", Handler::none, {S, S, S, S}},
    {0x94, "LINNUM", Handler::none, {S, S, S, S}},
    {0x95, "LINNUM32", Handler::none, {I, I, S, S}},
    {0x96, "LNAMES", Handler::names, {H, H, H, H}},
    {0x98, "SEGDEF", Handler::segment, {H, H, H, H}},
    {0x99, "SEGDEF32", Handler::segment, {H, H, H, H}},
    {0x9A, "GRPDEF", Handler::group, {H, H, H, H}},
    {0x9C, "FIXUPP", Handler::fixups, {H, H, H, H}},
    {0x9D, "FIXUPP32", Handler::fixups, {I, I, H, H}},
    {0xA0, "LEDATA", Handler::data, {H, H, H, H}},
    {0xA1, "LEDATA32", Handler::data, {I, I, H, H}},
    {0xA2, "LIDATA", Handler::iteratedData, {H, H, H, H}},
    {0xA3, "LIDATA32", Handler::iteratedData, {I, I, H, H}},
    {0xB0, "COMDEF", Handler::communals, {H, H, H, H}},
    {0xB6, "LPUBDEF", Handler::localPublics, {H, H, S, S}},
    {0xB7, "LPUBDEF32", Handler::none, {I, I, I, I}},
    {0xC6, "ALIAS", Handler::aliases, {H, H, H, H}},
    {0xF0, "library header", Handler::libraryRecord, {N, N, N, N}},
    {0xF1, "library end", Handler::libraryRecord, {N, N, N, N}},
    {0x8E, "TYPDEF", Handler::none, {U, U, U, U}},
    {0xB2, "BAKPAT", Handler::backPatch, {H, H, U, U}},
    {0xB3, "BAKPAT32", Handler::none, {I, I, U, U}},
    {0xC8, "NBKPAT", Handler::none, {U, U, U, U}},
    {0xC9, "NBKPAT32", Handler::none, {I, I, U, U}},
    {0xB4, "LEXTDEF", Handler::localExternals, {H, H, U, U}},
    {0xB5, "LEXTDEF32", Handler::none, {I, I, U, U}},
    {0xB8, "LCOMDEF", Handler::none, {U, U, U, U}},
    {0xBC, "CEXTDEF", Handler::none, {U, U, U, U}},
    {0xC2, "COMDAT", Handler::none, {U, U, U, U}},
    {0xC3, "COMDAT32", Handler::none, {I, I, U, U}},
    {0xC4, "LINSYM", Handler::none, {U, U, U, U}},
    {0xC5, "LINSYM32", Handler::none, {I, I, U, U}},
    {0xCA, "LLNAMES", Handler::none, {U, U, U, U}},
};

// Symbol marks of OMF weak and lazy externals.
constexpr std::uint8_t weakMark = symAlias, lazyMark = symWeak;

// The match is exact and case-sensitive. Segments of these classes get an entry without a Segment,
// which is how the other records recognize and drop them.
bool isDebugClass(std::string_view name) {
  return name == "DEBTYP" || name == "DEBSYM" || name == "DEBNAM";
}

} // namespace

const RecordKind* recordKindOf(std::uint8_t type) {
  for (const RecordKind& kind : recordKinds)
    if (kind.type == type) return &kind;
  return nullptr;
}

// Reports the record by its start and kind, not the byte where reading failed. Callers rely on
// this not returning: nameAt() and its like index their tables straight after the check.
void Cursor::formatError() const {
  fatal(cx_, 2526, {cx_.currentInput, static_cast<long long>(record_.offset), record_.kind->name});
}

// Delivers the next record that is to be dispatched and moves `offset` past it. False means that
// the input ended exactly between records or that `offset` was already beyond it; a truncated
// record is fatal instead.
bool ModuleReader::readRecord(std::uint64_t& offset, Record& record) {
  for (;;) {
    if (offset >= f_.size()) return false;
    std::uint8_t type = f_.u8(offset);
    const RecordKind* kind = recordKindOf(type);
    if (!kind) fatal(cx_, 2518, {cx_.currentInput, static_cast<long long>(offset), static_cast<int>(type)});
    if (!f_.contains(offset + 1, 2)) fatal(cx_, 2514, {cx_.currentInput});
    std::uint16_t length = f_.u16(offset + 1);
    // The length counts the checksum byte as well as the content, so even an empty record has
    // length 1 and 0 is malformed.
    if (length == 0 || !f_.contains(offset + 3, length)) fatal(cx_, 2514, {cx_.currentInput});
    int outputKind = cx_.settings.outputKind;
    Action action =
        outputKind >= kindMz && outputKind <= kindLx ? kind->actions[outputKind] : Action::withoutChecksum;
    record.kind = kind;
    record.offset = offset;
    record.bodyStart = offset + 3;
    record.bodyEnd = offset + 3 + length;
    // Advanced before the action is looked at, so that a skipped record just continues the loop
    // with the next one. A record at 0x10 with length 5 has its body at 0x13 and moves `offset` to
    // 0x18.
    offset = record.bodyEnd;
    switch (action) {
    case Action::illegal:
      fatal(cx_, 2519, {cx_.currentInput, static_cast<long long>(record.offset), kind->name});
    case Action::unsupported:
      fatal(cx_, 2520, {cx_.currentInput, static_cast<long long>(record.offset), kind->name});
    case Action::skipped:
      continue;
    case Action::withoutChecksum:
      return true;
    case Action::handled:
      break;
    }
    // Takes the checksum byte out of the body, so that handlers which read to the end of the
    // record don't take it for content. bodyEnd now points at that byte.
    --record.bodyEnd;
    // A checksum byte of 0 means none was computed.
    if (cx_.settings.checkChecksums && f_.u8(record.bodyEnd) != 0) {
      // All bytes from the type to the checksum, inclusive, must add up to 0 modulo 256, hence the
      // <= in the loop.
      std::uint8_t sum = 0;
      for (std::uint64_t at = record.offset; at <= record.bodyEnd; ++at)
        sum = static_cast<std::uint8_t>(sum + f_.u8(at));
      if (sum != 0) fatal(cx_, 2517, {cx_.currentInput, static_cast<long long>(record.offset), kind->name});
    }
    return true;
  }
}

// Reads from a header record through the module end and returns the offset just after it. The
// tables and threads are cleared first because indexes count anew in each module; what the records
// define lives on in the link context. Running out of input before the module end is fatal.
std::uint64_t ModuleReader::readModule(std::uint64_t offset) {
  pollInterrupt(cx_);
  names_.clear();
  segments_.clear();
  groups_.clear();
  externals_.clear();
  frameThreads_ = {};
  targetThreads_ = {};
  Record record;
  if (!readRecord(offset, record) || record.kind->handler != Handler::header)
    fatal(cx_, 2514, {cx_.currentInput});
  for (;;) {
    // The first round dispatches the header that was read above, which sets currentModule before
    // another record can use it.
    dispatch(record);
    if (record.kind->handler == Handler::moduleEnd) return offset;
    if (!readRecord(offset, record)) fatal(cx_, 2514, {cx_.currentInput});
  }
}

void ModuleReader::dispatch(const Record& record) {
  // Each record gets a fresh cursor over its own body, so a handler that stops early can't disturb
  // the reading of the next record.
  Cursor c(cx_, f_, record);
  switch (record.kind->handler) {
  case Handler::header:
    return header(c);
  case Handler::comment:
    return comment(record, c);
  case Handler::moduleEnd:
    return moduleEnd(record, c);
  case Handler::externals:
    return externals(c, false);
  case Handler::localExternals:
    return externals(c, true);
  case Handler::publics:
    return publics(c, false);
  case Handler::localPublics:
    return publics(c, true);
  case Handler::names:
    return readNames(c);
  case Handler::segment:
    return segment(record, c);
  case Handler::group:
    return group(c);
  case Handler::fixups:
    return fixups(record, c);
  case Handler::data:
    return data(c);
  case Handler::iteratedData:
    return iteratedData(record, c);
  case Handler::communals:
    return communals(c);
  case Handler::aliases:
    return aliases(c);
  case Handler::backPatch:
    return backPatch(c);
  case Handler::libraryRecord:
    fatal(cx_, 2519, {cx_.currentInput, static_cast<long long>(record.offset), record.kind->name});
  case Handler::none:
    return; // a row the LE column reads without a handler
  }
}

// Indexes in OMF records count from 1. Zero is refused here and in the three lookups below, so a
// record in which 0 means "none" has to test for it before calling them, as publics() does for its
// segment.
const LinkName* ModuleReader::nameAt(std::uint32_t index, Cursor& c) const {
  if (index == 0 || index > names_.size()) c.formatError();
  return names_[index - 1];
}

SegmentEntry& ModuleReader::segmentAt(std::uint32_t index, Cursor& c) {
  // Also refuses the empty entries of debug segments, so callers can use `segment` without a null
  // test. data(), iteratedData() and publics() accept such entries and therefore check the index
  // themselves.
  if (index == 0 || index > segments_.size() || !segments_[index - 1].segment) c.formatError();
  return segments_[index - 1];
}

Group* ModuleReader::groupAt(std::uint32_t index, Cursor& c) const {
  if (index == 0 || index > groups_.size()) c.formatError();
  return groups_[index - 1];
}

// EXTDEF, LEXTDEF and COMDEF records all append to externals_, so an index counts the names of all
// three in the order of their records.
Symbol* ModuleReader::externalAt(std::uint32_t index, Cursor& c) const {
  if (index == 0 || index > externals_.size()) c.formatError();
  return externals_[index - 1];
}

// Names local to a module are kept apart by the module's name: "module|name".
const LinkName* ModuleReader::localName(std::string_view name) {
  std::string text(cx_.currentModule->text);
  text += '|';
  text += name;
  return cx_.intern(text);
}

// This reports the clash and returns; the caller decides which definition stands. publics() goes
// on to store the new one, while communals() keeps the old one.
void ModuleReader::redefinition(Symbol* symbol) {
  error(cx_, 2528, {cx_.currentModule->text, symbol->name->text, symbol->module ? symbol->module->text : ""});
}

void ModuleReader::header(Cursor& c) {
  std::string_view name = c.name();
  c.expectEnd();
  cx_.currentModule = cx_.intern(name);
  // Fix-ups that come before the module's first data record must not reach the last piece of the
  // module before it.
  current_ = nullptr;
  afterIteratedData_ = false;
  if (cx_.settings.reportFlags & reportModuleTrace) warning(cx_, 2527, {cx_.currentInput, name});
}

void ModuleReader::readNames(Cursor& c) {
  while (!c.atEnd()) append(names_, cx_.intern(c.name()), c);
}

void ModuleReader::segment(const Record& record, Cursor& c) {
  auto attributeError = [&](char which, unsigned value) {
    fatal(cx_, 2531,
          {cx_.currentInput, static_cast<long long>(record.offset), static_cast<int>(which), value});
  };
  std::uint8_t acbp = c.u8();
  // From the top, the byte holds 3 bits of alignment, 3 of combine type, the big bit and the
  // 32-bit bit: 0x69 is alignment 3, combine 2, not big, 32-bit.
  unsigned align = acbp >> 5, combine = (acbp >> 2) & 7;
  if (align == 0) attributeError('A', 0);
  if (acbp & 2) attributeError('B', 1);
  std::uint32_t length = c.offsetField();
  const LinkName* name = nameAt(c.index(), c);
  const LinkName* className = nameAt(c.index(), c);
  // The overlay index that may follow is not used.
  if (isDebugClass(className->text)) {
    // The empty entry still takes up an index, since later records count debug segments too.
    // Returning here also spares them the checks of alignment above 5 and of the combine type.
    append(segments_, SegmentEntry{}, c);
    return;
  }
  // Indexed by the alignment code: 1 is byte, 2 word, 3 paragraph, 4 a 256-byte page and 5 dword.
  // Code 0 was refused above, so its slot is a filler.
  static constexpr std::uint16_t masks[] = {0, 0, 1, 15, 255, 3};
  if (align > 5) attributeError('A', align);
  // Every accepted combine type concatenates the contributions; the value itself is not kept.
  if (combine != 0 && combine != 2 && combine != 5 && combine != 6) attributeError('C', combine);
  std::uint32_t mask = masks[align];
  Segment* segment = cx_.findOrCreateSegment(name, className);
  if (segment->pieces.empty() && segment->size == 0) segment->alignMask = static_cast<std::uint16_t>(mask);
  // Both the start and the length of the contribution are rounded up. With size 0x25, mask 15 and
  // length 0x12, base is 0x30 and the new size 0x50. The arithmetic is in 64 bits so that the
  // limits below see the true size.
  std::uint64_t base = (static_cast<std::uint64_t>(segment->size) + mask) & ~static_cast<std::uint64_t>(mask);
  std::uint64_t size =
      base + ((static_cast<std::uint64_t>(length) + mask) & ~static_cast<std::uint64_t>(mask));
  bool use32 = acbp & 1;
  if (!use32 && size > 0xFF00)
    fatal(cx_, 2556, {name->text, cx_.currentModule->text, static_cast<long long>(size)});
  if (size > 0xFFFFFFF0ull)
    fatal(cx_, 2557, {name->text, cx_.currentModule->text, static_cast<long long>(size)});
  segment->size = static_cast<std::uint32_t>(size);
  // The entry keeps the length as declared, without padding, because data records are checked
  // against it. base becomes the pieceBase that is added to this module's offsets in the segment.
  append(segments_, SegmentEntry{segment, static_cast<std::uint32_t>(base), length}, c);
}

void ModuleReader::group(Cursor& c) {
  Group* group = cx_.findOrCreateGroup(nameAt(c.index(), c));
  append(groups_, group, c);
  while (!c.atEnd()) {
    c.u8(); // component type, always a segment index here
    Segment* segment = segmentAt(c.index(), c).segment;
    // A segment belongs to one group at most. Being listed again for the same group, by this or
    // another module, is accepted.
    if (segment->group && segment->group != group) c.formatError();
    segment->group = group;
  }
}

void ModuleReader::externals(Cursor& c, bool local) {
  while (!c.atEnd()) {
    std::string_view name = c.name();
    // Not used, but it must be read to reach the next name.
    c.index(); // type index
    Symbol* symbol = cx_.findOrCreateSymbol(local ? localName(name) : cx_.intern(name));
    // A plain reference anywhere cancels an earlier weak or lazy mark.
    if (!local) symbol->flags &= static_cast<std::uint8_t>(~(weakMark | lazyMark));
    append(externals_, symbol, c);
  }
}

// Defines each name at an offset in the given segment, or as an absolute value when the segment
// index is 0. In that case a frame number stands before the names; it is read to step over it and
// has no effect on the values.
void ModuleReader::publics(Cursor& c, bool local) {
  c.index(); // base group
  std::uint32_t segmentIndex = c.index();
  const SegmentEntry* entry = nullptr;
  if (segmentIndex == 0) {
    c.u16(); // frame number of absolute publics
  } else {
    if (segmentIndex > segments_.size()) c.formatError();
    entry = &segments_[segmentIndex - 1];
    if (!entry->segment) {
      c.u16(); // a debug segment: read as a frame number
      entry = nullptr;
    }
  }
  while (!c.atEnd()) {
    std::string_view name = c.name();
    std::uint32_t offset = c.offsetField();
    c.index(); // type index
    Symbol* symbol = cx_.findOrCreateSymbol(local ? localName(name) : cx_.intern(name));
    // A public definition replaces a communal without a message. Other earlier definitions give an
    // error, after which the new one is still stored.
    if (symbol->kind != SymbolKind::undefined && symbol->kind != SymbolKind::communal) redefinition(symbol);
    symbol->module = cx_.currentModule;
    // Drops a fallback that weakExternals() may have set, now that the symbol has a definition.
    symbol->aliasTarget = nullptr;
    if (entry) {
      symbol->kind = SymbolKind::publicSymbol;
      symbol->segment = entry->segment;
      // Relative to the whole segment, not to this module's part: offset 4 in a contribution based
      // at 0x30 becomes 0x34.
      symbol->offset = entry->pieceBase + offset;
    } else {
      symbol->kind = SymbolKind::absolute;
      symbol->segment = nullptr;
      symbol->value = offset;
    }
  }
}

namespace {

// A first byte up to 0x80 is the length itself; 0x81, 0x84 and 0x88 announce 2, 3 and 4 bytes. For
// example, 84 00 00 01 is 0x10000.
std::uint32_t communalLength(Cursor& c) {
  std::uint8_t first = c.u8();
  switch (first) {
  case 0x81:
    return c.u16();
  case 0x84: {
    // Read in a statement of its own, because C++ doesn't fix which operand of | is evaluated
    // first and the low bytes must come first.
    std::uint32_t low = c.u16();
    return low | static_cast<std::uint32_t>(c.u8()) << 16;
  }
  case 0x88:
    return c.u32();
  default:
    if (first > 0x80) c.formatError();
    return first;
  }
}

} // namespace

void ModuleReader::communals(Cursor& c) {
  while (!c.atEnd()) {
    std::string_view name = c.name();
    c.index(); // type index
    std::uint8_t dataType = c.u8();
    std::uint64_t size = 0;
    Segment* home = nullptr;
    // Type 0x61 gives an element count and an element size, so 10 elements of 4 bytes make 40;
    // 0x62 gives the size directly. Other values are the index of the segment that serves as home.
    // The product of two 32-bit lengths fits in 64 bits, so the range test sees it whole.
    if (dataType == 0x61) {
      std::uint64_t count = communalLength(c);
      size = count * communalLength(c);
      if (size > 0xFFFFFFF0ull) c.formatError();
    } else if (dataType == 0x62) {
      size = communalLength(c);
    } else {
      home = segmentAt(dataType, c).segment;
      size = communalLength(c);
    }
    Symbol* symbol = cx_.findOrCreateSymbol(cx_.intern(name));
    // Appended whatever happens below, as later records count this name among the externals even
    // when its definition is refused.
    append(externals_, symbol, c);
    switch (symbol->kind) {
    case SymbolKind::undefined:
      symbol->kind = SymbolKind::communal;
      symbol->module = cx_.currentModule;
      // Until communalData() gives the symbol a place, `offset` means its size and `segment` its
      // home.
      symbol->offset = static_cast<std::uint32_t>(size);
      symbol->segment = home;
      break;
    case SymbolKind::publicSymbol:
      if (home && symbol->segment && home->className != symbol->segment->className) redefinition(symbol);
      break;
    case SymbolKind::communal:
      // Without a home on either side the larger size wins: 40 bytes and then 64 leave 64. If one
      // side has a home, both must have one, with the same class and exactly the same size.
      if (!home && !symbol->segment) {
        if (size > symbol->offset) symbol->offset = static_cast<std::uint32_t>(size);
      } else if (!home || !symbol->segment || home->className != symbol->segment->className ||
                 size != symbol->offset) {
        redefinition(symbol);
      }
      break;
    default:
      error(cx_, 2528, {cx_.currentInput, symbol->name->text, symbol->module ? symbol->module->text : ""});
    }
  }
}

void ModuleReader::aliases(Cursor& c) {
  while (!c.atEnd()) {
    Symbol* alias = cx_.findOrCreateSymbol(cx_.intern(c.name()));
    Symbol* substitute = cx_.findOrCreateSymbol(cx_.intern(c.name()));
    // Repeating the same pair is accepted. An alias of itself, or of a name that is already
    // defined otherwise, ends in the error below.
    if (alias->kind == SymbolKind::undefined && alias != substitute) {
      alias->kind = SymbolKind::alias;
      alias->aliasTarget = substitute;
      alias->module = cx_.currentModule;
    } else if (alias->kind != SymbolKind::alias || alias->aliasTarget != substitute) {
      error(cx_, 2528, {cx_.currentInput, alias->name->text, alias->module ? alias->module->text : ""});
    }
  }
}

// Comment classes other than the three tested here are ignored, but within class 0xA0 an unknown
// subtype is fatal.
void ModuleReader::comment(const Record& record, Cursor& c) {
  c.u8(); // comment type
  std::uint8_t commentClass = c.u8();
  if (commentClass == 0xA0) {
    std::uint8_t subtype = c.u8();
    if (subtype == 1)
      importDefinition(c);
    else if (subtype == 2)
      exportDefinition(c);
    else
      fatal(cx_, 2530, {cx_.currentInput, static_cast<long long>(record.offset), static_cast<int>(subtype)});
  } else if (commentClass == 0xA8) {
    weakExternals(c, weakMark);
  } else if (commentClass == 0xA9) {
    weakExternals(c, lazyMark);
  }
}

// Takes pairs of external indexes, so the names must have been declared by earlier records of the
// module. A symbol that is already defined, belongs to another module or is its own fallback is
// left unmarked without a message.
void ModuleReader::weakExternals(Cursor& c, std::uint8_t mark) {
  while (!c.atEnd()) {
    Symbol* weak = externalAt(c.index(), c);
    Symbol* fallback = externalAt(c.index(), c);
    if (weak->kind == SymbolKind::undefined && weak->module == cx_.currentModule && weak != fallback) {
      weak->flags |= mark;
      weak->aliasTarget = fallback;
    }
  }
}

// Flag 0x80 says that an ordinal follows the two names; -1 stands for none, which keeps 0 usable
// as a value. With exported name "Run" and internal name "_run", the symbol is _run and the export
// table name Run. An empty internal name means that both are the same.
void ModuleReader::exportDefinition(Cursor& c) {
  std::uint8_t flags = c.u8();
  std::string_view exported = c.name();
  std::string_view internal = c.name();
  int ordinal = -1;
  if (flags & 0x80) ordinal = c.u16();
  c.expectEnd();
  Symbol* symbol = cx_.findOrCreateSymbol(cx_.intern(internal.empty() ? exported : internal));
  symbol->flags |= symReferenced | symExported;
  if (ordinal >= 0) symbol->flags |= symByOrdinal;
  ExportEntry* entry = cx_.newExport();
  entry->symbol = symbol;
  entry->exportName = cx_.intern(exported);
  entry->ordinal = ordinal;
  cx_.addExport(entry);
}

void ModuleReader::importDefinition(Cursor& c) {
  bool byOrdinal = c.u8() != 0;
  std::string_view internal = c.name();
  std::string_view dll = c.name();
  std::uint16_t ordinal = 0;
  std::string_view imported;
  if (byOrdinal)
    ordinal = c.u16();
  else
    imported = c.name();
  // Tested before the library-mode return below, so a malformed record is reported even when its
  // import isn't wanted.
  c.expectEnd();
  if (imported.empty()) imported = internal;
  Symbol* symbol = nullptr;
  if (libraryMode_) {
    // A library member defines only the imports the link already asks for.
    const LinkName* known = cx_.findName(internal);
    symbol = known ? cx_.findSymbol(known) : nullptr;
    if (!symbol || !(symbol->flags & symReferenced) || symbol->kind != SymbolKind::undefined) return;
  } else {
    symbol = cx_.findOrCreateSymbol(cx_.intern(internal));
  }
  defineOmfImport(cx_, symbol, dll, byOrdinal ? std::optional<std::uint16_t>(ordinal) : std::nullopt,
                  imported);
}

} // namespace omf

// Binds an undefined symbol to an entry of a DLL, by ordinal if one is given and otherwise by
// name. A symbol that already has a definition keeps it and gives 2528.
void defineOmfImport(LinkContext& cx, Symbol* symbol, std::string_view dllName,
                     std::optional<std::uint16_t> ordinal, std::string_view importedName) {
  if (symbol->kind != SymbolKind::undefined) {
    error(cx, 2528, {cx.currentInput, symbol->name->text, symbol->module ? symbol->module->text : ""});
    return;
  }
  symbol->kind = SymbolKind::import;
  symbol->module = cx.currentModule;
  ImportModule* module = cx.findOrAddImportModule(dllName);
  // An import by ordinal is filed under the symbol's own name, and importedName is not used.
  ImportName* name = cx.findOrAddImportName(ordinal ? symbol->name : cx.intern(importedName));
  if (ordinal) {
    symbol->flags |= symByOrdinal;
    name->flags |= symByOrdinal;
    name->ordinal = *ordinal;
  }
  name->module = module;
  symbol->importModule = module;
  symbol->importName = name;
}

// An object file may hold several modules one after another. One reader serves them all, since
// readModule() resets its tables. `offset` grows on each round because a record takes at least 4
// bytes.
void readOmfObject(LinkContext& cx, const InputBytes& file) {
  omf::ModuleReader reader(cx, file, false);
  std::uint64_t offset = 0;
  while (offset < file.size()) offset = reader.readModule(offset);
}

// Loads the one module at `offset` and ignores where it ends. The `true` selects library mode, in
// which importDefinition() passes over imports that the link hasn't asked for.
void readOmfLibraryModule(LinkContext& cx, const InputBytes& file, std::uint32_t offset) {
  omf::ModuleReader reader(cx, file, true);
  reader.readModule(offset);
}

} // namespace cvx::link
