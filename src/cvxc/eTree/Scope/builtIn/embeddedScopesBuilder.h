// The language's predefined vocabulary, built as ordinary scopes of the semantic tree: `_global`
// (what a program declares outside every class) and `_builtIn` (every built-in constant, type,
// functor, operator and predicate), the predefined interface `object`, inline domains made on
// demand, and the state that keeps the newest build's declarations for the rest of the compiler.
// Nothing is read from a file: tables of data are walked by one builder, in a fixed order.
#pragma once

#include "cvxc/eTree/Scope/builtIn/builtInOperators.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTree.h"

#include <ctime>
#include <functional>
#include <optional>
#include <string>

namespace cvx::compiler::eTree::builtIn {

// The local date and time a build of `_builtIn` reads for its compilation constants.
using localClock = std::function<std::tm()>;

// The declarations of the newest build that later phases reach directly.
struct builtInDeclarations {
  const eMemberDeclaration *unifyDeclaration = nullptr, *mustUnifyDeclaration = nullptr;
  const eTypeExpression *unifyType = nullptr, *mustUnifyType = nullptr;
  const eMemberDeclaration *booleanDeclaration = nullptr, *stringDeclaration = nullptr,
                           *symbolDeclaration = nullptr, *symbolStringDeclaration = nullptr,
                           *string8Declaration = nullptr, *characterDeclaration = nullptr,
                           *unsignedDeclaration = nullptr, *integerDeclaration = nullptr,
                           *unsignedNativeDeclaration = nullptr, *integerNativeDeclaration = nullptr,
                           *unsigned64Declaration = nullptr, *integer64Declaration = nullptr,
                           *byteDeclaration = nullptr, *realDeclaration = nullptr,
                           *real32Declaration = nullptr, *binaryDeclaration = nullptr,
                           *binaryNonAtomicDeclaration = nullptr, *pointerDeclaration = nullptr,
                           *handleDeclaration = nullptr, *listDeclaration = nullptr,
                           *factDbDeclaration = nullptr, *ellipsisDeclaration = nullptr,
                           *integerUnsignedLiteralDeclaration = nullptr,
                           *integerUnsigned64LiteralDeclaration = nullptr,
                           *compareResultDeclaration = nullptr, *comparePredicateDeclaration = nullptr,
                           *toAnyPredicateDeclaration = nullptr, *createMonitorPredicateDeclaration = nullptr,
                           *createEntryGuardPredicateDeclaration = nullptr,
                           *enterMonitorPredicateDeclaration = nullptr,
                           *enterGuardedMonitorPredicateDeclaration = nullptr,
                           *leaveMonitorPredicateDeclaration = nullptr,
                           *closeMonitorOrGuardPredicateDeclaration = nullptr,
                           *setSignaledPredicateDeclaration = nullptr, *inline_1_Declaration = nullptr;
};

class embeddedScopesBuilder {
public:
  // --- Run state --------------------------------------------------------------------------------
  // The start of a run: every declaration forgotten, no object interface, no operator records,
  // the system clock and the compiler's own build stamps.
  static void _class_facts_initializer();
  // Replaces the clock (null: the system's local time).
  static void setLocalClock(localClock clock);
  // Replaces the compiler's own build date ("yyyy-MM-dd"), time ("HH:mm:ss") and version.
  static void setCompilerStamps(std::u16string date, std::u16string time, std::int32_t version);

  // --- The embedded scopes -----------------------------------------------------------------------
  static eClassDeclarationScope* _mk_GlobalClassDeclaration(const cursor& at);
  static eClassImplementationScope* _mk_GlobalClassImplementation(const cursor& at, eClauseFamily clauses);
  // A new, complete `_builtIn`; the declaration getters then answer its declarations.
  static eClassDeclarationScope* _mk_BuiltinClassDeclaration(const cursor& at);
  static eClassImplementationScope* _mk_BuiltinClassImplementation(const cursor& at);

  static bool isBuiltInClassDeclaration(eScope* scope);
  static bool isGlobalClassDeclaration(eScope* scope);
  static bool isEmbeddedScope(eScope* scope);
  static bool isNameOfEmbeddedScope(eSymbol name);
  // A member of `_builtIn` whose type is not a compound type: base types, constants, predicates.
  static bool isBasicBuiltin(const eMemberInfo& member);
  // The homogeneous overload of the operator for the operand type (a plain type name only).
  static std::optional<const eMemberDeclaration*>
  _tryGetValidArithmeticOperator(eSymbol name, std::uint32_t arity, const eTypeExpression* type);
  static const operatorDeclarations<const eMemberDeclaration*>& operatorRecords();

  static const builtInDeclarations& declarations();
  // Changes at every change of the declarations above.
  static std::uint64_t declarationsGeneration();
  static const cursor& thecursor();

  // --- Object interface, empty type library, reserved terms, inline domains ----------------------
  // A new object interface for a new compilation unit; _getObjectInterface answers the last made.
  static eInterfaceDefinitionScope* _mk_ObjectInterfaceDefinition(const cursor& at);
  // Before the object interface exists: the run-time error of a single fact without a value.
  static eInterfaceDefinitionScope* _getObjectInterface();
  static const eMemberDeclaration* _getObjectInterfaceDomain();
  static eSymbol _getPredefinedObjectInterfaceName();
  static bool isPredefinedObjectInterface(eScope* scope);
  static bool isEmbeddedScopeOrPredefinedObjectInterface(eScope* scope);
  static bool isBuiltinDomainName(eSymbol name);
  static const eMemberDeclaration* _getBuiltinDomain_emptyTypeLib();
  static const eTerm* _getBuiltinValue_emptyTypeLib(const cursor& at);
  static const eMemberDeclaration* _findOrCreate_inlineDomain(eScope* scope,
                                                              std::optional<std::uint32_t> size);
  static eSymbol _mk_InlineDomainOrFunctorName(std::uint32_t size);
  // The named term of "unify$" or "must_unify$" that a unification is compiled to a call of.
  static const eTerm* _mk_unifyPredicate(const eUnifyTermInfo& unification);
};

} // namespace cvx::compiler::eTree::builtIn
