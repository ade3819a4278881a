// The library's exports as the environment binds and calls them: names read by an outside
// decoder and found by the loader's resolver; the session's provider made over this process; a
// module's units and lines handed to the browse information (and nothing read without one);
// object display texts; one disassembled instruction with a planted breakpoint hidden.
#include "core/debuggeeBuilder.h"
#include "cvxdebug/core/peImageMapper.h"
#include "cvxdebug/debugExports.h"
#include "cvxdebug/exportTable.h"
#include "cvxdebug/exportedProvider.h"
#include "cvxexec/importBinding.h"
#include "decodedNames.h"
#include "fakeEnvironment.h"
#include "platform/processMemory.h"
#include "tool/peFileBuilder.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace cvx::debug::testing {
namespace {

// The keys are names as the Microsoft compiler decorates them, the values what each must read as
// once decoded. The decorated form carries calling convention and parameter types, so changing
// either in an export changes its key here. In `dbg_GetClassNameByObjectEx`, for instance, `K` is
// the `unsigned long`, `PAPAG` the `unsigned short **`, and the final `1` refers back to that
// pointer type, which gives the second out parameter. The strings' `unsigned short` is matched on
// the calling side below by `char16_t`, also 16 bits wide.
const std::map<std::string, std::string> expectedSignatures{
    {"?IsInterface@TLproxy@Roz7iruzezu@@SGHPAV12@@Z",
     "public: static int __stdcall Roz7iruzezu::TLproxy::IsInterface(class Roz7iruzezu::TLproxy *)"},
    {"?SetCurrentScopeNameMap@Roz7iruzezu@@YGXPAX@Z",
     "void __stdcall Roz7iruzezu::SetCurrentScopeNameMap(void *)"},
    {"?dbg_CreateMemoryProvider@@YGXPAVdebugSession_interface@debug@ide@@@Z",
     "void __stdcall dbg_CreateMemoryProvider(class ide::debug::debugSession_interface *)"},
    {"?dbg_GetClassNameByObject@@YGPAGPAVdebugSession_interface@debug@ide@@K@Z",
     "unsigned short * __stdcall dbg_GetClassNameByObject(class ide::debug::debugSession_interface *, "
     "unsigned "
     "long)"},
    {"?dbg_GetClassNameByObjectEx@@YGXPAVdebugSession_interface@debug@ide@@KPAPAG1@Z",
     "void __stdcall dbg_GetClassNameByObjectEx(class ide::debug::debugSession_interface *, unsigned long, "
     "unsigned short **, unsigned short **)"},
    {"?dbg_GetFactAddrValuesEx@@YGPAUTCvxListItem@@PAVdebugSession_interface@debug@ide@@PAVdebFactInfo_"
     "interface@34@PAX@Z",
     "struct TCvxListItem * __stdcall dbg_GetFactAddrValuesEx(class ide::debug::debugSession_interface *, "
     "class "
     "ide::debug::debFactInfo_interface *, void *)"},
    {"?dbg_GetFactAddressAZ2@@YGKPAVdebugSession_interface@debug@ide@@PAVdebFactInfo_interface@23@KPAX@Z",
     "unsigned long __stdcall dbg_GetFactAddressAZ2(class ide::debug::debugSession_interface *, class "
     "ide::debug::debFactInfo_interface *, unsigned long, void *)"},
    {"?dbg_GetFactAddressAZ@@YGKPAVdebugSession_interface@debug@ide@@PAVdebFactInfo_interface@23@PAX@Z",
     "unsigned long __stdcall dbg_GetFactAddressAZ(class ide::debug::debugSession_interface *, class "
     "ide::debug::debFactInfo_interface *, void *)"},
    {"?dbg_GetFactArgumentValue@@YGPAU_variableValue_struct@debClauseInfo_interface@debug@ide@@"
     "PAVdebugSession_"
     "interface@34@PAVbrowseInfo_interface@34@PBU_variableInfo_struct@234@KK@Z",
     "struct ide::debug::debClauseInfo_interface::_variableValue_struct * __stdcall "
     "dbg_GetFactArgumentValue(class "
     "ide::debug::debugSession_interface *, class ide::debug::browseInfo_interface *, struct "
     "ide::debug::debClauseInfo_interface::_variableInfo_struct const *, unsigned long, unsigned long)"},
    {"?dbg_GetFactDataAddress@Roz7iruzezu@@YGKPAVdebugSession_interface@debug@ide@@PAVdebFactInfo_interface@"
     "34@K@"
     "Z",
     "unsigned long __stdcall Roz7iruzezu::dbg_GetFactDataAddress(class ide::debug::debugSession_interface "
     "*, "
     "class ide::debug::debFactInfo_interface *, unsigned long)"},
    {"?dbg_GetGenericClassParameterTypeImage@Roz7iruzezu@@YGPAGPAVdebugSession_interface@debug@ide@@PBGK@Z",
     "unsigned short * __stdcall Roz7iruzezu::dbg_GetGenericClassParameterTypeImage(class "
     "ide::debug::debugSession_interface *, unsigned short const *, unsigned long)"},
    {"?dbg_GetGenericClassParameterTypeLibrary@Roz7iruzezu@@YGPAUrTypeLibrary@RunTime@CVX@@PAVdebugSession_"
     "interface@debug@ide@@PBGK@Z",
     "struct CVX::RunTime::rTypeLibrary * __stdcall "
     "Roz7iruzezu::dbg_GetGenericClassParameterTypeLibrary(class "
     "ide::debug::debugSession_interface *, unsigned short const *, unsigned long)"},
    {"?dbg_GetNumOfSubTerms@@YGKPAVdebugSession_interface@debug@ide@@PAU_variableValue_struct@debClauseInfo_"
     "interface@23@@Z",
     "unsigned long __stdcall dbg_GetNumOfSubTerms(class ide::debug::debugSession_interface *, struct "
     "ide::debug::debClauseInfo_interface::_variableValue_struct *)"},
    {"?dbg_GetObjectNameByObject@@YGPAGPAVdebugSession_interface@debug@ide@@K@Z",
     "unsigned short * __stdcall dbg_GetObjectNameByObject(class ide::debug::debugSession_interface *, "
     "unsigned "
     "long)"},
    {"?dbg_GetObjectNameByObjectEx@@YGXPAVdebugSession_interface@debug@ide@@KPAPAG1@Z",
     "void __stdcall dbg_GetObjectNameByObjectEx(class ide::debug::debugSession_interface *, unsigned long, "
     "unsigned short **, unsigned short **)"},
    {"?dbg_GetSubTerms@@YGPAUTCvxListItem@@PAVdebugSession_interface@debug@ide@@PAVbrowseInfo_interface@34@"
     "PAU_"
     "variableValue_struct@debClauseInfo_interface@34@@Z",
     "struct TCvxListItem * __stdcall dbg_GetSubTerms(class ide::debug::debugSession_interface *, class "
     "ide::debug::browseInfo_interface *, struct ide::debug::debClauseInfo_interface::_variableValue_struct "
     "*)"},
    {"?dbg_GetTypeName@Roz7iruzezu@@YGPAGPAVTLproxy@1@@Z",
     "unsigned short * __stdcall Roz7iruzezu::dbg_GetTypeName(class Roz7iruzezu::TLproxy *)"},
    {"?dbg_GetTypeName_byTypeLibraryAccess@Roz7iruzezu@@YGPAGPAVdebugSession_interface@debug@ide@@"
     "PAVthreadContext_"
     "interface@34@PBU_varAccessWay_struct@fileInfoStream_interface@34@K@Z",
     "unsigned short * __stdcall Roz7iruzezu::dbg_GetTypeName_byTypeLibraryAccess(class "
     "ide::debug::debugSession_interface *, class ide::debug::threadContext_interface *, struct "
     "ide::debug::fileInfoStream_interface::_varAccessWay_struct const *, unsigned long)"},
    {"?dbg_GetVarValue@@YGPAU_variableValue_struct@debClauseInfo_interface@debug@ide@@PAVdebugSession_"
     "interface@34@"
     "PAVthreadContext_interface@34@PAVbrowseInfo_interface@34@PBU_variableInfo_struct@234@K@Z",
     "struct ide::debug::debClauseInfo_interface::_variableValue_struct * __stdcall dbg_GetVarValue(class "
     "ide::debug::debugSession_interface *, class ide::debug::threadContext_interface *, class "
     "ide::debug::browseInfo_interface *, struct ide::debug::debClauseInfo_interface::_variableInfo_struct "
     "const "
     "*, unsigned long)"},
    {"?dbg_GetVariableValue@@YGPAU_variableValue_struct@debClauseInfo_interface@debug@ide@@PAVdebugSession_"
     "interface@34@PAVbrowseInfo_interface@34@PBU_variableInfo_struct@234@K@Z",
     "struct ide::debug::debClauseInfo_interface::_variableValue_struct * __stdcall "
     "dbg_GetVariableValue(class "
     "ide::debug::debugSession_interface *, class ide::debug::browseInfo_interface *, struct "
     "ide::debug::debClauseInfo_interface::_variableInfo_struct const *, unsigned long)"},
    {"?dbg_InitializeTypeMap@@YGXPAVdebugSession_interface@debug@ide@@@Z",
     "void __stdcall dbg_InitializeTypeMap(class ide::debug::debugSession_interface *)"},
    {"?dbg_IsValueInRegisterByProxy@Roz7iruzezu@@YG?AW4boolean@_builtIn_class@@PAVTLproxy@1@@Z",
     "enum _builtIn_class::boolean __stdcall Roz7iruzezu::dbg_IsValueInRegisterByProxy(class "
     "Roz7iruzezu::TLproxy *)"},
    {"?dbg_LoadExecutableInfo@@YGXPAVdebugSession_interface@debug@ide@@PBGPAXKKKPAVbrowseInfo_interface@23@@"
     "Z",
     "void __stdcall dbg_LoadExecutableInfo(class ide::debug::debugSession_interface *, unsigned short const "
     "*, "
     "void *, unsigned long, unsigned long, unsigned long, class ide::debug::browseInfo_interface *)"},
    {"?dbg_LoadModuleTypesEx@@YGPAXPAVdebugSession_interface@debug@ide@@K@Z",
     "void * __stdcall dbg_LoadModuleTypesEx(class ide::debug::debugSession_interface *, unsigned long)"},
    {"?dbg_ObjectGetFactValuesAddrEx@@YGPAUTCvxListItem@@PAVdebugSession_interface@debug@ide@@PAUTObjectFact@"
     "@PAX@"
     "Z",
     "struct TCvxListItem * __stdcall dbg_ObjectGetFactValuesAddrEx(class ide::debug::debugSession_interface "
     "*, "
     "struct TObjectFact *, void *)"},
    {"?dbg_ObjectGetSubObjects@@YGPAUTCvxListItem@@PAVdebugSession_interface@debug@ide@@K@Z",
     "struct TCvxListItem * __stdcall dbg_ObjectGetSubObjects(class ide::debug::debugSession_interface *, "
     "unsigned long)"},
    {"?dbg_TerminateTypeMap@@YGXXZ", "void __stdcall dbg_TerminateTypeMap(void)"},
    {"?debug_GetAssemblerCommand7@@YGXPAVdebugSession_interface@debug@ide@@KGPAPAGPAK@Z",
     "void __stdcall debug_GetAssemblerCommand7(class ide::debug::debugSession_interface *, unsigned long, "
     "unsigned short, unsigned short **, unsigned long *)"},
};

// An export as a caller binds it: through the loader's resolver, by decorated name.
template <class F> F* bound(const char* name) {
  // The resolver yields an untyped address, so nothing checks `F` against the decorated name.
  // Parameters and calling convention must be spelled to agree with it, since under `__stdcall`
  // the callee removes the arguments and a mismatch would unbalance the stack.
  const void* address = exec::libraryImportResolver(nullptr, nullptr)(name);
  // This expectation does not stop the test: an unknown name is reported here and the caller still
  // receives a null function pointer.
  EXPECT_NE(address, nullptr) << name;
  return reinterpret_cast<F*>(const_cast<void*>(address));
}

using objectNameCall = char16_t* CVX_DEBUG_CALL(debugSession_interface*, std::uint32_t);
using objectNamesCall = void CVX_DEBUG_CALL(debugSession_interface*, std::uint32_t, char16_t**, char16_t**);

// A session whose provider reads the given memory.
struct sessionOver {
  // The memory is moved into the provider, so the caller's image is spent afterwards. The session
  // then points at the `provider` member of this same object, and a copied or moved `sessionOver`
  // would still refer to the old one. Keep it as a local that stays in place while calls are made.
  explicit sessionOver(sparseImage&& memory) : provider(std::make_unique<sparseImage>(std::move(memory))) {
    session.provider = &provider;
  }
  fakeSession session;
  exportedProvider provider;
};

// Together the count and the look-ups fix the table exactly: 28 entries are exported and each of
// the 28 distinct names expected must be among them, so an added, dropped or renamed export fails
// here.
TEST(debugExports, namesDecodeToTheSignaturesCallersUse) {
  std::uint32_t count = 0;
  const DebugExport* exports = debugExports(&count);
  std::vector<std::string> names;
  for (std::uint32_t i = 0; i < count; ++i) names.push_back(exports[i].decoratedName);
  EXPECT_EQ(names.size(), 28u);
  // All the names are decoded in one go and the result is looked up by decorated name, so the
  // order of the export table plays no part.
  const auto decodings = cvx::test::decodedNames(names);
  for (const auto& [name, signature] : expectedSignatures) {
    // `count` is asked before `at`, so a missing name shows up as "(not exported)" in the
    // comparison instead of throwing and ending the loop early.
    EXPECT_EQ(decodings.count(name) ? decodings.at(name) : "(not exported)", signature) << name;
    // The table's own look-up and the loader's resolver must give the same address for a name, so
    // that both routes reach one function.
    EXPECT_EQ(findDebugExport(name), exec::libraryImportResolver(nullptr, nullptr)(name)) << name;
  }
}

// The test process plays the debuggee: the session is given this process's own handle, so the
// addresses of local statics can be read back through the provider.
TEST(debugExports, theSessionGetsAProviderOverItsProcess) {
  auto create = bound<void CVX_DEBUG_CALL(debugSession_interface*)>(
      "?dbg_CreateMemoryProvider@@YGXPAVdebugSession_interface@"
      "debug@ide@@@Z");
  // A session whose process handle is zero must be left without a provider.
  fakeSession noProcess;
  create(&noProcess);
  EXPECT_EQ(noProcess.provider, nullptr);

  // The values read back are static, so their addresses stay fixed for the whole test.
  static const std::uint32_t known = 0x12345678;
  fakeSession session;
  session.process = platform::currentProcessHandle();
  create(&session);
  ASSERT_NE(session.provider, nullptr);
  // The provider takes 32-bit addresses, so this cast keeps the whole address only where the
  // process's pointers fit in 32 bits.
  const auto at = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&known));
  EXPECT_EQ(session.provider->readDword(at), known);
  EXPECT_EQ(session.provider->status(), 0u);
  // Its yes/no answers are the language's boolean.
  static const std::uint8_t breakpointByte = 0xCC;
  // 0xCC is the one-byte x86 breakpoint instruction. It lies here as plain data, without
  // `setBreakpoint` having been called for it.
  const auto cc = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&breakpointByte));
  // Yes is 2 and no is 1, so neither answer is zero and a plain truth test would take both for
  // yes. The byte at `cc` is 0xCC and gives 2; the first byte of `known` is 0x78 on a
  // little-endian machine and gives 1. `hasBreakpoint` gives 1 even at `cc`, because it does not
  // go by the byte's value alone.
  EXPECT_EQ(session.provider->isBreakpointByte(cc), 2u);
  EXPECT_EQ(session.provider->isBreakpointByte(at), 1u);
  EXPECT_EQ(session.provider->hasBreakpoint(cc), 1u);
  EXPECT_EQ(session.provider->reserved26(), 1u);

  memoryProvider_interface* first = session.provider;
  create(&session); // a session that has a provider keeps it
  EXPECT_EQ(session.provider, first);
}

