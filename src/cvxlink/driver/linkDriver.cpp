// The link driver: runs every step of a link in its fixed order (arguments, option scans,
// built-in names, module-definition files, then either the import library alone or the inputs,
// symbol completion, resources and the image writer) and finishes the link: closes the outputs
// and deletes those this run created when it failed.
#include "cvxlink/driver/linkDriver.h"

#include "cvxlink/driver/linkMessages.h"
#include "cvxlink/driver/linkSteps.h"

#include <atomic>
#include <cstdio>
#include <new>

namespace cvx::link {

namespace {

std::atomic<int> interruptsNoted{0};

void enterBuiltInNames(LinkContext& cx) {
  cx.flatName = cx.intern("FLAT");
  cx.dgroupName = cx.intern("DGROUP");
  cx.codeName = cx.intern("CODE");
  cx.dataName = cx.intern("DATA");
  cx.bssName = cx.intern("BSS");
  for (const char* name : {"$$TYPES", "DEBTYP", "$$SYMBOLS", "DEBSYM", "DEBNAM"}) cx.intern(name);
  cx.tlsUsedName = cx.intern("__tls_used");
  cx.tlsIndexName = cx.intern("__TLS_index");
}

void setModuleNameFromOutput(LinkContext& cx) {
  if (cx.settings.moduleName) return;
  std::string_view name = baseFileName(cx.settings.outputFileName);
  if (cx.settings.outputKind != kindPe) {
    std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) name = name.substr(0, dot);
  }
  cx.settings.moduleName = std::string(name);
}

int link(LinkContext& cx, const std::vector<std::string>& processArguments) {
  expandArguments(cx, processArguments);
  scanOptions(cx);
  enterBuiltInNames(cx);
  for (const std::string& argument : cx.arguments)
    if (!argument.empty() && argument[0] != '-' && hasExtension(".def", argument))
      readModuleDefinitionFile(cx, argument);
  if (cx.settings.defToImportLibName) {
    cx.settings.moduleName = *cx.settings.defToImportLibName;
    assignOrdinals(cx);
    writeImportLibrary(cx);
    return cx.errorCount ? 1 : 0;
  }
  readInputs(cx);
  completeSymbols(cx);
  if (cx.errorCount) return 1;
  for (const std::string& argument : cx.arguments)
    if (!argument.empty() && argument[0] != '-' && hasExtension(".res", argument))
      readResourceFile(cx, argument);
  setModuleNameFromOutput(cx);
  switch (cx.settings.outputKind) {
  case kindPe:
    writePeImage(cx);
    break;
  case kindMz:
    writeMzImage(cx);
    break;
  case kindNe:
    writeNeImage(cx);
    break;
  case kindLx:
    writeLxImage(cx);
    break;
  case kindLe:
    error(cx, 2503, {"Unsupported LE image format"});
    break;
  default:
    error(cx, 2503, {"Unsupported image format"});
    break;
  }
  return cx.errorCount ? 1 : 0;
}

// Closes the message outputs and deletes the outputs this run created after a failure. An image
// that existed before the link and that this run never wrote survives a failed link.
int finishLink(LinkContext& cx, int status) {
  if (cx.messageFile) {
    std::fflush(cx.messageFile);
    std::fclose(cx.messageFile);
    cx.messageFile = nullptr;
  }
  if (cx.utf16File) {
    std::fclose(cx.utf16File);
    cx.utf16File = nullptr;
  }
  if (status != 0)
    for (const std::string& output : cx.createdOutputs) std::remove(output.c_str());
  cx.arena.release();
  return status;
}

} // namespace

void noteInterrupt() {
  ++interruptsNoted;
}

void pollInterrupt(LinkContext& cx) {
  if (interruptsNoted.load() == 0) return;
  if (!cx.quiet)
    error(cx, 2502);
  else
    ++cx.errorCount;
  throw LinkStop{2};
}

int runLinker(const std::vector<std::string>& arguments, const LinkConsole& console) {
  interruptsNoted = 0; // an interrupt belongs to the link that notices it
  LinkContext cx(console);
  if (arguments.empty()) {
    printUsage(cx);
    return 0;
  }
  int status;
  try {
    status = link(cx, arguments);
  } catch (const LinkStop& stop) {
    status = stop.status;
  } catch (const std::bad_alloc&) {
    try {
      fatal(cx, 2504);
    } catch (const LinkStop& stop) {
      status = stop.status;
    }
  }
  return finishLink(cx, status) == 0 ? 0 : 1;
}

} // namespace cvx::link
