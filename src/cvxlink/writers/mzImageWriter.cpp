// The MZ image writer: DOS executables. Segments are ordered by class (classes in the order of
// their first segment), placed into frames at paragraph boundaries, their 16-bit fix-ups are
// applied in real-mode terms (paragraph and offset), and every paragraph number written into
// the load module gets a relocation entry.
//
// File layout: header (28 bytes of little-endian words: "MZ", bytes in the last 512-byte page,
// pages, relocation count, header paragraphs, minimum and maximum extra paragraphs, SS, SP,
// checksum, IP, CS, relocation table offset 28, overlay 0), relocation entries {offset u16,
// segment u16}, zero bytes to a paragraph, then the load module.
#include "cvxlink/driver/linkDriver.h"
#include "cvxlink/driver/linkMessages.h"
#include "cvxlink/driver/linkSteps.h"
#include "cvxlink/model/layout.h"
#include "cvxlink/writers/mapFile.h"
#include "cvxlink/writers/outputFile.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace cvx::link {

namespace {

// A resolved 16-bit reference: the frame's paragraph, the offset from it, the linear address.
struct RealModeTarget {
  std::uint32_t frame = 0;
  std::uint32_t offset = 0;
  std::uint32_t linear = 0;
};

std::uint32_t paragraphOf(const Frame* frame) {
  return frame ? frame->base : 0;
}

// Classes in the order of their first segment; each class keeps its segments in creation order.
void orderSegmentsForMz(LinkContext& cx) {
  std::unordered_map<const LinkName*, std::uint32_t> classOrder;
  std::vector<std::pair<std::uint32_t, Segment*>> keyed;
  std::uint32_t next = 0;
  for (Segment* segment : cx.segments) {
    bool named = segment->className && !segment->className->text.empty();
    std::uint32_t order = 0;
    if (named) {
      auto [it, added] = classOrder.try_emplace(segment->className, next + 1);
      if (added) ++next;
      order = it->second;
    } else {
      order = ++next;
    }
    keyed.emplace_back(order, segment);
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < keyed.size(); ++i) cx.segments[i] = keyed[i].second;
}

class MzWriter {
public:
  explicit MzWriter(LinkContext& cx) : cx_(cx) {}
  void write();

private:
  LinkContext& cx_;

