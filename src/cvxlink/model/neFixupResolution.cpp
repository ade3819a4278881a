// Fix-up resolution for NE images: segments are numbered and based at 0, so a 16-bit offset is
// written as the target's offset in its segment, while segment bases and imports are left to the
// loader. Locations with the same target and kind in one segment form a chain through their own
// bytes (each holds the offset of the previous one, the first 0xFFFF), and only the latest of a
// chain keeps its relocation-record mark.
#include "cvxlink/driver/linkMessages.h"
#include "cvxlink/model/layout.h"

#include <map>
#include <tuple>

namespace cvx::link {

namespace {

struct ChainEntry {
  std::uint32_t lastAddress = 0;
  Fixup* last = nullptr;
};

std::uint16_t load16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
void store16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

enum ChainKind : int { chainImportOffset = 1, chainBase = 5, chainImportPointer = 6 };

class NeResolver {
public:
  explicit NeResolver(LinkContext& cx) : cx_(cx) {}
  void resolve(Segment* segment, Piece* piece, Fixup& f);

private:
  LinkContext& cx_;
  // Keyed by the location's frame number, the chain kind and the target's creation number
  // (frames and symbols are numbered apart by the kind), so nothing depends on addresses.
  std::map<std::tuple<std::uint32_t, int, int, std::uint32_t>, ChainEntry> chains_;

  std::uint16_t link(Frame* frame, int kind, const Frame* targetFrame, const Symbol* symbol,
                     std::uint32_t address, Fixup& f) {
    auto key =
        std::make_tuple(frame->number, kind, symbol ? 1 : 0, symbol ? symbol->number : targetFrame->number);
    auto [it, added] = chains_.try_emplace(key);
    std::uint16_t previous = 0xFFFF;
    if (!added) {
      previous = static_cast<std::uint16_t>(it->second.lastAddress);
      it->second.last->state &= static_cast<std::uint16_t>(~(fixNeRecord | fixBaseRelocation));
    }
    it->second.lastAddress = address;
    it->second.last = &f;
    return previous;
  }
  [[noreturn]] void fixupError(std::string_view text) { fatal(cx_, 2539, {text}); }
};

// The operating-system fix-ups of the floating-point emulator: FI names get a record, FJ names
// nothing at all.
int osFixupNumber(std::string_view name) {
  static constexpr std::string_view names[] = {"FIARQQ", "FISRQQ", "FICRQQ", "FIERQQ", "FIDRQQ", "FIWRQQ"};
  for (int i = 0; i < 6; ++i)
    if (name == names[i]) return i + 1;
  if (name == "FJARQQ" || name == "FJCRQQ" || name == "FJSRQQ") return 0;
  return -1;
}

void NeResolver::resolve(Segment* segment, Piece* piece, Fixup& f) {
  if (!piece->data) return;
  if (f.targetMethod == TargetExternal && f.targetSymbol->kind == SymbolKind::absolute) {
    int os = osFixupNumber(f.targetSymbol->name->text);
    if (os >= 0) {
      f.targetSymbol->flags |= symReferenced;
      f.state = os > 0 ? fixNeRecord : 0;
      return;
    }
  }
  ResolvedTarget resolved = resolveTarget(cx_, f);
  Frame* targetFrame = resolved.frame;
  std::int64_t target = resolved.value; // segments are based at 0
  Symbol* import = resolved.import;
  Frame* frame = frameOfReference(cx_, f, segment, targetFrame);
  std::uint8_t* location = piece->data + f.locationOffset;
  std::uint32_t address = segment->offset + piece->offset + f.locationOffset;
  bool offsetKind = f.locationKind <= LresOff16Self;
  if (offsetKind && targetFrame && frame != targetFrame)
    fatal(cx_, 2558,
          {piece->module ? piece->module->text : "", segment->name->text,
           static_cast<long long>(piece->offset + f.locationOffset), locationKindName(f.locationKind)});
  f.frame = targetFrame;
  switch (f.locationKind) {
  case Offset16:
  case LresOff16:
    if (import) {
      store16(location, link(segment->frame, chainImportOffset, nullptr, import, address, f));
      f.state = fixNeRecord;
    } else {
      store16(location, static_cast<std::uint32_t>(target + load16(location)));
    }
    break;
  case Offset16Self:
  case LresOff16Self: {
    std::int64_t value = target + static_cast<std::int16_t>(load16(location)) - (address + 2);
    if (import || f.targetMethod == TargetAbsolute || value < -65536 || value > 65535)
      fixupError("Offset16 SelfMode invalid");
    store16(location, static_cast<std::uint32_t>(value));
    break;
  }
  case LoByteSelf: {
    // From the byte after the location, as a short jump counts.
    std::int64_t value = target + static_cast<std::int8_t>(*location) - (address + 1);
    if (import || f.targetMethod == TargetAbsolute || value < -128 || value > 127)
      fixupError("Lobyte overflow");
    *location = static_cast<std::uint8_t>(value);
    break;
  }
  case Base16:
    if (f.targetMethod == TargetAbsolute) fixupError("Base16 invalid");
    store16(location, link(segment->frame, chainBase, targetFrame, import, address, f));
    f.displacement = 0;
    f.state |= fixNeRecord | fixBaseRelocation;
    break;
  case Ptr16:
    if (f.targetMethod == TargetAbsolute) fixupError("Pointer16 invalid");
    if (import) {
      store16(location, link(segment->frame, chainImportPointer, nullptr, import, address, f));
      f.state |= fixNeRecord | fixBaseRelocation | fixLoaderImport;
      break;
    }
    if (targetFrame == segment->frame && !(segment->frame->neFlags & 0x0001) && f.locationOffset > 0 &&
        location[-1] == 0x9A) {
      // A far call inside one code segment becomes a near call of the same length (nop, push cs,
      // call near), which needs no relocation.
      std::int64_t distance = target + load16(location) - (static_cast<std::int64_t>(address) + 4);
      location[-1] = 0x90;
      location[0] = 0x0E;
      location[1] = 0xE8;
      store16(location + 2, static_cast<std::uint32_t>(distance));
      break;
    }
    // The offset part is known now; the segment part becomes a segment-base reference.
    store16(location, static_cast<std::uint32_t>(target + load16(location)));
    store16(location + 2, link(segment->frame, chainBase, targetFrame, nullptr, address + 2, f));
    f.locationKind = Base16;
    f.locationOffset += 2;
    f.displacement = 0;
    f.state |= fixNeRecord;
    break;
  default:
    interiorFatal(cx_, "Invalid reloc NE\n");
  }
}

} // namespace

void resolveNeFixups(LinkContext& cx) {
  NeResolver resolver(cx);
  for (Segment* segment : cx.segments) {
    if (!segment->frame) continue;
    for (Piece* piece : segment->pieces)
      for (Fixup& f : piece->fixups) resolver.resolve(segment, piece, f);
  }
}

} // namespace cvx::link
