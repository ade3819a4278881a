// Fix-up resolution for PE images: the class-descriptor dictionary "CVXini$C" is made unique,
// then every fix-up finds its target and frame, its location handler checks the value fits and
// writes it, and marks absolute addresses for base relocation. Also the import layout (slots,
// jumps and hint/name entries of the used imports) and the entry point.
#include "cvxlink/driver/linkMessages.h"
#include "cvxlink/model/layout.h"

#include <algorithm>
#include <unordered_set>

namespace cvx::link {

namespace {

// Patches the bytes at fix-up locations in place. resolveAllFixups first lets the class dictionary
// shrink, since that moves pieces and segments, then hands the fix-ups of segments that have a
// frame to Resolver::resolve, which also writes its outcome (target method, frame, state) back
// into the fix-up. Resolving needs the frame bases and the offsets from layOutImports, which must
// run earlier because it recognises imports by TargetExternal, a method that resolving replaces.
// resolveEntryPoint reuses the resolver on a scratch location, while resolveTarget computes a
// target without writing bytes.
constexpr const char* locationNames[] = {
    "LoByteSelf", "Offset16",     "Offset16Self", "LresOff16",     "LresOff16Self", "Base16", "Ptr16",
    "Offset32",   "Offset32Self", "LresOff32",    "LresOff32Self", "Off32SecRel",   "Ptr32"};

// Keeps only the first entry for each class descriptor over all modules; the entries close up
// and the segments after them in the dictionary's frame move down.
void makeClassDictionaryUnique(LinkContext& cx) {
  std::uint32_t dropped = 0;
  for (Segment* segment : cx.segments) {
    std::string_view name = segment->name->text;
    // The shift comes before this segment's own duplicates are counted, so it covers entries
    // dropped from earlier segments: after 3 drops a following CVXini segment moves down 12 bytes.
    if (name.substr(0, 6) == "CVXini") segment->offset -= 4 * dropped;
    if (name != "CVXini$C") continue;
    std::uint32_t before = dropped;
    std::unordered_set<const LinkName*> seen;
    std::uint32_t running = 0;
    for (Piece* piece : segment->pieces) {
      piece->offset = running;
      std::vector<Fixup> kept;
      std::vector<std::uint8_t> entries; // the kept entries' bytes, closed up
      for (Fixup& f : piece->fixups) {
        const LinkName* target = f.targetSymbol    ? f.targetSymbol->name
                                 : f.targetSegment ? f.targetSegment->name
                                                   : nullptr;
        // Names are compared by LinkName pointer, not by text. A fix-up with neither symbol nor
        // segment has no name to compare and is kept.
        if (target && seen.count(target)) {
          ++dropped;
          continue;
        }
        if (target) seen.insert(target);
        // The four bytes are saved before the piece is cleared below, so an addend stored in the
        // entry survives the move.
        entries.insert(entries.end(), piece->data + f.locationOffset, piece->data + f.locationOffset + 4);
        // kept does not hold this entry yet, so its size is the new index: the third kept entry
        // goes to offset 8.
        f.locationOffset = static_cast<std::uint32_t>(4 * kept.size());
        kept.push_back(f);
      }
      if (piece->data) {
        // This clears the old extent and so must precede the new piece->size below; what remains
        // behind the kept entries becomes zero.
        std::fill_n(piece->data, piece->size, 0);
        std::copy(entries.begin(), entries.end(), piece->data);
      }
      piece->fixups = std::move(kept);
      piece->size = static_cast<std::uint32_t>(4 * piece->fixups.size());
      running += piece->size;
    }
    segment->size -= 4 * (dropped - before);
  }
}

class Resolver {
public:
  Resolver(LinkContext& cx, const ImportAddresses& addresses) : cx_(cx), addresses_(addresses) {}
  void resolve(Segment* segment, Piece* piece, Fixup& f, std::uint8_t* location,
               std::uint32_t locationAddress);

private:
  LinkContext& cx_;
  const ImportAddresses& addresses_;

