// The exported fact-database routines that generated code calls: asserts into chains and by full
// term, retracting by full term and with assignment (nondeterministic over chains: they return
// through a backtrack point that resumes the search), retracting all, clearing a database,
// repairing pending fact iterations, the facts of arity one, and the fact errors.
//
// rFactList {first item, last item}; rFactItem {fact value, next item or 0}; factDbValue
// {database type library, object or 0}.
#pragma once

#include "runtimeTypes.h"

namespace cvx::runtime::api {

struct rFactList {
  std::uint32_t first, last;
};
struct rFactItem {
  std::uint32_t value, next;
};
struct factDbValue {
  const rTypeLibrary* database;
  unsigned char* object;
};
struct rFactFunctorDescriptor;

void CVX_STDCALL AssertANonDetermFactWCTS(std::uint32_t bitmap, std::uint32_t value, rFactList* chain,
                                          std::uint32_t contextKind, std::uint32_t contextValue);
void CVX_STDCALL AssertZNonDetermFactWCTS(std::uint32_t bitmap, std::uint32_t value, rFactList* chain,
                                          std::uint32_t contextKind, std::uint32_t contextValue);
void CVX_STDCALL AssertAFullTermClassWCTS(const rTypeLibrary* database, const void* term);
void CVX_STDCALL AssertZFullTermClassWCTS(const rTypeLibrary* database, const void* term);
void CVX_STDCALL AssertAFullTermObjectWCTS(const rTypeLibrary* database, const void* term,
                                           unsigned char* object);
void CVX_STDCALL AssertZFullTermObjectWCTS(const rTypeLibrary* database, const void* term,
                                           unsigned char* object);
void CVX_STDCALL RetractAllFullTermClassWCTS(const rTypeLibrary* database, const void* term);
void CVX_STDCALL RetractAllFullTermObjectWCTS(const rTypeLibrary* database, const void* term,
                                              unsigned char* object);
void CVX_STDCALL FinishRetractWCTS(rFactItem* item, rFactItem** link);
void CVX_STDCALL RetractFactDataBaseWCTS(const factDbValue* database);
[[noreturn]] void CVX_CDECL Error_DetermFactIsAlreadyAsserted(const rTypeLibrary* database, std::uint32_t n);
[[noreturn]] void CVX_CDECL Error_SingleFactHasNoValue(const rTypeLibrary* database, std::uint32_t n);
void CVX_STDCALL checkNotInitializedSingleFact(const rTypeLibrary* database, std::uint32_t n,
                                               const rTypeLibrary* argumentType, const void* value);
const void* CVX_STDCALL getSemiSingleOrDetermArityOneFactValue(const rTypeLibrary* database, std::uint32_t n,
                                                               const rTypeLibrary* argumentType,
                                                               const void** storage, const void* emptyMarker);
void CVX_STDCALL setFactArity1Value(const rFactFunctorDescriptor* fact, const rTypeLibrary* argumentType,
                                    const void* argument, const void** storage);

// Nondeterministic retracts (stdcall arguments as named; assembly entries, addresses only):
//   RetractFullTermClassWCTS(database, term), RetractFullTermObjectWCTS(database, term, object),
//   RetractClassFactWithAssignmentWCTS(database, result),
//   RetractObjectFactWithAssignmentWCTS(database, object, result).
extern "C" void cvxr_RetractFullTermClassWCTS();
extern "C" void cvxr_RetractFullTermObjectWCTS();
extern "C" void cvxr_RetractClassFactWithAssignmentWCTS();
extern "C" void cvxr_RetractObjectFactWithAssignmentWCTS();

} // namespace cvx::runtime::api
