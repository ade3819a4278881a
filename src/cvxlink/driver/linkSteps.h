// The steps of a link that the driver calls in order, each implemented by its own part of the
// linker (readers, symbol completion, writers).
#pragma once

#include "cvxlink/model/linkContext.h"

#include <string>

namespace cvx::link {

// Reads one module-definition file and applies its statements.
void readModuleDefinitionFile(LinkContext& cx, const std::string& fileName);
// Reads one compiled resource file into the resource tree.
void readResourceFile(LinkContext& cx, const std::string& fileName);
// Recognises an input by its first bytes and loads it (objects whole, libraries for what is
// still undefined).
void loadInput(LinkContext& cx, const std::string& fileName, bool oldStyleLibrary);
// Pulls a library member for an undefined symbol; true when one was loaded.
bool pullMemberFor(LinkContext& cx, Symbol* symbol);
// Final library search, communals, aliases and undefined names.
void completeSymbols(LinkContext& cx);
// Gives every export without ordinal the lowest free ordinal.
void assignOrdinals(LinkContext& cx);
// Writes the import library of the exports (or nothing without exports): COFF form with `-l`,
// OMF form otherwise.
void writeImportLibrary(LinkContext& cx);
void writeCoffImportLibrary(LinkContext& cx);
void writeOmfImportLibrary(LinkContext& cx);
// Write the images: PE, the DOS (MZ) executable and the segmented (NE) and the linear
// (LX) image.
void writePeImage(LinkContext& cx);
void writeMzImage(LinkContext& cx);
void writeNeImage(LinkContext& cx);
void writeLxImage(LinkContext& cx);

} // namespace cvx::link