// A module of one unit "shapes" (0x20 bytes of code at 00401000) whose NB09 data gives the file
// "a.cvx" two lines: offset 0 line 3 and offset 0x10 line 7.
std::vector<std::uint8_t> moduleImage() {
  // The source path goes into `.data`, and the unit record refers to it by the fixed address
  // 00402000. This relies on the builder placing `.text` at 00401000 and `.data` at 00402000, so
  // adding or reordering sections in front of them means changing the unit record too.
  byteWriter names;
  names.wide(u"C:\\src\\dir\\shapes.cvx");
  byteWriter unit;
  // The first field is the record's own size: 2 + 2 + 4 + 4 + 4 = 16 bytes. The code address and
  // the length 0x20 must agree with the `.text` section built below.
  unit.u16(16).u16(7000).u32(0x00401000).u32(0x20).u32(0x00402000);
  byteWriter lines;
  // 28 zero bytes come before the signature, so the offsets that follow count from "NB09" and not
  // from the start of the section.
  lines.bytes.resize(28);
  // The directory begins 8 bytes after the signature's start, straight after these two fields.
  lines.raw("NB09").u32(8);
  // The directory header is 16 bytes long, its entries are 12, and there is one entry. It takes up
  // offsets 8 to 24.
  lines.u16(16).u16(12).u32(1).u32(0).u32(0);
  // The single entry, of CodeView's source module kind 0x127, fills offsets 24 to 36, which is why
  // it gives 36 as the place of its data.
  lines.u16(0x127).u16(1).u32(36).u32(0);
  // From here on offsets count from the source module's own start. One file and one segment are
  // announced, and this header is 2 + 2 + 4 = 8 bytes, so the file's record is at 8.
  lines.u16(1).u16(1).u32(8);
  // The file's record fills 8 to 24 and gives 32 as the place of its line table. The name after
  // it, a length byte and five characters, ends at 30, and the padding brings that to 32. A name
  // of another length can move the table, and then the 32 must change too.
  lines.u16(1).u16(0).u32(32).u32(0).u32(0);
  lines.bytes.push_back(5);
  lines.raw("a.cvx").pad4();
  // The line table holds segment 1 and two pairs, with all the offsets first and all the line
  // numbers after them: 0 and 0x10, then 3 and 7.
  lines.u16(1).u16(2).u32(0).u32(0x10).u16(3).u16(7);
  // A section name in a PE file has eight bytes; the space at the end of ".zbldeb " fills the
  // eighth and is part of the name.
  return buildPeFile({{".text", std::vector<std::uint8_t>(0x20, 0x90), codeFlags},
                      {".data", names.bytes},
                      {"CVXDBG", unit.bytes},
                      {"CVXMAP", {0, 0, 0, 0}},
                      {".zbldeb ", lines.bytes}});
}

