// Segment order, frames and their attributes, frame addresses and the thread-local-storage
// directory of a PE image.
#include "cvxlink/model/layout.h"

#include "cvxlink/driver/linkMessages.h"
#include "peFormat/coffLayout.h"

#include <algorithm>
#include <cstring>

namespace cvx::link {

namespace {

// Turns the list of segments into placed frames. orderSegmentsForPe comes before assignFrames,
// which hands out offsets in list order; fixPublicOffsets then adds those offsets to the symbols.
// buildTlsDirectory relies on the TLS frame noted by assignFrames and the index symbol found by
// fixPublicOffsets, and placePeFrames needs the final frame sizes to deal out addresses.
// placeNeSegments instead numbers frames from base 0 and settles data and stack.
bool endsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

struct FrameAttributes {
  const char* sectionName; // null: the first 7 bytes of the identity name
  std::uint32_t characteristics;
  std::uint8_t content;
  std::uint8_t orderKey;
};

// The first matching rule wins, so a name such as "STACK_DATA" becomes .bss and not .data. The
// order keys matter later: placeNeSegments finds automatic data by key 1 and the stack by key 3.
FrameAttributes attributesFor(std::string_view name, std::uint32_t segmentCharacteristics) {
  using namespace peformat::sectionFlags;
  if (endsWith(name, "CODE") || endsWith(name, "TEXT") || name == ".text")
    return {".text", codeSection, 1, 2};
  if (name == "DGROUP") return {".data", readWriteData, 2, 1};
  if (name == ".bss" || name == "BSS") return {".bss", zeroedData, 3, 5};
  if (name == ".rdata" || endsWith(name, "CONST")) return {".rdata", readOnlyData, 2, 4};
  if (name.substr(0, 5) == "STACK") return {".bss", zeroedData, 3, 3};
  if (endsWith(name, "DATA")) return {".data", readWriteData, 2, 4};
  // An unmatched name is at least readable and takes further read-write bits from the segment that
  // opens the frame.
  return {nullptr, (segmentCharacteristics & readWriteData) | readOnlyData,
          static_cast<std::uint8_t>(name == "TLS" ? 4 : 2), 4};
}

// A listed mask is one less than its alignment, so 15 gives 16. Other masks, 0 included, give 1,
// which keeps the division in assignFrames valid.
std::uint32_t alignmentOf(std::uint16_t mask) {
  switch (mask) {
  case 1:
  case 3:
  case 7:
  case 15:
  case 31:
  case 63:
  case 255:
    return mask + 1u;
  default:
    return 1;
  }
}

// Attributes are fixed by the identity name and the first segment; segments that join the frame
// later do not change them.
Frame* newFrameFor(LinkContext& cx, std::uint8_t kind, const LinkName* identity, Segment* segment) {
  Frame* frame = cx.newFrame();
  frame->kind = kind;
  frame->identity = identity;
  FrameAttributes a = attributesFor(identity->text, segment->characteristics);
  frame->characteristics = a.characteristics;
  frame->content = a.content;
  frame->orderKey = a.orderKey;
  std::string_view name = a.sectionName ? std::string_view(a.sectionName) : identity->text.substr(0, 7);
  // The name is copied without a terminator and may fill all 8 bytes, which is why readers bound
  // its length with strnlen.
  std::memcpy(frame->sectionName, name.data(), std::min<std::size_t>(name.size(), 8));
  frame->neFlags = a.content == contentCode ? cx.settings.codeSegmentFlags : cx.settings.dataSegmentFlags;
  if (a.content == contentTls) cx.tlsFrame = frame;
  return frame;
}

} // namespace

void orderSegmentsForPe(LinkContext& cx) {
  auto& list = cx.segments;
  if (!cx.settings.oldDataPlacement)
    std::stable_partition(list.begin(), list.end(), [](Segment* s) { return s->name->text == ".text"; });
  auto keyOf = [](Segment* s) {
    // The class is tested first, so a BSS segment goes to the end even if its name contains '$'.
    if (s->className && s->className->text.substr(0, 3) == "BSS") return 2;
    return s->name->text.find('$') != std::string_view::npos ? 1 : 0;
  };
  std::vector<Segment*> ordered, dollar, last;
  std::size_t dollarPlace = SIZE_MAX;
  for (Segment* s : list) {
    int key = keyOf(s);
    if (key == 2)
      last.push_back(s);
    else if (key == 1) {
      // All '$' segments gather where the first one stood: A, X$B, C, X$A becomes A, X$A, X$B, C.
      if (dollarPlace == SIZE_MAX) dollarPlace = ordered.size();
      dollar.push_back(s);
    } else
      ordered.push_back(s);
  }
  std::stable_sort(dollar.begin(), dollar.end(),
                   [](Segment* a, Segment* b) { return a->name->text < b->name->text; });
  if (dollarPlace != SIZE_MAX)
    ordered.insert(ordered.begin() + static_cast<std::ptrdiff_t>(dollarPlace), dollar.begin(), dollar.end());
  ordered.insert(ordered.end(), last.begin(), last.end());
  list = std::move(ordered);
}

void assignFrames(LinkContext& cx) {
  const std::uint32_t limit = cx.settings.frameSizeLimit;
  for (Segment* segment : cx.segments) {
    if (segment->name->text == "_TLSCBA") cx.tlsCallbackTable = segment;
    Group* group = segment->group;
    bool hasClass = segment->className && !segment->className->text.empty();
    // 2 shares the frame of a group other than the flat one, 3 shares a frame by class name, and 1
    // gives the segment a frame of its own.
    std::uint8_t kind = group && group->name != cx.flatName ? 2 : hasClass ? 3 : 1;
    Frame* frame = nullptr;
    if (kind == 2) {
      frame = group->frame;
      // A group has a single frame, so reaching the limit ends the link, whereas a class below
      // simply continues in another frame. The 64-bit sum keeps large sizes from wrapping past the
      // test.
      if (frame && static_cast<std::uint64_t>(frame->size) + segment->size >= limit) {
        std::string name(frame->sectionName, strnlen(frame->sectionName, 8));
        fatal(cx, 2544, {name});
      }
      if (!frame) frame = group->frame = newFrameFor(cx, 2, group->name, segment);
      frame->group = group;
    } else if (kind == 3) {
      for (Frame* candidate : cx.frames)
        if (candidate->kind == 3 && candidate->identity == segment->className &&
            static_cast<std::uint64_t>(candidate->size) + segment->size < limit) {
          frame = candidate;
          break;
        }
      if (!frame) frame = newFrameFor(cx, 3, segment->className, segment);
    } else {
      frame = newFrameFor(cx, 1, segment->name, segment);
      frame->segment = segment;
    }
    segment->frame = frame;
    std::uint32_t alignment = alignmentOf(segment->alignMask);
    // Rounds the end of the frame up to the segment's alignment: size 0x13 with alignment 16 gives
    // offset 0x20.
    std::uint64_t offset = (static_cast<std::uint64_t>(frame->size) + alignment - 1) / alignment * alignment;
    // Staying below this bound also ensures that the final rounding to 16 bytes cannot overflow 32
    // bits.
    if (offset + segment->size >= 0xFFFFFFF0ull) {
      std::string name(frame->sectionName, strnlen(frame->sectionName, 8));
      fatal(cx, 2544, {name});
    }
    segment->offset = static_cast<std::uint32_t>(offset);
    frame->size = static_cast<std::uint32_t>(offset + segment->size);
    frame->segments.push_back(segment);
  }
  for (Frame* frame : cx.frames) frame->size = (frame->size + 15) & ~15u;
}

// Changes symbol offsets from segment-relative to frame-relative by adding to them, so it must run
// once, after assignFrames has set the segment offsets.
void fixPublicOffsets(LinkContext& cx) {
  cx.tlsIndexSymbol = nullptr;
  for (Symbol* symbol : cx.symbols) {
    if (symbol->kind != SymbolKind::publicSymbol || !symbol->segment) continue;
    symbol->offset += symbol->segment->offset;
    if (symbol->name == cx.tlsIndexName) cx.tlsIndexSymbol = symbol;
  }
}

// Returns null when there is no TLS frame. The directory's frame is filled in by hand, and its
// addresses are left to fix-ups because frame bases may not be known yet.
Frame* buildTlsDirectory(LinkContext& cx) {
  if (!cx.tlsFrame) return nullptr;
  Segment* tlsSegment = cx.tlsFrame->segments.front();
  const LinkName* maker = cx.intern("Cvxlink ");
  const LinkName* saved = cx.currentModule;
  cx.currentModule = maker;
  Segment* directory = cx.findOrCreateSegment(cx.intern(".TLSdir"), nullptr);
  cx.currentModule = saved;
  directory->alignMask = 15;
  directory->combine = 4;
  directory->size = 24;
  Piece* piece = cx.newPiece(24);
  piece->module = maker;
  directory->pieces.push_back(piece);
  Frame* frame = cx.newFrame();
  frame->kind = 1;
  frame->orderKey = 4;
  frame->content = contentData;
  frame->characteristics = peformat::sectionFlags::readOnlyData;
  // This is the 24-byte directory rounded up to 16, matching the rounding assignFrames applies to
  // its frames.
  frame->size = 32;
  std::memcpy(frame->sectionName, ".rdata", 6);
  frame->segment = directory;
  frame->segments.push_back(directory);
  directory->frame = frame;
  auto entry = [&](std::uint32_t at, Segment* segment, Symbol* symbol, std::int32_t displacement) {
    Fixup f;
    f.locationOffset = at;
    f.state = fixTlsDirectoryEntry;
    f.locationKind = Offset32;
    f.frameMethod = FrameOfTarget;
    f.targetMethod = symbol ? TargetExternal : TargetSeg;
    f.targetSegment = segment;
    f.targetSymbol = symbol;
    f.displacement = displacement;
    piece->fixups.push_back(f);
  };
  entry(0, tlsSegment, nullptr, 0);
  // The displacement equals the segment's size, so this entry gives the address just past the TLS
  // data.
  entry(4, tlsSegment, nullptr, static_cast<std::int32_t>(tlsSegment->size));
  if (!cx.tlsIndexSymbol) fatal(cx, 2559);
  entry(8, nullptr, cx.tlsIndexSymbol, 0);
  if (cx.tlsCallbackTable) entry(12, cx.tlsCallbackTable, nullptr, 0);
  return frame;
}

std::uint32_t placePeFrames(LinkContext& cx) {
  std::uint32_t alignment = cx.settings.sectionAlignment;
  // Addresses start one alignment unit into the image, leaving room for the headers. With
  // alignment 0x1000, a first frame of size 0x1230 lies at 0x1000 and the next at 0x3000. Empty
  // frames get neither number nor address; the result is the first address after the last frame.
  std::uint32_t address = alignment;
  std::uint16_t number = 0;
  for (Frame* frame : cx.frames) {
    if (frame->size == 0) continue;
    frame->number = ++number;
    frame->base = address;
    frame->virtualSize = frame->size;
    address += (frame->size + alignment - 1) / alignment * alignment;
  }
  return address;
}

NeLayout placeNeSegments(LinkContext& cx) {
  NeLayout layout;
  const LinkSettings& s = cx.settings;
  layout.stackSize = static_cast<std::uint32_t>(s.stackSize);
  std::uint16_t number = 0;
  for (Frame* frame : cx.frames) {
    frame->number = ++number;
    frame->base = 0;
    if (frame->size == 0) {
      frame->size = 16;
      std::memset(frame->sectionName, 0, 8);
      std::memcpy(frame->sectionName, "Empty", 5);
    }
    if (frame->orderKey == 1 && !layout.automaticData) layout.automaticData = frame;
    if (frame->orderKey == 3 && !layout.stack) {
      layout.stack = frame;
      // A nonzero stack size setting replaces the size added up from the stack segments.
      if (layout.stackSize) frame->size = layout.stackSize;
    }
  }
  std::uint64_t heap = static_cast<std::uint64_t>(s.heapSize);
  if (layout.automaticData && layout.automaticData->size + heap > 0xEBF0) fatal(cx, 2555);
  if (!layout.automaticData) {
    layout.stack = nullptr;
    // Without automatic data no stack is reported, even if a stack frame was found above.
    layout.stackSize = 0;
  } else if (!layout.stack && layout.automaticData->size + layout.stackSize + heap > 0xFFF0) {
    // A separate stack frame is added when data, stack and heap do not fit together: data 0xC000
    // plus stack 0x4000 is 0x10000, above 0xFFF0. If they fit, layout.stack stays null.
    Frame* frame = cx.newFrame();
    frame->kind = 1;
    frame->orderKey = 3;
    frame->content = contentBss;
    frame->characteristics = peformat::sectionFlags::zeroedData;
    frame->neFlags = s.dataSegmentFlags;
    frame->size = layout.stackSize;
    frame->number = ++number;
    std::memcpy(frame->sectionName, ".bss", 4);
    layout.stack = frame;
  }
  return layout;
}

} // namespace cvx::link
