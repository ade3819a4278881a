// The sorted table of the library's exports (see exportTable.h).
#include "cvxdebug/exportTable.h"

#include "cvxdebug/debugExports.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace cvx::debug {
namespace {

// Answers lookups of an exported function's address by its decorated name. The first call to table
// builds a vector pairing each name with the address of its function, sorts it by name and keeps
// it for the rest of the program. debugExports gives out that storage directly, and
// findDebugExport searches it by halving, which works only because the sort and the search compare
// bytes the same way. The compiler does not tie a name to its function, so a changed signature
// needs its string changed by hand as well.
template <typename F> const void* address(F f) {
  // The cast drops the function's type, so whoever calls through the address must cast it back to
  // the exact signature and calling convention. It takes ordinary function pointers, which is why
  // a class member listed in the table has to be static.
  return reinterpret_cast<const void*>(f);
}

// Spellings of the environment's types (names after their first use are back-references).
#define SESSION "PAVdebugSession_interface@debug@ide@@"
// Back-reference digits depend on what precedes them. In dbg_LoadExecutableInfo the function's
// name is 0 and the session type adds 1, 2 and 3, so debug and ide are "23". After VALUE as the
// return type, or inside Roz7iruzezu, or after LIST, they move to 3 and 4, hence "34". Adding or
// reordering a parameter can therefore change digits later in the string.
#define VALUE "PAU_variableValue_struct@debClauseInfo_interface@debug@ide@@"
#define LIST "PAUTCvxListItem@@"

const std::vector<DebugExport>& table() {
  using namespace exports;
  // A local static is initialised once, on the first call, even when several threads arrive
  // together. The vector is const afterwards, so pointers into it stay valid until the program's
  // static objects are destroyed.
  static const std::vector<DebugExport> all = [] {
    std::vector<DebugExport> entries{
        {"?dbg_CreateMemoryProvider@@YGX" SESSION "@Z", address(&dbg_CreateMemoryProvider)},
        {"?dbg_LoadExecutableInfo@@YGX" SESSION "PBGPAXKKKPAVbrowseInfo_interface@23@@Z",
         address(&dbg_LoadExecutableInfo)},
        {"?dbg_InitializeTypeMap@@YGX" SESSION "@Z", address(&dbg_InitializeTypeMap)},
        {"?dbg_TerminateTypeMap@@YGXXZ", address(&dbg_TerminateTypeMap)},
        {"?dbg_LoadModuleTypesEx@@YGPAX" SESSION "K@Z", address(&dbg_LoadModuleTypesEx)},
        {"?SetCurrentScopeNameMap@Roz7iruzezu@@YGXPAX@Z", address(&SetCurrentScopeNameMap)},
        {"?dbg_GetClassNameByObject@@YGPAG" SESSION "K@Z", address(&dbg_GetClassNameByObject)},
        {"?dbg_GetObjectNameByObject@@YGPAG" SESSION "K@Z", address(&dbg_GetObjectNameByObject)},
        {"?dbg_GetClassNameByObjectEx@@YGX" SESSION "KPAPAG1@Z", address(&dbg_GetClassNameByObjectEx)},
        {"?dbg_GetObjectNameByObjectEx@@YGX" SESSION "KPAPAG1@Z", address(&dbg_GetObjectNameByObjectEx)},
        {"?dbg_ObjectGetSubObjects@@YG" LIST "PAVdebugSession_interface@debug@ide@@K@Z",
         address(&dbg_ObjectGetSubObjects)},
        {"?dbg_GetFactAddrValuesEx@@YG" LIST "PAVdebugSession_interface@debug@ide@@"
         "PAVdebFactInfo_interface@34@PAX@Z",
         address(&dbg_GetFactAddrValuesEx)},
        {"?dbg_ObjectGetFactValuesAddrEx@@YG" LIST
         "PAVdebugSession_interface@debug@ide@@PAUTObjectFact@@PAX@Z",
         address(&dbg_ObjectGetFactValuesAddrEx)},
        {"?dbg_GetFactAddressAZ@@YGK" SESSION "PAVdebFactInfo_interface@23@PAX@Z",
         address(&dbg_GetFactAddressAZ)},
        {"?dbg_GetFactAddressAZ2@@YGK" SESSION "PAVdebFactInfo_interface@23@KPAX@Z",
         address(&dbg_GetFactAddressAZ2)},
        {"?dbg_GetFactDataAddress@Roz7iruzezu@@YGK" SESSION "PAVdebFactInfo_interface@34@K@Z",
         address(&dbg_GetFactDataAddress)},
        {"?dbg_GetVariableValue@@YG" VALUE "PAVdebugSession_interface@34@PAVbrowseInfo_interface@34@"
         "PBU_variableInfo_struct@234@K@Z",
         address(&dbg_GetVariableValue)},
        {"?dbg_GetVarValue@@YG" VALUE "PAVdebugSession_interface@34@PAVthreadContext_interface@34@"
         "PAVbrowseInfo_interface@34@PBU_variableInfo_struct@234@K@Z",
         address(&dbg_GetVarValue)},
        {"?dbg_GetFactArgumentValue@@YG" VALUE "PAVdebugSession_interface@34@PAVbrowseInfo_interface@34@"
         "PBU_variableInfo_struct@234@KK@Z",
         address(&dbg_GetFactArgumentValue)},
        {"?dbg_GetNumOfSubTerms@@YGK" SESSION "PAU_variableValue_struct@debClauseInfo_interface@23@@Z",
         address(&dbg_GetNumOfSubTerms)},
        {"?dbg_GetSubTerms@@YG" LIST "PAVdebugSession_interface@debug@ide@@PAVbrowseInfo_interface@34@"
         "PAU_variableValue_struct@debClauseInfo_interface@34@@Z",
         address(&dbg_GetSubTerms)},
        {"?debug_GetAssemblerCommand7@@YGX" SESSION "KGPAPAGPAK@Z", address(&debug_GetAssemblerCommand7)},
        {"?IsInterface@TLproxy@Roz7iruzezu@@SGHPAV12@@Z", address(&Roz7iruzezu::TLproxy::IsInterface)},
        {"?dbg_GetTypeName@Roz7iruzezu@@YGPAGPAVTLproxy@1@@Z", address(&dbg_GetTypeName)},
        {"?dbg_GetTypeName_byTypeLibraryAccess@Roz7iruzezu@@YGPAG" SESSION
         "PAVthreadContext_interface@34@PBU_varAccessWay_struct@fileInfoStream_interface@34@K@Z",
         address(&dbg_GetTypeName_byTypeLibraryAccess)},
        {"?dbg_IsValueInRegisterByProxy@Roz7iruzezu@@YG?AW4boolean@_builtIn_class@@PAVTLproxy@1@@Z",
         address(&dbg_IsValueInRegisterByProxy)},
        {"?dbg_GetGenericClassParameterTypeLibrary@Roz7iruzezu@@YGPAUrTypeLibrary@RunTime@CVX@@" SESSION
         "PBGK@Z",
         address(&dbg_GetGenericClassParameterTypeLibrary)},
        {"?dbg_GetGenericClassParameterTypeImage@Roz7iruzezu@@YGPAG" SESSION "PBGK@Z",
         address(&dbg_GetGenericClassParameterTypeImage)},
    };
    // The entries above can be written in any order because they are sorted here. strcmp compares
    // as unsigned bytes, the same order that string_view uses in findDebugExport.
    std::sort(entries.begin(), entries.end(), [](const DebugExport& a, const DebugExport& b) {
      return std::strcmp(a.decoratedName, b.decoratedName) < 0;
    });
    return entries;
  }();
  return all;
}

} // namespace

// The caller must pass a valid count pointer, since it is written unconditionally. The returned
// array belongs to the table and must not be freed.
const DebugExport* debugExports(std::uint32_t* count) {
  *count = static_cast<std::uint32_t>(table().size());
  return table().data();
}

const void* findDebugExport(std::string_view decoratedName) {
  const auto& entries = table();
  // Finds the first entry whose name is not less than the one sought, which need not be the same
  // name.
  auto it = std::lower_bound(
      entries.begin(), entries.end(), decoratedName,
      [](const DebugExport& e, std::string_view name) { return std::string_view(e.decoratedName) < name; });
  // Both tests are needed: the search may end past the last entry or on a neighbour. Looking for
  // "?dbg_GetTypeName" stops at the entry that continues with "@Roz7iruzezu", and the comparison
  // turns that into null.
  if (it != entries.end() && it->decoratedName == decoratedName) return it->address;
  return nullptr;
}

} // namespace cvx::debug