// The lines travel from the image through the session's provider to the loader, which asks the
// browse information for a file and then hands over each line. `recordingBrowse` writes both kinds
// of call into one list, so the comparison also checks that the file comes before its lines.
TEST(debugExports, aModulesLinesReachTheBrowseInformation) {
  auto load = bound<void CVX_DEBUG_CALL(debugSession_interface*, const char16_t*, void*, std::uint32_t,
                                        std::uint32_t, std::uint32_t, browseInfo_interface*)>(
      "?dbg_LoadExecutableInfo@@YGXPAVdebugSession_interface@debug@ide@@PBGPAXKKKPAVbrowseInfo_interface@23@@"
      "Z");
  mappedPeImage image = mapPeImage(moduleImage());
  // Only `image.memory` is moved away; the base, code start and code size are still read from
  // `image` in the calls below.
  sessionOver over(std::move(image.memory));
  recordingBrowse browse;
  load(&over.session, u"shapes.exe", nullptr, image.imageBase, image.codeStart, image.codeSize, &browse);
  EXPECT_EQ(browse.calls,
            (std::vector<std::string>{"file a.cvx", "line a.cvx 0 3 00401000", "line a.cvx 10 7 00401010"}));

  // The counter is reset so that questions asked during the first load do not count against the
  // second.
  over.session.providerQuestions = 0;
  load(&over.session, u"shapes.exe", nullptr, image.imageBase, image.codeStart, image.codeSize, nullptr);
  EXPECT_EQ(over.session.providerQuestions, 0u); // without a browse information nothing is read
}

