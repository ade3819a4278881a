// Layout of a PE image: segment order, frames (the image's sections) with their names and
// characteristics, public offsets made frame-relative, the thread-local-storage directory,
// frame addresses; then the import layout, fix-up resolution and the entry point.
#pragma once

#include "cvxlink/model/linkContext.h"

namespace cvx::link {

void orderSegmentsForPe(LinkContext& cx);
void assignFrames(LinkContext& cx);
void fixPublicOffsets(LinkContext& cx);
// Builds the directory frame when the image has a thread-local frame; returns it or null.
Frame* buildTlsDirectory(LinkContext& cx);
// Numbers the frames of non-zero size and gives them addresses; returns the next free address.
std::uint32_t placePeFrames(LinkContext& cx);

// Marks used the import names that fix-ups reach; returns the number of used names.
std::uint32_t layOutImports(LinkContext& cx);

// Addresses of the sections the writer adds, needed by import fix-ups.
struct ImportAddresses {
  std::uint32_t thunks = 0; // ".iThunks"
  std::uint32_t idata = 0;  // ".idata"
};

void resolveAllFixups(LinkContext& cx, const ImportAddresses& addresses);

// NE layout: frames numbered 1, 2, … at base 0; the automatic data segment, the stack segment
// (null when the stack lives in the automatic data segment) and the stack size.
struct NeLayout {
  Frame* automaticData = nullptr;
  Frame* stack = nullptr;
  std::uint32_t stackSize = 0;
};
NeLayout placeNeSegments(LinkContext& cx);
// Resolves the fix-ups of an NE image: offsets written, segment bases and imports chained and
// marked for relocation records.
void resolveNeFixups(LinkContext& cx);
// LX layout: objects numbered 1, 2, … at their addresses; the automatic data object and the stack
// object (the stack is added to it) with the stack's top offset.
struct LxLayout {
  Frame* automaticData = nullptr;
  Frame* stack = nullptr;
  std::uint32_t stackTop = 0;
};
LxLayout placeLxObjects(LinkContext& cx);
// Resolves the fix-ups of an LX image: addresses written and marked for internal fix-up
// records, imports left to the loader.
void resolveLxFixups(LinkContext& cx);
// The target of a segmented or linear image's fix-up: its frame (none for absolute symbols and
// imports) and its address (frame base + offset + displacement; the value of an absolute symbol).
// The target method becomes absolute, public or import for external targets; an undefined
// symbol stops the link with 2539.
struct ResolvedTarget {
  Frame* frame = nullptr;
  std::int64_t value = 0;
  Symbol* import = nullptr;
};
ResolvedTarget resolveTarget(LinkContext& cx, Fixup& f);
// The frame a fix-up's reference is made in, by its frame method (the group "FLAT" stands for
// the target's frame).
Frame* frameOfReference(const LinkContext& cx, const Fixup& f, const Segment* location, Frame* targetFrame);
// The name of a location kind as messages show it.
const char* locationKindName(std::uint8_t kind);
// The entry address (image base included), resolved like an Offset32 fix-up.
std::uint32_t resolveEntryPoint(LinkContext& cx, const ImportAddresses& addresses);

} // namespace cvx::link
