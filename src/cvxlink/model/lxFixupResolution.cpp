// Fix-up resolution for LX images: objects lie at their addresses, so a 32-bit address is
// written whole and marked for an internal fix-up record (which names the target object and the
// offset in it); a self-relative reference inside one object is final, one to another object or
// to an import is left to the loader. A selector (Base16) and a far pointer (Ptr16, Ptr32) are
// left to the loader whole, naming the target object and offset or the import.
#include "cvxlink/driver/linkMessages.h"
#include "cvxlink/model/layout.h"

#include <cstring>

namespace cvx::link {

namespace {

std::uint32_t load16(const std::uint8_t* p) {
  return p[0] | p[1] << 8;
}
std::uint32_t load32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
void store32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

class LxResolver {
public:
  explicit LxResolver(LinkContext& cx) : cx_(cx) {}
  void resolve(Segment* segment, Piece* piece, Fixup& f);

private:
  LinkContext& cx_;
  [[noreturn]] void fixupError(std::string_view text) { fatal(cx_, 2539, {text}); }
};

void LxResolver::resolve(Segment* segment, Piece* piece, Fixup& f) {
  if (!piece->data) return;
  ResolvedTarget resolved = resolveTarget(cx_, f);
  Frame* targetFrame = resolved.frame;
  std::uint32_t target = static_cast<std::uint32_t>(resolved.value);
  bool import = resolved.import != nullptr, absolute = f.targetMethod == TargetAbsolute;
  std::uint8_t* location = piece->data + f.locationOffset;
  std::uint32_t address = segment->frame->base + segment->offset + piece->offset + f.locationOffset;
  f.frame = targetFrame;
  switch (f.locationKind) {
  case Offset32:
  case LresOff32: {
    std::uint32_t addend = load32(location);
    if (import) {
      f.displacement = static_cast<std::int32_t>(addend);
      f.state |= fixBaseRelocation | fixLoaderImport | (addend ? fixLoaderAddend : 0);
      break;
    }
    std::uint32_t value = target + addend;
    store32(location, value);
    if (absolute) break;
    f.displacement = static_cast<std::int32_t>(value - (targetFrame ? targetFrame->base : 0));
    f.state |= fixBaseRelocation;
    break;
  }
  case Offset32Self:
  case LresOff32Self: {
    std::uint32_t addend = load32(location);
    if (import) {
      store32(location, 0);
      f.displacement = static_cast<std::int32_t>(addend);
      f.state |= fixBaseRelocation | fixLoaderImport | (addend ? fixLoaderAddend : 0);
      break;
    }
    if (absolute) fixupError("Offset32 SelfMode invalid");
    std::uint32_t value = target + addend;
    if (targetFrame == segment->frame) {
      store32(location, value - (address + 4));
      break;
    }
    store32(location, 0); // the loader supplies the distance to the other object
    f.displacement = static_cast<std::int32_t>(value - (targetFrame ? targetFrame->base : 0));
    f.state |= fixBaseRelocation;
    break;
  }
  case LoByteSelf: {
    // From the byte after the location, as a short jump counts.
    std::int64_t value =
        static_cast<std::int64_t>(target) + static_cast<std::int8_t>(*location) - (address + 1);
    if (import || absolute || targetFrame != segment->frame || value < -128 || value > 127)
      fixupError("Lobyte overflow");
    *location = static_cast<std::uint8_t>(value);
    break;
  }
  case Base16: {
    // The loader supplies the selector of the target object or import; nothing is written.
    if (absolute) fixupError("Base16 invalid");
    f.displacement = 0;
    f.state |= fixNeRecord | fixBaseRelocation | (import ? fixLoaderImport : 0);
    break;
  }
  case Ptr16:
  case Ptr32: {
    // The loader writes the whole far pointer; the offset part's stored value is the addend.
    if (absolute) fixupError("Pointer16 invalid");
    std::uint32_t addend = f.locationKind == Ptr16 ? load16(location) : load32(location);
    if (import) {
      f.displacement = static_cast<std::int32_t>(addend);
      f.state |= fixNeRecord | fixBaseRelocation | fixLoaderImport | (addend ? fixLoaderAddend : 0);
      break;
    }
    f.displacement = static_cast<std::int32_t>(target + addend - (targetFrame ? targetFrame->base : 0));
    f.state |= fixNeRecord | fixBaseRelocation;
    break;
  }
  default:
    interiorFatal(cx_, "Invalid LX reloc LocType\n");
  }
}

} // namespace

void resolveLxFixups(LinkContext& cx) {
  LxResolver resolver(cx);
  for (Segment* segment : cx.segments) {
    if (!segment->frame) continue;
    for (Piece* piece : segment->pieces)
      for (Fixup& f : piece->fixups) resolver.resolve(segment, piece, f);
  }
}

LxLayout placeLxObjects(LinkContext& cx) {
  LxLayout layout;
  const std::uint32_t alignment = cx.settings.sectionAlignment;
  std::uint32_t address = alignment;
  std::uint16_t number = 0;
  std::uint32_t stackSize = static_cast<std::uint32_t>(cx.settings.stackSize);
  for (Frame* frame : cx.frames) {
    if (frame->size == 0) continue;
    frame->number = ++number;
    frame->base = address;
    if (frame->orderKey == 1 && !layout.automaticData) layout.automaticData = frame;
    if (!layout.stack && (frame->orderKey == 3 || frame == layout.automaticData)) {
      std::uint64_t grown = static_cast<std::uint64_t>(frame->size) + stackSize;
      if (grown > 0xFFFFF000ull) fatal(cx, 2544, {"STACK"});
      frame->size = static_cast<std::uint32_t>(grown);
      layout.stack = frame;
      layout.stackTop = frame->size;
    }
    frame->virtualSize = frame->size;
    std::uint64_t next =
        address + (static_cast<std::uint64_t>(frame->size) + alignment - 1) / alignment * alignment;
    if (next > 0xFFFFF000ull)
      fatal(cx, 2544, {std::string_view(frame->sectionName, strnlen(frame->sectionName, 8))});
    address = static_cast<std::uint32_t>(next);
  }
  return layout;
}

} // namespace cvx::link
