// The library's exported functions (stdcall), as the development environment calls them. Texts
// and lists they return are new blocks of the collected heap.
#pragma once

#include "cvxdebug/environmentInterfaces.h"

#include <cstdint>

struct TCvxListItem;
struct TObjectFact {
  std::uint32_t object;
  ide::debug::debFactInfo_interface* fact;
};

namespace CVX::RunTime {
struct rTypeLibrary;
}
namespace _builtIn_class {
enum boolean : std::uint32_t { false_ = 0, true_ = 1 };
}
namespace Roz7iruzezu {
class TLproxy {
public:
  static int CVX_DEBUG_CALL IsInterface(TLproxy* proxy);
};
} // namespace Roz7iruzezu

namespace cvx::debug::exports {

using session = ide::debug::debugSession_interface*;
using browse = ide::debug::browseInfo_interface*;
using thread = ide::debug::threadContext_interface*;
using factInformation = ide::debug::debFactInfo_interface*;
using variableInfo = const ide::debug::debClauseInfo_interface::_variableInfo_struct*;
using valueRecord = ide::debug::debClauseInfo_interface::_variableValue_struct*;
using accessWay = const ide::debug::fileInfoStream_interface::_varAccessWay_struct*;

// Module information and the memory provider.
void CVX_DEBUG_CALL dbg_CreateMemoryProvider(session s);
void CVX_DEBUG_CALL dbg_LoadExecutableInfo(session s, const char16_t* fileName, void* unused,
                                           std::uint32_t imageBase, std::uint32_t codeStart,
                                           std::uint32_t codeSize, browse b);
// The type map.
void CVX_DEBUG_CALL dbg_InitializeTypeMap(session s);
void CVX_DEBUG_CALL dbg_TerminateTypeMap();
void* CVX_DEBUG_CALL dbg_LoadModuleTypesEx(session s, std::uint32_t dictionary);
void CVX_DEBUG_CALL SetCurrentScopeNameMap(void* map);
// Objects.
char16_t* CVX_DEBUG_CALL dbg_GetClassNameByObject(session s, std::uint32_t object);
char16_t* CVX_DEBUG_CALL dbg_GetObjectNameByObject(session s, std::uint32_t object);
void CVX_DEBUG_CALL dbg_GetClassNameByObjectEx(session s, std::uint32_t object, char16_t** name,
                                               char16_t** nameWithParameters);
void CVX_DEBUG_CALL dbg_GetObjectNameByObjectEx(session s, std::uint32_t object, char16_t** name,
                                                char16_t** nameWithParameters);
TCvxListItem* CVX_DEBUG_CALL dbg_ObjectGetSubObjects(session s, std::uint32_t object);
// Facts.
TCvxListItem* CVX_DEBUG_CALL dbg_GetFactAddrValuesEx(session s, factInformation fact, void* context);
TCvxListItem* CVX_DEBUG_CALL dbg_ObjectGetFactValuesAddrEx(session s, TObjectFact* fact, void* context);
std::uint32_t CVX_DEBUG_CALL dbg_GetFactAddressAZ(session s, factInformation fact, void* context);
std::uint32_t CVX_DEBUG_CALL dbg_GetFactAddressAZ2(session s, factInformation fact, std::uint32_t object,
                                                   void* context);
std::uint32_t CVX_DEBUG_CALL dbg_GetFactDataAddress(session s, factInformation fact, std::uint32_t object);
// Variables and sub-terms.
valueRecord CVX_DEBUG_CALL dbg_GetVariableValue(session s, browse b, variableInfo variable,
                                                std::uint32_t frameBase);
valueRecord CVX_DEBUG_CALL dbg_GetVarValue(session s, thread t, browse b, variableInfo variable,
                                           std::uint32_t frameBase);
valueRecord CVX_DEBUG_CALL dbg_GetFactArgumentValue(session s, browse b, variableInfo variable,
                                                    std::uint32_t factAddress, std::uint32_t object);
std::uint32_t CVX_DEBUG_CALL dbg_GetNumOfSubTerms(session s, valueRecord value);
TCvxListItem* CVX_DEBUG_CALL dbg_GetSubTerms(session s, browse b, valueRecord value);
// Disassembly.
void CVX_DEBUG_CALL debug_GetAssemblerCommand7(session s, std::uint32_t address, std::uint16_t flags,
                                               char16_t** text, std::uint32_t* next);
// Type names and generic class parameters.
char16_t* CVX_DEBUG_CALL dbg_GetTypeName(Roz7iruzezu::TLproxy* proxy);
char16_t* CVX_DEBUG_CALL dbg_GetTypeName_byTypeLibraryAccess(session s, thread t, accessWay way,
                                                             std::uint32_t word);
_builtIn_class::boolean CVX_DEBUG_CALL dbg_IsValueInRegisterByProxy(Roz7iruzezu::TLproxy* proxy);
CVX::RunTime::rTypeLibrary* CVX_DEBUG_CALL dbg_GetGenericClassParameterTypeLibrary(session s,
                                                                                   const char16_t* name,
                                                                                   std::uint32_t object);
char16_t* CVX_DEBUG_CALL dbg_GetGenericClassParameterTypeImage(session s, const char16_t* name,
                                                               std::uint32_t object);

} // namespace cvx::debug::exports
