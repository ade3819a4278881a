// Writes the header of one entry of a compiled resource file in the 32-bit form (layout in
// resEntryReader.h): HeaderSize is 32 for an ordinal type and name, and grows by each text with
// its terminator, padded to a multiple of 4.
#pragma once

#include "resFormat/resourceIdentifier.h"

#include <cstdint>
#include <vector>

namespace cvx::resformat {

void writeEntryHeader(std::vector<std::uint8_t>& out, const ResourceIdentifier& type,
                      const ResourceIdentifier& name, std::uint16_t memoryFlags, std::uint32_t dataSize);

// The lead entry that opens every file of the 32-bit form.
void writeLeadEntry(std::vector<std::uint8_t>& out);

} // namespace cvx::resformat
