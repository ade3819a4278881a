// The tables the PE writer adds after the frames: imports (".idata" and the ".iThunks" jumps),
// exports (".edata"), base relocations (".reloc"), resources (".rsrc"), the symbol map
// ("CVXMAP") and the CodeView debug section. Each writer appends its contents at the current
// position, whose address is `address` (relative to the image base), and returns their size.
#pragma once

#include "cvxlink/writers/outputFile.h"

namespace cvx::link {

std::uint32_t writeImportThunks(LinkContext& cx, OutputFile& out, std::uint32_t idataAddress);
std::uint32_t writeImportSection(LinkContext& cx, OutputFile& out, std::uint32_t address);
std::uint32_t writeExportSection(LinkContext& cx, OutputFile& out, std::uint32_t address,
                                 std::uint32_t timeStamp);
std::uint32_t writeBaseRelocationSection(LinkContext& cx, OutputFile& out, std::uint32_t thunksAddress,
                                         std::uint32_t usedImports);
std::uint32_t writeResourceSection(LinkContext& cx, OutputFile& out, std::uint32_t address);
std::uint32_t writeMapSection(LinkContext& cx, OutputFile& out);
std::uint32_t writeDebugSection(LinkContext& cx, OutputFile& out, std::uint32_t address);

} // namespace cvx::link