  [[noreturn]] void fixupError(std::string_view text) { fatal(cx_, 2539, {text}); }
  [[noreturn]] void invalid(std::string_view what, long long value) {
    fatal(cx_, 2540, {what, static_cast<long long>(value)});
  }
};

// Assembles the value byte by byte in little-endian order, so p needs no alignment. The cast keeps
// a top byte of 0x80 or more from being shifted into the sign bit of an int.
std::uint32_t load32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
void store32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

// Computes the target as a full address including the image base, picks the frame of reference,
// then writes according to the location kind. The fix-up is changed on the way: an external, or
// one turned into a "Here" method, cannot be passed again, because the first switch rejects its
// new method.
void Resolver::resolve(Segment* segment, Piece* piece, Fixup& f, std::uint8_t* location,
                       std::uint32_t locationAddress) {
  const std::uint32_t imageBase = cx_.settings.imageBase;
  Frame* targetFrame = nullptr;
  std::uint32_t target = 0;
  switch (f.targetMethod) {
  case TargetSeg:
    targetFrame = f.targetSegment->frame;
    // With image base 0x400000, frame base 0x1000, segment offset 0x20 and displacement 4 the
    // target is 0x401024.
    target = targetFrame->base + f.targetSegment->offset + f.displacement + imageBase;
    break;
  case TargetGroup:
    // A group target is the start of the group's frame; the group "FLAT" has none.
    targetFrame = f.targetGroup->frame;
    target = (targetFrame ? targetFrame->base : 0) + imageBase;
    break;
  case TargetExternal: {
    Symbol* s = f.targetSymbol;
    s->flags |= symReferenced;
    // An absolute value gets no image base and leaves targetFrame null, so it is neither treated
    // as lying in the location's frame nor marked for base relocation.
    if (s->kind == SymbolKind::absolute) {
      f.targetMethod = TargetAbsolute;
      target = s->value + f.displacement;
    } else if (s->kind == SymbolKind::publicSymbol) {
      f.targetMethod = TargetPublic;
      targetFrame = s->segment->frame;
      target = targetFrame->base + s->offset + f.displacement + imageBase;
    } else if (s->kind == SymbolKind::import) {
      // target stays 0 for an import; its address comes from importAddress once the location kind
      // is known.
      f.targetMethod = TargetImport;
      s->importName->flags |= 1;
    } else {
      error(cx_, 2539, {s->name->text});
    }
    break;
  }
  default:
    invalid("Invalid FixUp TgtMethod", f.targetMethod);
  }
  if (f.frameMethod > FrameOfTarget) invalid("Invalid FixUp FrmMethod", f.frameMethod);
  Frame* frame = frameOfReference(cx_, f, segment, targetFrame);
  // The "Here" methods record that target and location share a frame. LoByteSelf depends on this,
  // as it refuses segment and public targets in other frames.
  if (targetFrame && targetFrame == segment->frame) {
    if (f.targetMethod == TargetSeg)
      f.targetMethod = TargetSegHere;
    else if (f.targetMethod == TargetGroup)
      f.targetMethod = TargetGroupHere;
    else if (f.targetMethod == TargetPublic)
      f.targetMethod = TargetPublicHere;
  }
  f.frame = frame;
  // An ordinary 32-bit offset into the TLS frame turns into an offset from the start of the
  // target's frame. Directory entries are exempt and keep full addresses, because they describe
  // where the TLS data itself lies.
  if (frame && frame->content == contentTls) {
    if (f.state == fixTlsDirectoryEntry)
      f.state = fixNeRecord;
    else if (f.locationKind == Offset32 || f.locationKind == LresOff32)
      f.locationKind = Off32SecRel;
  }
  // Directory entries that refer to a frame without TLS content, such as one holding the index
  // variable, continue as plain offsets with no special state.
  if (f.state == fixTlsDirectoryEntry) f.state = 0;
  // Whatever the location already holds counts as an addend. The unsigned sum wraps, so a stored
  // 0xFFFFFFFC subtracts 4.
  std::uint32_t addend = load32(location);
  std::uint32_t value = target + addend;
  auto importAddress = [&](bool slot) {
    ImportName* name = f.targetSymbol->importName;
    return imageBase + (slot ? addresses_.idata + name->slotOffset : addresses_.thunks + name->jumpOffset);
  };
  (void)piece;
  switch (f.locationKind) {
  case Offset32:
  case LresOff32:
    f.displacement = static_cast<std::int32_t>(value);
    switch (f.targetMethod) {
    case TargetSegHere:
    case TargetSeg:
    case TargetGroupHere:
    case TargetGroup:
    case TargetPublicHere:
    case TargetPublic:
      // The stored value contains the image base, so it must be adjusted if the image is loaded
      // elsewhere; the absolute case below therefore omits this mark.
      f.state |= fixBaseRelocation;
      store32(location, value);
      break;
    case TargetAbsolute:
      store32(location, value);
      break;
    case TargetImport:
      // symImportSlot selects the address of the import's slot; without it the reference goes to
      // the import's jump.
      store32(location, importAddress(f.targetSymbol->flags & symImportSlot) + addend);
      f.state = fixBaseRelocation;
      break;
    default:
      fixupError("Offset32 SegMode invalid");
    }
    break;
  case Offset32Self:
  case LresOff32Self: {
    // The distance counts from the end of the four-byte field. A location at 0x401010 with target
    // 0x401100 and addend 0 stores 0x401100 - 0x401014 = 0xEC. Location and target move together
    // with the image, so no base relocation is marked.
    std::uint32_t after = locationAddress + 4;
    f.displacement = static_cast<std::int32_t>(value);
    switch (f.targetMethod) {
    case TargetSegHere:
    case TargetSeg:
    case TargetGroupHere:
    case TargetGroup:
    case TargetPublicHere:
    case TargetPublic:
      store32(location, value - after);
      break;
    case TargetImport:
      if (f.targetSymbol->flags & symImportSlot) fixupError("Offset32 SelfMode invalid");
      store32(location, importAddress(false) + addend - after);
      break;
    default:
      fixupError("Offset32 SelfMode invalid");
    }
    break;
  }
  case Off32SecRel:
    switch (f.targetMethod) {
    case TargetSegHere:
    case TargetSeg:
    case TargetGroupHere:
    case TargetGroup:
    case TargetPublicHere:
    case TargetPublic:
      // Taking off frame base and image base leaves the offset within the target's frame: segment
      // offset 0x10 plus displacement 4 stores 0x14, wherever the frame lies.
      store32(location, value - ((targetFrame ? targetFrame->base : 0) + imageBase));
      break;
    case TargetAbsolute:
      store32(location, value);
      break;
    default:
      fixupError("Offset32 SegMode invalid");
    }
    break;
  case LoByteSelf: {
    // The displacement counts from the byte after the location.
    std::int64_t distance = static_cast<std::int64_t>(target) + static_cast<std::int8_t>(*location) -
                            (static_cast<std::int64_t>(locationAddress) + 1);
    // The 64-bit distance is tested before it is narrowed, so an address difference cannot wrap
    // into range. From location 0x401010 to target 0x401020 with a zero byte it is 15; 127 is the
    // farthest forward.
    if ((f.targetMethod != TargetSegHere && f.targetMethod != TargetPublicHere &&
         f.targetMethod != TargetAbsolute) ||
        distance < -128 || distance > 127)
      fixupError("Lobyte overflow");
    *location = static_cast<std::uint8_t>(distance);
    break;
  }
  case Ptr32:
    break;
  default:
    invalid("Invalid FixUp Location", f.locationKind);
  }
}

} // namespace

// Gives the target relative to the image base, in signed 64-bit arithmetic so the sum does not
// wrap. It still marks symbols and imports as used and replaces TargetExternal, so an external
// fix-up cannot go through here twice.
ResolvedTarget resolveTarget(LinkContext& cx, Fixup& f) {
  ResolvedTarget t;
  switch (f.targetMethod) {
  case TargetSeg:
    t.frame = f.targetSegment->frame;
    t.value = static_cast<std::int64_t>(t.frame->base) + f.targetSegment->offset + f.displacement;
    break;
  case TargetGroup:
    t.frame = f.targetGroup->frame;
    t.value = t.frame ? t.frame->base : 0;
    break;
  case TargetExternal: {
    Symbol* s = f.targetSymbol;
    s->flags |= symReferenced;
    if (s->kind == SymbolKind::absolute) {
      f.targetMethod = TargetAbsolute;
      t.value = static_cast<std::int64_t>(s->value) + f.displacement;
    } else if (s->kind == SymbolKind::publicSymbol) {
      f.targetMethod = TargetPublic;
      t.frame = s->segment->frame;
      t.value = static_cast<std::int64_t>(t.frame->base) + s->offset + f.displacement;
    } else if (s->kind == SymbolKind::import) {
      f.targetMethod = TargetImport;
      s->importName->flags |= 1;
      t.import = s;
    } else {
      error(cx, 2539, {s->name->text});
      fatal(cx, 2539, {s->name->text});
    }
    break;
  }
  default:
    fatal(cx, 2540, {"Invalid FixUp TgtMethod", static_cast<long long>(f.targetMethod)});
  }
  return t;
}

// May return null, for example for a frame symbol that is not public. A missing group or the flat
// group says nothing about the frame, so the target's own frame is used.
Frame* frameOfReference(const LinkContext& cx, const Fixup& f, const Segment* location, Frame* targetFrame) {
  switch (f.frameMethod) {
  case FrameOfSeg:
    return f.frameSegment ? f.frameSegment->frame : nullptr;
  case FrameOfGrp:
    return f.frameGroup && f.frameGroup->name != cx.flatName ? f.frameGroup->frame : targetFrame;
  case FrameOfExt:
    return f.frameSymbol && f.frameSymbol->kind == SymbolKind::publicSymbol ? f.frameSymbol->segment->frame
                                                                            : nullptr;
  case FrameOfLocation:
    return location ? location->frame : nullptr;
  default:
    return targetFrame;
  }
}

// The bound equals the length of locationNames and must change with it.
const char* locationKindName(std::uint8_t kind) {
  return kind < 13 ? locationNames[kind] : "UnknownLoc";
}

// Lays out one block: module descriptors, slot tables, module names, then hint/name entries, with
// offsets counted from the block's start. Jumps get a separate offset sequence. Returns the number
// of imports that received a slot.
std::uint32_t layOutImports(LinkContext& cx) {
  for (Segment* segment : cx.segments)
    for (Piece* piece : segment->pieces)
      for (const Fixup& f : piece->fixups)
        if (f.targetMethod == TargetExternal && f.targetSymbol->kind == SymbolKind::import)
          f.targetSymbol->importName->flags |= 1;
  // An imported entry point may have no fix-up referring to it, so it is marked separately or it
  // would get no slot.
  if (cx.settings.entrySymbol && cx.settings.entrySymbol->kind == SymbolKind::import)
    cx.settings.entrySymbol->importName->flags |= 1;
  for (auto& [name, module] : cx.importModules) {
    module->flags = 0;
    module->importCount = 0;
  }
  std::uint32_t hintName = 0;
  for (auto& [key, name] : cx.importNames) {
    if (!(name->flags & 1) || !name->module) continue;
    name->module->flags |= 1;
    ++name->module->importCount;
    name->nameOffset = hintName;
    // An entry is a 2-byte hint, the name and its terminating zero, padded to an even size: a
    // 4-character name takes 8 bytes, an 11-character one 14. Until hintStart is added below,
    // nameOffset is relative to the first entry.
    hintName += (static_cast<std::uint32_t>(name->name->text.size()) + 3 + 1) & ~1u;
  }
  std::uint32_t modules = 0, slots = 0, dllNames = 0;
  for (auto& [key, module] : cx.importModules) {
    if (!(module->flags & 1)) continue;
    ++modules;
    // The extra slot is the zero entry that ends the module's table.
    slots += module->importCount + 1u;
    dllNames += static_cast<std::uint32_t>(module->name->text.size()) + 1;
  }
  // One additional 20-byte descriptor closes the list. For one module with a 12-character name and
  // 2 used imports, the table starts at 40, the module name at 52, and the hints at 66, rounded up
  // from 65.
  std::uint32_t tableOffset = (modules + 1) * 20;
  std::uint32_t nameOffset = tableOffset + 4 * slots;
  std::uint32_t hintStart = (nameOffset + dllNames + 1) & ~1u;
  std::uint32_t jump = 0, used = 0;
  for (auto& [key, module] : cx.importModules) {
    if (!(module->flags & 1)) continue;
    module->nameOffset = nameOffset;
    nameOffset += static_cast<std::uint32_t>(module->name->text.size()) + 1;
    module->tableOffset = tableOffset;
    std::uint32_t slot = tableOffset;
    tableOffset += 4 * (module->importCount + 1u);
    for (auto& [nameKey, name] : cx.importNames) {
      if (!(name->flags & 1) || name->module != module) continue;
      name->nameOffset += hintStart;
      name->slotOffset = slot;
      slot += 4;
      name->jumpOffset = jump;
      // Jumps are 6 bytes each and run on across modules, so the third used import has its jump at
      // 12 even when it is the first slot of another module.
      jump += 6;
      ++used;
    }
  }
  return used;
}

void resolveAllFixups(LinkContext& cx, const ImportAddresses& addresses) {
  makeClassDictionaryUnique(cx);
  Resolver resolver(cx, addresses);
  const std::uint32_t imageBase = cx.settings.imageBase;
  for (Segment* segment : cx.segments) {
    if (!segment->frame) continue;
    for (Piece* piece : segment->pieces)
      for (Fixup& f : piece->fixups) {
        std::uint32_t address =
            imageBase + segment->frame->base + segment->offset + piece->offset + f.locationOffset;
        resolver.resolve(segment, piece, f, piece->data + f.locationOffset, address);
      }
  }
}

// Returns a full address including the image base, or 0 when neither an entry symbol nor an entry
// fix-up is set. It works on a copy, so cx.entryFixup keeps its unresolved form.
std::uint32_t resolveEntryPoint(LinkContext& cx, const ImportAddresses& addresses) {
  Symbol* entry = cx.settings.entrySymbol;
  Fixup f;
  std::uint32_t offset = 0;
  if (entry) {
    f.frameMethod = FrameOfTarget;
    f.targetMethod = TargetExternal;
    f.targetSymbol = entry;
  } else if (cx.entryFixup.set) {
    f = cx.entryFixup.fixup;
    offset = cx.entryFixup.offset;
  } else {
    return 0;
  }
  f.locationKind = Offset32;
  Segment placeholder;
  Frame placeholderFrame;
  // The placeholder is no frame of the image, so the target cannot count as sharing the location's
  // frame, and the zeroed scratch bytes contribute no addend.
  placeholder.frame = &placeholderFrame;
  std::uint8_t scratch[4] = {};
  Resolver resolver(cx, addresses);
  resolver.resolve(&placeholder, nullptr, f, scratch, 0);
  return load32(scratch) + offset;
}

} // namespace cvx::link