TEST(debugExports, objectsAreShownByClassNameAndAddress) {
  debuggeeBuilder b;
  const std::uint32_t object = b.object(u"shapes").object;
  sessionOver over(std::move(b.memory));
  // Eight hexadecimal digits and the terminator need nine characters, and the string below takes
  // exactly the eight digits. The padding with zeros matters, since the display text is expected
  // to have the address at full width.
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%08X", object);
  const std::u16string address(buffer, buffer + 8);

  auto className =
      bound<objectNameCall>("?dbg_GetClassNameByObject@@YGPAGPAVdebugSession_interface@debug@ide@@K@Z");
  auto objectName =
      bound<objectNameCall>("?dbg_GetObjectNameByObject@@YGPAGPAVdebugSession_interface@debug@ide@@K@Z");
  auto objectNames = bound<objectNamesCall>(
      "?dbg_GetObjectNameByObjectEx@@YGXPAVdebugSession_interface@debug@ide@@KPAPAG1@Z");
  EXPECT_EQ(std::u16string(className(&over.session, object)), u"shapes");
  EXPECT_EQ(std::u16string(objectName(&over.session, object)), u"<shapes 0x" + address + u">");
  // Address 0 stands for no object and gives a fixed text, without class name or address.
  EXPECT_EQ(std::u16string(objectName(&over.session, 0)), u"<NULL>");
  char16_t *name = nullptr, *withParameters = nullptr;
  objectNames(&over.session, object, &name, &withParameters);
  EXPECT_EQ(std::u16string(name), u"<shapes 0x" + address + u">");
  // "shapes" has no type parameters here, so the text with parameters is the same as the plain
  // one.
  EXPECT_EQ(std::u16string(withParameters), u"<shapes 0x" + address + u">");
  // Both pointers still hold the first call's results, so the next two expectations also show that
  // the null object overwrites both.
  objectNames(&over.session, 0, &name, &withParameters);
  EXPECT_EQ(std::u16string(name), u"<NULL>");
  EXPECT_EQ(std::u16string(withParameters), u"<NULL>");
}

