// Fields that few information objects ever set, kept apart from them: such a field costs its
// holder one bit saying whether it is set, and its value lies in a table of the run context under
// the holder's creation number (unique in a run). The entries of the file region's objects go
// with the file region at the end of a source file.
#pragma once

#include "cvxc/eTree/eInfoObject.h"

#include <cstdint>

namespace cvx::compiler::eTree {

enum class sideField : std::uint8_t {
  variableTypeLibTerm = 1,    // eVariableInfo: the type-library term of a polymorphic clause
  applicationFixedReturnType, // eApplicationInfo: the return type a reserved term fixes
  namedTermVariableTypes,     // eNamedTermInfo: the chosen candidate's type variables (a list head)
  typeNameSubstitution,       // eTypeNameInfo: a substitution other than the empty one
  clauseSubstitution,         // eClauseInfo: a substitution other than the empty one
  clauseEntryGuard,           // eClauseInfo: the entry guard (its record, in the holder's region)
  metaVariableTests,          // eTypeMetaVariableInfo: the deferred tests (a list, in the holder's region)
  domainNumeric,              // eDomainInfo: the numeric properties (a record, in the holder's region)
  predicateFromComponentName, // ePredicateInfo: the name an export gives it (a text view, in the holder's
                              // region)
  wideCursor,                 // eBaseInfo: the file number and end of a cursor beyond the packing (a
                              // record, in the holder's region)
  arrowPredicateDomain,       // eArrowTypeInfo: the predicate domain the arrow type stands for
};

// The value stored for the holder, nullptr when none (holders ask only when their bit is set).
const void* sideFieldValue(const eInfoObject& holder, sideField field);
// Stores the value for the holder; nullptr removes it.
void setSideFieldValue(const eInfoObject& holder, sideField field, const void* value);

} // namespace cvx::compiler::eTree
