// Name clashes between the units of a compilation unit: a new interface definition, class
// declaration or class implementation against the units already there and against the declared
// namespaces, and a class against the interfaces of its name other than its construction
// interface. A clash is error c221 at the new scope with a "See also" at the other one.
#pragma once

#include "cvxc/eTree/eCompilationUnit.h"

#include <optional>
#include <string>

namespace cvx::compiler::conflictChecker {

using basicTypes::cursor;
using eTree::eClassDeclaration;
using eTree::eClassImplementation;
using eTree::eCompilationUnit;
using eTree::eInterfaceDefinition;
using eTree::eScope;
using eTree::namespacePath;

// True when the new scope clashes with nothing; false after reporting c221.
bool checkClassUnitNamesConflict(eClassDeclaration* declaration, eCompilationUnit* unit);
bool checkInterfaceUnitNamesConflict(eInterfaceDefinition* interface, eCompilationUnit* unit);
bool checkImplementUnitNamesConflict(eClassImplementation* implementation, eCompilationUnit* unit);
// Reports every interface homonymous with the class that is not its construction interface.
bool checkClassAndInterfaceConflicts(eClassDeclaration* declaration, eInterfaceDefinition* construction,
                                     eCompilationUnit* unit);

// The position of the first clashing unit or namespace name; none when nothing clashes.
std::optional<cursor> _ifClassUnitNamesConflict(eClassDeclaration* declaration, eCompilationUnit* unit);
std::optional<cursor> _ifInterfaceUnitNamesConflict(eInterfaceDefinition* interface, eCompilationUnit* unit);
std::optional<cursor> _ifImplementUnitNamesConflict(eClassImplementation* implementation,
                                                    eCompilationUnit* unit);
std::optional<cursor> _ifScopeUnitNamespaceConflict(eScope* scope, eCompilationUnit* unit);
// The rest of `list` after `prefix` when `prefix` begins it; none otherwise.
std::optional<namespacePath> _isNamespacePrefix(const namespacePath& prefix, const namespacePath& list);
// Same name symbol and equal namespace paths.
bool isHomonymousScopes(eScope* a, eScope* b);
void reportScopeNameConflict(eScope* scope, const cursor& seeAlso);

inline std::u16string classInfo() {
  return u"Semantics/conflictChecker";
}

} // namespace cvx::compiler::conflictChecker