// The three bytes 8B 45 F8 encode `mov eax, [ebp-8]`, where F8 is -8 as a signed byte. Had the
// 0xCC of a planted breakpoint been decoded in place of 8B, the result would be a one-byte
// instruction and a next address of 00401001.
TEST(debugExports, oneInstructionWithItsPlantedBreakpointHidden) {
  auto disassemble = bound<void CVX_DEBUG_CALL(debugSession_interface*, std::uint32_t, std::uint16_t,
                                               char16_t**, std::uint32_t*)>(
      "?debug_GetAssemblerCommand7@@YGXPAVdebugSession_interface@debug@ide@@KGPAPAGPAK@Z");
  sparseImage memory;
  memory.place(0x00401000, {0x8B, 0x45, 0xF8});
  sessionOver over(std::move(memory));
  const std::uint32_t at = 0x00401000;
  // The breakpoint is set through the same provider that the session hands to the disassembler,
  // which is how its presence can be known when the bytes are read.
  over.provider.setBreakpoint(at);
  char16_t* text = nullptr;
  std::uint32_t next = 0;
  disassemble(&over.session, at, 0, &text, &next);
  const std::u16string line(text);
  // The text is searched for parts rather than compared whole, so the layout around the
  // instruction is left open. The narrowed copy serves only the failure message.
  EXPECT_NE(line.find(u"mov"), std::u16string::npos) << std::string(line.begin(), line.end());
  EXPECT_NE(line.find(u"eax, dword ptr [ebp-08]"), std::u16string::npos);
  EXPECT_EQ(next, 0x00401003u);

  // Nothing was placed at 00403003. A text still comes back, and the next address moves on to the
  // 16-byte boundary 00403010, so a caller stepping through memory gets past the unreadable spot.
  disassemble(&over.session, 0x00403003, 2, &text, &next);
  EXPECT_EQ(std::u16string(text), u"00403003 Sorry, this memory can't be read.");
  EXPECT_EQ(next, 0x00403010u);
}

// The function is called directly, not through the resolver. The session has no provider either,
// so the zero cannot have been read from memory.
TEST(debugExports, aFactAddressWithoutObjectIsZero) {
  fakeSession session;
  EXPECT_EQ(exports::dbg_GetFactAddressAZ(&session, nullptr, nullptr), 0u);
}

} // namespace
} // namespace cvx::debug::testing
