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
// The entry address (image base included), resolved like an Offset32 fix-up.
std::uint32_t resolveEntryPoint(LinkContext& cx, const ImportAddresses& addresses);

} // namespace cvx::link
