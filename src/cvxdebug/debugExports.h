// The library's exported functions (stdcall), as the development environment calls them. Texts
// and lists they return are new blocks of the collected heap.
#pragma once

#include "cvxdebug/environmentInterfaces.h"

#include <cstdint>

// A cell of a result list, in the language's list layout: {1, element, next} for an element,
// {2} for the end.
struct TCvxListItem {
  std::uint32_t functor;
  std::uint32_t element; // a word, or the address of an element record
  TCvxListItem* next;
};
struct TObjectFact {
  std::uint32_t object;
  ide::debug::debFactInfo_interface* fact;
};

namespace CVX::RunTime {
struct rTypeLibrary;
}
namespace CVX::Debugger {
// Where one class part of an object begins, with a list this library leaves empty.
struct RObjectRec {
  std::uint32_t address;
  TCvxListItem* parts;
};
} // namespace CVX::Debugger
namespace _builtIn_class {
// The language's boolean.
enum boolean : std::uint32_t { false_ = 1, true_ = 2 };
} // namespace _builtIn_class
namespace Roz7iruzezu {
// A value's type as the environment holds it between calls (36 bytes on the collected heap).
class TLproxy {
public:
  static int CVX_DEBUG_CALL IsInterface(TLproxy* proxy);

  std::uint32_t debuggeeReference;              // converted on first use
  ide::debug::debugSession_interface* session;  // the session it was made in
  ide::debug::memoryProvider_interface* memory; // the session's provider then
  std::uint32_t localReference;                 // 0 until resolved
  char16_t* scope;                              // set: resolved by names
  char16_t* domain;
  char16_t* displayScope; // shown by the type text when set
  char16_t* displayDomain;
  std::uint8_t inlineBlock;   // the value's block lies at the given address itself
  std::uint8_t inRegister;    // the given word is the value itself
  std::uint16_t typeMapStamp; // the type map the local reference belongs to
};
static_assert(sizeof(TLproxy) == 36);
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
