// The memory profiler: records every allocation (with the stack of open contexts) and every
// released or reclaimed block of the collected heap in a binary file, plus bookmarks and the
// definitions of the contexts. File format (32-bit little-endian words; header word = type << 16
// | words after):
//   0x00FF0001 6                      file header (format version 6)
//   0x00FE0001 1                      context stack full
//   0x0001nnnn address size {kind value}*   allocation, contexts outermost first
//   0x00020001 address                free
//   0x0003nnnn text                   bookmark (UTF-16, terminated, padded to a word)
//   0x0004nnnn id name fieldnames...  context definition
//   0x0005nnnn id key fields...       context entry
// Each thread has its own context stack (at most 100 pairs), so threads that allocate while
// profiling cannot overrun each other's; records are written whole under a lock.
#pragma once

#include "cvxkern/kernelTypes.h"

namespace cvx::kernel {

inline constexpr std::uint32_t kMaximumProfileContexts = 100;

// The builder object handed to a contexts builder; the operations take the object first.
class IPredefinedContextsBuilder {
public:
  virtual void CVX_STDCALL addFact(std::uint32_t category, const void* functorDescriptor,
                                   const char16_t* factName, const TFullCursor* position,
                                   const char16_t* databaseName, const char16_t* moduleName) = 0;
  virtual void CVX_STDCALL addObjectInstance(const void* allocationInfo, const char16_t* className,
                                             const TFullCursor* position, const char16_t* interfaceName,
                                             const char16_t* moduleName) = 0;
  virtual void CVX_STDCALL addTerm(const void* typeDescriptor, const char16_t* scopeName,
                                   const TFullCursor* position, const char16_t* typeName,
                                   const char16_t* moduleName) = 0;

protected:
  ~IPredefinedContextsBuilder() = default;
};
using ContextsBuilder = void(CVX_STDCALL*)(IPredefinedContextsBuilder* builder);

// A list cell of the language's layout {1, element, tail}; a cell whose first word is not 1 ends
// the list.
struct ProfileListCell {
  std::uint32_t functor;
  const void* element;
  const ProfileListCell* tail;
};
// An element of a context map: {key, list of texts}.
struct ProfileContextEntry {
  std::uint32_t key;
  const ProfileListCell* texts;
};

void CVX_STDCALL memProf_Open(const char16_t* fileName);
void CVX_STDCALL memProf_Close();
bool IsMemoryProfilingON();
bool IsMemoryProfilingDeep();
std::uint32_t CVX_STDCALL memProf_ContextOpen(std::uint32_t kind, std::uint32_t value);
void CVX_STDCALL memProf_ContextClose(std::uint32_t depth);
std::uint32_t memProf_ContextDepth();
void CVX_STDCALL setRecursiveContextCheck(int on);
void CVX_STDCALL memProf_WriteAlloc(const void* block, std::uint32_t size);
void CVX_STDCALL memProf_WriteDeAlloc(const void* block);
void CVX_STDCALL memProf_WriteBookMark(const char16_t* text);
void CVX_STDCALL memProf_WriteContextDefine(std::uint32_t id, const char16_t* name,
                                            const ProfileListCell* fieldNames,
                                            const ProfileListCell* entries);
void CVX_STDCALL memProf_SetContextsBuilder(ContextsBuilder builder);
void CVX_STDCALL memProf_OnModuleLoad(ContextsBuilder builder);

} // namespace cvx::kernel