  RealModeTarget resolve(const Fixup& f, const Segment* location);
  std::uint32_t frameOfTarget(const Fixup& f);
  void apply(Segment* segment, Piece* piece, Fixup& f);
  [[noreturn]] void overflow() { fatal(cx_, 2539, {"Fix Up overflow"}); }
};

std::uint32_t MzWriter::frameOfTarget(const Fixup& f) {
  switch (f.targetMethod) {
  case TargetSeg:
    return paragraphOf(f.targetSegment->frame);
  case TargetGroup:
    return paragraphOf(f.targetGroup->frame);
  case TargetExternal:
    return f.targetSymbol->kind == SymbolKind::publicSymbol ? paragraphOf(f.targetSymbol->segment->frame) : 0;
  default:
    return 0;
  }
}

RealModeTarget MzWriter::resolve(const Fixup& f, const Segment* location) {
  RealModeTarget result;
  switch (f.frameMethod) {
  case FrameOfSeg:
    result.frame = paragraphOf(f.frameSegment->frame);
    break;
  case FrameOfGrp:
    result.frame = paragraphOf(f.frameGroup->frame);
    break;
  case FrameOfExt:
    result.frame = f.frameSymbol && f.frameSymbol->kind == SymbolKind::publicSymbol
                       ? paragraphOf(f.frameSymbol->segment->frame)
                       : 0;
    break;
  case FrameOfLocation:
    result.frame = location ? paragraphOf(location->frame) : 0;
    break;
  default:
    result.frame = frameOfTarget(f);
    break;
  }
  std::uint32_t base = frameOfTarget(f);
  std::int64_t offset = 0;
  switch (f.targetMethod) {
  case TargetSeg:
    offset = static_cast<std::int64_t>(f.targetSegment->offset) + f.displacement;
    break;
  case TargetGroup:
    break;
  case TargetExternal: {
    Symbol* s = f.targetSymbol;
    s->flags |= symReferenced;
    if (s->kind == SymbolKind::publicSymbol)
      offset = s->offset;
    else if (s->kind == SymbolKind::absolute)
      offset = s->value;
    else
      fatal(cx_, 2539, {s->name->text}); // an import or an undefined name: DOS cannot bind it
    // The displacement belongs to external targets as much as to segment ones.
    offset += f.displacement;
    break;
  }
  default:
    interiorFatal(cx_, "Unknown target method\n");
  }
  std::int64_t linear = static_cast<std::int64_t>(base) * 16 + offset;
  std::int64_t relative = linear - static_cast<std::int64_t>(result.frame) * 16;
  if (linear < 0 || relative < 0 || relative > 0xFFFF) overflow();
  result.offset = static_cast<std::uint32_t>(relative);
  result.linear = static_cast<std::uint32_t>(linear);
  return result;
}

std::uint16_t load16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
void store16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void MzWriter::apply(Segment* segment, Piece* piece, Fixup& f) {
  if (!piece->data) return;
  RealModeTarget target = resolve(f, segment);
  std::uint8_t* location = piece->data + f.locationOffset;
  std::uint32_t locationLinear =
      paragraphOf(segment->frame) * 16 + segment->offset + piece->offset + f.locationOffset;
  switch (f.locationKind) {
  case Offset16:
  case LresOff16:
    store16(location, load16(location) + target.offset);
    break;
  case Offset16Self:
  case LresOff16Self: {
    std::int64_t value = static_cast<std::int16_t>(load16(location)) +
                         static_cast<std::int64_t>(target.linear) -
                         (static_cast<std::int64_t>(locationLinear) + 2);
    if (value < -32768 || value > 32767)
      error(cx_, 2539, {"Offset overflow"});
    else
      store16(location, static_cast<std::uint32_t>(value));
    break;
  }
  case LoByteSelf: {
    // From the byte after the location, as a short jump counts.
    std::int64_t value = static_cast<std::int8_t>(*location) + static_cast<std::int64_t>(target.linear) -
                         (static_cast<std::int64_t>(locationLinear) + 1);
    if (value < -128 || value > 127)
      error(cx_, 2539, {"Lobyte overflow"});
    else
      *location = static_cast<std::uint8_t>(value);
    break;
  }
  case Base16:
    store16(location, load16(location) + target.frame);
    f.state |= fixBaseRelocation;
    break;
  case Ptr16:
    store16(location, load16(location) + target.offset);
    store16(location + 2, load16(location + 2) + target.frame);
    f.locationOffset += 2; // the relocation entry names the paragraph word
    f.state |= fixBaseRelocation;
    break;
  default:
    error(cx_, 2539, {"Unknown FixUp type"});
    break;
  }
}

void MzWriter::write() {
  orderSegmentsForMz(cx_);
  assignFrames(cx_);
  fixPublicOffsets(cx_);
  std::uint32_t end = 0; // of the load module
  for (Frame* frame : cx_.frames) {
    std::uint32_t start = (end + 15) & ~15u;
    frame->base = start / 16;
    end = start + frame->size;
  }
  for (Segment* segment : cx_.segments) {
    if (!segment->frame) continue;
    pollInterrupt(cx_);
    for (Piece* piece : segment->pieces)
      for (Fixup& f : piece->fixups) apply(segment, piece, f);
  }
  if (cx_.settings.mapRequested) writeMapFile(cx_);

  // The load module: every segment's bytes at its place, zero between and after them.
  std::uint32_t loadSize = 0;
  for (Segment* segment : cx_.segments)
    if (segment->frame)
      loadSize = std::max(loadSize, segment->frame->base * 16 + segment->offset + segment->size);
  std::vector<std::uint8_t> load(loadSize, 0);
  for (Segment* segment : cx_.segments) {
    if (!segment->frame) continue;
    for (Piece* piece : segment->pieces) {
      std::uint64_t at = segment->frame->base * 16ull + segment->offset + piece->offset;
      if (piece->data && piece->size && at + piece->size <= load.size())
        std::memcpy(load.data() + at, piece->data, piece->size);
    }
  }

  OutputFile out;
  out.putZeros(28);
  std::uint32_t relocations = 0;
  for (Segment* segment : cx_.segments) {
    if (!segment->frame) continue;
    for (Piece* piece : segment->pieces)
      for (const Fixup& f : piece->fixups) {
        if (!(f.state & fixBaseRelocation)) continue;
        out.put16(static_cast<std::uint16_t>(segment->offset + piece->offset + f.locationOffset));
        out.put16(static_cast<std::uint16_t>(segment->frame->base));
        ++relocations;
      }
  }
  if (relocations > 0xFFFF) interiorFatal(cx_, "Too many MZ relocations");
  out.padTo(16);
  std::uint32_t headerParagraphs = out.position() / 16;
  out.putBytes(load.data(), load.size());

  std::uint16_t ss = 0, sp = 0, cs = 0, ip = 0;
  for (Segment* segment : cx_.segments)
    if (segment->frame && segment->className && segment->className->text == "STACK") {
      ss = static_cast<std::uint16_t>(segment->frame->base);
      sp = static_cast<std::uint16_t>(segment->offset + segment->size);
      break;
    }
  const LinkSettings& s = cx_.settings;
  if (s.entrySymbol || cx_.entryFixup.set) {
    Fixup entry;
    std::uint32_t offset = 0;
    if (s.entrySymbol) {
      entry.frameMethod = FrameOfTarget;
      entry.targetMethod = TargetExternal;
      entry.targetSymbol = s.entrySymbol;
    } else {
      entry = cx_.entryFixup.fixup;
      offset = cx_.entryFixup.offset;
    }
    RealModeTarget target = resolve(entry, nullptr);
    ip = static_cast<std::uint16_t>(target.offset + offset);
    cs = static_cast<std::uint16_t>(target.frame);
  }
  std::uint32_t size = out.position();
  const std::uint16_t header[14] = {0x5A4D,
                                    static_cast<std::uint16_t>(size % 512),
                                    static_cast<std::uint16_t>((size + 511) / 512),
                                    static_cast<std::uint16_t>(relocations),
                                    static_cast<std::uint16_t>(headerParagraphs),
                                    0,
                                    0xFFFF,
                                    ss,
                                    sp,
                                    0,
                                    ip,
                                    cs,
                                    28,
                                    0};
  for (int i = 0; i < 14; ++i) out.patch16(2 * i, header[i]);
  out.commit(cx_, s.outputFileName);
}

} // namespace

void writeMzImage(LinkContext& cx) {
  MzWriter writer(cx);
  writer.write();
}

} // namespace cvx::link
