// Input detection and loading: an input is recognised by its first bytes (COFF object 4C 01,
// COFF archive "!<arch>\n", OMF object 0x80, OMF library 0xF0), objects are read whole, and a
// library is searched at once for the names still undefined, walking on over the symbols that
// its own members add.
#include "cvxlink/driver/linkDriver.h"
#include "cvxlink/driver/linkMessages.h"
#include "cvxlink/driver/linkSteps.h"
#include "cvxlink/readers/coffArchiveReader.h"
#include "cvxlink/readers/coffObjectReader.h"
#include "cvxlink/readers/omfLibraryReader.h"
#include "cvxlink/readers/omfObjectReader.h"
#include "peFormat/archiveLayout.h"
#include "peFormat/byteFields.h"
#include "peFormat/coffLayout.h"

#include <cstring>

namespace cvx::link {

namespace {

// Turns one named input into symbols and sections of the link model. Objects go straight to their
// reader, while a library is indexed and then searched for undefined symbols. Libraries kept in
// cx.libraries can be asked again through pullMemberFor. Both library paths meet in loadMember,
// and both raise cx.libraryMode around the load and lower it afterwards.
void loadMember(LinkContext& cx, Library& library, std::uint32_t offset, Symbol* symbol) {
  if (library.omf)
    loadOmfMember(cx, library, offset);
  else
    loadArchiveMember(cx, library, offset, symbol);
}

void searchLibrary(LinkContext& cx, Library& library) {
  cx.libraryMode = true;
  // The size is read again on each pass because a loaded member can append symbols, and these must
  // be visited too. An iterator could be invalidated by that growth.
  for (std::size_t i = 0; i < cx.symbols.size(); ++i) {
    Symbol* symbol = cx.symbols[i];
    if (symbol->kind != SymbolKind::undefined) continue;
    std::uint32_t offset = memberOffsetFor(cx, library, symbol->name->text);
    // Offset 0 means that the library has no member for the name.
    if (offset != 0) loadMember(cx, library, offset, symbol);
  }
  cx.libraryMode = false;
}

} // namespace

void loadInput(LinkContext& cx, const std::string& fileName, bool oldStyleLibrary) {
  cx.currentInput = fileName;
  std::vector<std::uint8_t> content = readWholeFile(cx, fileName);
  // The first eight bytes are examined below without further checks: two for the machine type, one
  // for the OMF marks, eight for the archive signature.
  if (content.size() < 8) fatal(cx, 2507, {fileName});
  cx.libraryMode = false;
  if (oldStyleLibrary && content[0] != 0xF0) fatal(cx, 2516, {fileName});
  if (peformat::loadU16(content.data()) == peformat::machineI386) {
    pollInterrupt(cx);
    cx.currentModule = cx.intern(fileName);
    if (cx.settings.reportFlags & reportModuleTrace) warning(cx, 2527, {fileName, fileName});
    InputBytes file(cx, content.data(), content.size());
    readCoffObject(cx, file, 0, false);
    return;
  }
  if (content[0] == 0x80) {
    InputBytes file(cx, content.data(), content.size());
    readOmfObject(cx, file);
    return;
  }
  // Decided before the content is moved into the library, after which the vector can no longer be
  // examined.
  bool omfLibrary = content[0] == 0xF0;
  if (omfLibrary || std::memcmp(content.data(), peformat::archive::signature.data(),
                                peformat::archive::signature.size()) == 0) {
    auto library = std::make_unique<Library>();
    library->fileName = fileName;
    // The library takes the bytes over because members may be read from them after this call. An
    // object's bytes go away on return.
    library->content = std::move(content);
    if (omfLibrary)
      readOmfLibraryIndex(cx, *library, oldStyleLibrary);
    else
      readArchiveIndex(cx, *library);
    searchLibrary(cx, *library);
    // With noLibrarySearch the library gets only the search above and is then dropped, so
    // pullMemberFor never sees it.
    if (!cx.settings.noLibrarySearch) cx.libraries.push_back(std::move(library));
    return;
  }
  fatal(cx, 2515, {fileName});
}

// Libraries are tried in the order they were loaded and the first one that lists the name wins.
// True means that a member was loaded; the symbol itself is not checked again.
bool pullMemberFor(LinkContext& cx, Symbol* symbol) {
  for (auto& library : cx.libraries) {
    std::uint32_t offset = memberOffsetFor(cx, *library, symbol->name->text);
    if (offset == 0) continue;
    cx.currentInput = library->fileName;
    cx.libraryMode = true;
    loadMember(cx, *library, offset, symbol);
    cx.libraryMode = false;
    return true;
  }
  return false;
}

} // namespace cvx::link
