// The OMF records that carry bytes and relocations: enumerated and iterated data (each one piece
// of its segment), fix-ups with their threads (stored on the last data record's piece in
// ascending location order), back patches, and the module end with the start address.
#include "cvxlink/driver/linkMessages.h"
#include "cvxlink/readers/omfRecords.h"

#include <algorithm>
#include <cstring>

namespace cvx::link::omf {

namespace {

// Location kinds by the OMF location field and its segment-relative bit: M * 16 + location.
constexpr int noKind = -1;
// The first two rows are M = 0, the self-relative kinds, and the last two are M = 1. Base16, Ptr16
// and Ptr32 exist in the M = 1 half alone, so a self-relative fix-up that names them lands on
// noKind and stops with 2560.
constexpr int locationKindOf[32] = {
    LoByteSelf, Offset16Self, noKind, noKind, noKind, LresOff16Self, noKind, noKind,
    noKind,     Offset32Self, noKind, noKind, noKind, LresOff32Self, noKind, noKind,
    noKind,     Offset16,     Base16, Ptr16,  noKind, LresOff16,     noKind, noKind,
    noKind,     Offset32,     noKind, Ptr32,  noKind, LresOff32,     noKind, noKind,
};

// Width of the patched field, which lets fixups() check that the whole field lies in its piece.
// The default of 2 covers Base16 and the 16-bit offsets; a new kind of another width needs its own
// case.
std::uint32_t locationSize(int kind) {
  switch (kind) {
  case LoByteSelf:
    return 1;
  case Ptr16:
  case Offset32:
  case Offset32Self:
  case LresOff32:
  case LresOff32Self:
    return 4;
  case Ptr32:
    return 6;
  default:
    return 2;
  }
}

// Depth starts at 0 and is tested with >, so 17 levels pass and the next is a format error. This
// bounds the recursion that input can cause.
constexpr int deepestIteration = 16;

// Expands one iterated data block into `out`: a repeat count, a block count, then either the
// content bytes (block count 0) or the nested blocks; `limit` bounds the whole expansion.
void expandBlock(Cursor& c, bool is32, int depth, std::vector<std::uint8_t>& out, std::uint64_t limit) {
  if (depth > deepestIteration) c.formatError();
  std::uint32_t repeat = is32 ? c.u32() : c.u16();
  std::uint16_t blocks = c.u16();
  // The body is built once and then copied `repeat` times, so nested repeats multiply: 4 content
  // bytes repeated twice inside a block repeated 3 times give 8 bytes here and 24 in `out`.
  std::vector<std::uint8_t> once;
  if (blocks == 0) {
    std::uint8_t count = c.u8();
    const std::uint8_t* bytes = c.bytes(count);
    once.assign(bytes, bytes + count);
  } else {
    for (std::uint16_t i = 0; i < blocks; ++i) expandBlock(c, is32, depth + 1, once, limit);
  }
  // The product needs 64 bits, as both factors can be nearly 32 bits wide. Each append to `out`
  // passes this test first, so out.size() stays within limit and the subtraction can't wrap.
  if (static_cast<std::uint64_t>(once.size()) * repeat > limit - out.size()) c.formatError();
  // Without the empty test, a large 32-bit repeat count over an empty body would spin for billions
  // of rounds.
  for (std::uint32_t i = 0; i < repeat && !once.empty(); ++i) out.insert(out.end(), once.begin(), once.end());
}

} // namespace

// Turns a communal into a public symbol with a segment of its own when data for it arrives. A null
// result tells data() to drop the bytes; `end` is the offset just past them and must not exceed
// the communal's size.
Segment* ModuleReader::communalData(std::uint32_t externalIndex, std::uint32_t end, Cursor& c) {
  Symbol* symbol = externalAt(externalIndex, c);
  if (symbol->kind == SymbolKind::publicSymbol) return nullptr; // the first definition keeps its data
  if (symbol->kind != SymbolKind::communal) {
    error(cx_, 2528, {cx_.currentInput, symbol->name->text, symbol->module ? symbol->module->text : ""});
    return nullptr;
  }
  // While a symbol is communal, `segment` holds its home segment (or null) and `offset` holds its
  // size, as communals() stored them. Both must be read before they are overwritten with the
  // symbol's real place.
  Segment* home = symbol->segment;
  Segment* segment = cx_.findOrCreateSegment(symbol->name, home ? home->className : cx_.dataName);
  if (home && !segment->group) segment->group = home->group;
  segment->size = symbol->offset;
  symbol->kind = SymbolKind::publicSymbol;
  symbol->segment = segment;
  symbol->offset = 0;
  symbol->module = cx_.currentModule;
  if (end > segment->size) c.formatError();
  return segment;
}

void ModuleReader::data(Cursor& c) {
  std::uint32_t segmentIndex = c.index();
  std::uint32_t offset = c.offsetField();
  std::uint64_t size = c.remaining();
  const std::uint8_t* bytes = c.bytes(size);
  // Cleared ahead of the early returns, so that when these bytes are dropped their fix-ups are
  // too: fixups() stops at its first fix-up if current_ is null.
  current_ = nullptr;
  afterIteratedData_ = false;
  Segment* segment = nullptr;
  std::uint32_t base = 0;
  if (segmentIndex & 0x4000) {
    // Communal data: the index names an external whose bytes these are.
    std::uint64_t end = static_cast<std::uint64_t>(offset) + size;
    if (end > 0xFFFFFFFFull) c.formatError();
    segment = communalData(segmentIndex & 0x3FFF, static_cast<std::uint32_t>(end), c);
    if (!segment) return;
  } else {
    if (segmentIndex == 0 || segmentIndex > segments_.size()) c.formatError();
    const SegmentEntry& entry = segments_[segmentIndex - 1];
    if (!entry.segment) return; // a debug segment: not linked
    // The bound is the length this module declared, not the padded size of the segment. The sum is
    // formed in 64 bits so that a large offset can't wrap past the test.
    if (static_cast<std::uint64_t>(offset) + size > entry.length) c.formatError();
    segment = entry.segment;
    base = entry.pieceBase;
  }
  Piece* piece = cx_.newPiece(static_cast<std::uint32_t>(size));
  // Record offsets count from the module's contribution, piece offsets from the start of the
  // segment: pieceBase 0x30 and offset 8 give 0x38. For communal data the base stays 0, since the
  // symbol starts its segment.
  piece->offset = base + offset;
  if (size) std::memcpy(piece->data, bytes, size);
  segment->pieces.push_back(piece);
  current_ = piece;
}

void ModuleReader::iteratedData(const Record& record, Cursor& c) {
  std::uint32_t segmentIndex = c.index();
  std::uint32_t offset = c.offsetField();
  current_ = nullptr;
  if (segmentIndex == 0 || segmentIndex > segments_.size()) c.formatError();
  const SegmentEntry& entry = segments_[segmentIndex - 1];
  if (!entry.segment) return;
  // Keeps entry.length - offset from wrapping below. An offset equal to the length passes, but
  // leaves room for no bytes.
  if (offset > entry.length) c.formatError();
  std::vector<std::uint8_t> bytes;
  while (!c.atEnd()) expandBlock(c, record.is32(), 0, bytes, entry.length - offset);
  Piece* piece = cx_.newPiece(static_cast<std::uint32_t>(bytes.size()));
  piece->offset = entry.pieceBase + offset;
  if (!bytes.empty()) std::memcpy(piece->data, bytes.data(), bytes.size());
  entry.segment->pieces.push_back(piece);
  current_ = piece;
  afterIteratedData_ = true;
}

// Bit 0x40 selects a frame thread, bits 2 to 4 hold the method and bits 0 and 1 the slot: 0x45
// sets frame slot 1 to method 1, with a group index following. Frame methods 4 and 5 carry no
// index. Slots last across records until readModule() clears them.
void ModuleReader::defineThread(Cursor& c, std::uint8_t first) {
  std::uint8_t method = (first >> 2) & 7;
  Thread thread{true, method, 0};
  if (first & 0x40) {
    if (method <= 2)
      thread.index = c.index();
    else if (method == 3)
      thread.index = c.u16(); // an explicit frame number
    else if (method > 5)
      c.formatError();
    frameThreads_[first & 3] = thread;
  } else {
    thread.index = c.index();
    targetThreads_[first & 3] = thread;
  }
}

// Reads the frame index, target index and displacement in stream order, leaving out those that a
// thread or the method makes unnecessary. For example, 0x56 is frame method 5 with target method
// 6, so just one external index follows.
RawReference ModuleReader::readReference(Cursor& c, std::uint8_t fixData, bool externalExtension) {
  RawReference raw;
  if (fixData & 0x80) {
    const Thread& thread = frameThreads_[(fixData >> 4) & 3];
    if (!thread.set) c.formatError();
    raw.frameMethod = thread.method;
    raw.frameIndex = thread.index;
  } else {
    raw.frameMethod = (fixData >> 4) & 7;
    if (raw.frameMethod <= 2)
      raw.frameIndex = c.index();
    else if (raw.frameMethod == 3)
      raw.frameIndex = c.u16();
    else if (raw.frameMethod > 5)
      c.formatError();
  }
  if (fixData & 0x08) {
    const Thread& thread = targetThreads_[fixData & 3];
    if (!thread.set) c.formatError();
    // The thread gives the low two bits of the method, while bit 4, which says that no
    // displacement follows, comes from the fix-up. One thread can thus serve both forms.
    raw.targetMethod = static_cast<std::uint8_t>((thread.method & 3) | (fixData & 4));
    raw.targetIndex = thread.index;
  } else {
    raw.targetMethod = fixData & 7;
    raw.targetIndex = c.index();
  }
  // The same mark as in data(): 0x4003 means external 3. Method 6 also keeps the displacement from
  // being read below.
  if (externalExtension && (raw.targetIndex & 0x4000)) {
    raw.targetIndex &= 0x3FFF;
    raw.targetMethod = 6;
  }
  if ((raw.targetMethod & 3) == 3) c.formatError();
  if (raw.targetMethod < 4) raw.displacement = c.offsetField();
  return raw;
}

void ModuleReader::setFrame(Fixup& fixup, const RawReference& raw, Cursor& c, std::uint32_t location,
                            unsigned kindValue) {
  switch (raw.frameMethod) {
  case 0:
    fixup.frameMethod = FrameOfSeg;
    fixup.frameSegment = segmentAt(raw.frameIndex, c).segment;
    break;
  case 1:
    fixup.frameMethod = FrameOfGrp;
    fixup.frameGroup = groupAt(raw.frameIndex, c);
    break;
  case 2:
    fixup.frameMethod = FrameOfExt;
    fixup.frameSymbol = externalAt(raw.frameIndex, c);
    fixup.frameSymbol->flags |= symReferenced;
    break;
  case 3: // an explicit frame number: no image written here can express it
    fatal(cx_, 2560, {static_cast<long long>(location), kindValue});
  case 4:
    fixup.frameMethod = FrameOfLocation;
    break;
  case 5:
    fixup.frameMethod = FrameOfTarget;
    break;
  default:
    c.formatError();
  }
}

// Adds pieceBase to a segment target's displacement to make it relative to the whole segment. The
// base is also returned, because moduleEnd() stores it apart from the raw offset.
std::uint32_t ModuleReader::setTarget(Fixup& fixup, const RawReference& raw, Cursor& c) {
  switch (raw.targetMethod & 3) {
  case 0: {
    const SegmentEntry& entry = segmentAt(raw.targetIndex, c);
    fixup.targetMethod = TargetSeg;
    fixup.targetSegment = entry.segment;
    fixup.displacement = static_cast<std::int32_t>(entry.pieceBase + raw.displacement);
    return entry.pieceBase;
  }
  case 1:
    fixup.targetMethod = TargetGroup;
    fixup.targetGroup = groupAt(raw.targetIndex, c);
    break;
  default:
    fixup.targetMethod = TargetExternal;
    fixup.targetSymbol = externalAt(raw.targetIndex, c);
    fixup.targetSymbol->flags |= symReferenced;
    break;
  }
  fixup.displacement = static_cast<std::int32_t>(raw.displacement);
  return 0;
}

void ModuleReader::fixups(const Record& record, Cursor& c) {
  bool added = false;
  if (current_)
    current_->fixups.reserve(current_->fixups.size() + c.remaining() / 3); // 3 bytes at least each
  while (!c.atEnd()) {
    std::uint8_t first = c.u8();
    if (!(first & 0x80)) {
      defineThread(c, first);
      continue;
    }
    if (!current_) break; // no data record to fix up: the rest is ignored
    if (afterIteratedData_)
      fatal(cx_, 2520, {cx_.currentInput, static_cast<long long>(record.offset), record.kind->name});
    // Bytes C4 05 give 0xC405: M is 1 and the location field 1, so `value` is 17, which is
    // Offset16, at offset 5 of the piece.
    std::uint16_t locat = static_cast<std::uint16_t>(first << 8 | c.u8());
    std::uint32_t location = locat & 0x3FF;
    unsigned value = ((locat >> 14) & 1) * 16 + ((locat >> 10) & 0xF);
    int kind = locationKindOf[value];
    if (kind == noKind) fatal(cx_, 2560, {static_cast<long long>(location), value});
    RawReference raw = readReference(c, c.u8(), true);
    if (location + locationSize(kind) > current_->size) c.formatError();
    Fixup fixup;
    fixup.locationOffset = location;
    fixup.locationKind = static_cast<std::uint8_t>(kind);
    setFrame(fixup, raw, c, location, value);
    setTarget(fixup, raw, c);
    current_->fixups.push_back(fixup);
    added = true;
  }
  // Ascending location order; a fix-up at an offset already present goes after it.
  if (added)
    std::stable_sort(current_->fixups.begin(), current_->fixups.end(),
                     [](const Fixup& a, const Fixup& b) { return a.locationOffset < b.locationOffset; });
}

void ModuleReader::backPatch(Cursor& c) {
  const SegmentEntry& entry = segmentAt(c.index(), c);
  if (c.u8() != 1) interiorFatal(cx_, "Unsupported location type for BAKPAT");
  while (!c.atEnd()) {
    std::uint32_t offset = c.u16();
    std::uint16_t value = c.u16();
    Piece* holder = nullptr;
    for (Piece* piece : entry.segment->pieces) {
      if (piece->module != cx_.currentModule || piece->offset < entry.pieceBase || !piece->data) continue;
      // Patch offsets count from this module's contribution, so the piece is brought to the same
      // origin: with pieceBase 0x100 and a piece at 0x120, start is 0x20 and patch offset 0x22
      // changes data[2] and data[3].
      std::uint32_t start = piece->offset - entry.pieceBase;
      if (start <= offset && offset + 1 < start + piece->size) {
        holder = piece;
        break;
      }
    }
    if (!holder) c.formatError();
    std::uint8_t* word = holder->data + (offset - (holder->offset - entry.pieceBase));
    // The word is little-endian and the sum wraps at 16 bits: 0xFFF0 plus 0x20 stores 0x0010.
    // Repeated patches of one offset accumulate.
    std::uint16_t sum = static_cast<std::uint16_t>((word[0] | word[1] << 8) + value);
    word[0] = static_cast<std::uint8_t>(sum);
    word[1] = static_cast<std::uint8_t>(sum >> 8);
  }
}

void ModuleReader::moduleEnd(const Record& record, Cursor& c) {
  std::uint8_t moduleType = c.u8();
  // A start address is present only if bit 0x40 is set, and an entry symbol from the settings
  // takes precedence over it. When several modules give one, each later one warns and replaces the
  // earlier.
  if (!(moduleType & 0x40) || cx_.settings.entrySymbol) return;
  if (cx_.entryFixup.set) warning(cx_, 2547, {cx_.currentModule->text});
  std::uint8_t endData = c.u8();
  if (endData & 0x88) c.formatError(); // threads are not allowed here
  RawReference raw = readReference(c, endData, false);
  c.expectEnd();
  Fixup fixup;
  fixup.locationKind = record.is32() ? Ptr32 : Ptr16;
  // 27 and 19 are the positions of Ptr32 and Ptr16 in locationKindOf (16 + 11 and 16 + 3);
  // setFrame() needs them just for message 2560.
  setFrame(fixup, raw, c, 0, record.is32() ? 27 : 19);
  std::uint32_t base = setTarget(fixup, raw, c);
  fixup.displacement = static_cast<std::int32_t>(base);
  cx_.entryFixup.set = true;
  cx_.entryFixup.fixup = fixup;
  cx_.entryFixup.offset = raw.displacement;
}

} // namespace cvx::link::omf
