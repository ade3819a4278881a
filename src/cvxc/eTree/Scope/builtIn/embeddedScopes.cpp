// The assembly of the embedded scopes `_global` and `_builtIn` (declarations and
// implementations), the builder's run state with its stamps, and the tests that tell embedded
// scopes and built-in members apart.
#include "cvxc/Support/compilerOptions/compilerOptions.h"
#include "cvxc/eTree/DeclInfo/eMemberInfo.h"
#include "cvxc/eTree/Scope/builtIn/builtInGroups.h"
#include "cvxc/eTree/Scope/builtIn/builtInStamps.h"
#include "cvxc/eTree/Scope/declaredNames.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/eTreeMake.h"
#include "platform/localTimeText.h"

#include <string_view>

namespace cvx::compiler::eTree::builtIn {
namespace {

using namespace construction;

// The compiler's version number (7.1) as the program sees it in `compiler_version`.
constexpr std::int32_t compilerVersionNumber = 710;

// Reads the clock anew on each call, so a stamp that holds this function gives the time of the
// call and not the time it was stored.
std::tm systemLocalTime() {
  return platform::localCalendarTime(std::time(nullptr));
}

// The scope expression of an embedded scope: the root namespace, the key and the display name.
const eScopeExpr* scopeExpr(std::u16string_view key, std::u16string_view display, const cursor& at) {
  // The namespace is the single component "\", placed at the predefined cursor, while the scope
  // expression itself carries the caller's cursor.
  const eNamespaceName* root = mk_eNamespaceName(basicTypes::_createPredefinedCursor(), plainName(u"\\"));
  return mk_eScopeExpr(eScopeInfo::_new(at), mkList<eNamespaceName>({root}), keyName(key, display), {});
}

// Hands back the same pointer with its concrete scope type, so a scope can be created, marked and
// returned in one expression.
template <class Scope> Scope* markedEmbedded(Scope* scope) {
  scope->support().markEmbedded();
  return scope;
}

// Records that the predicate is resolved externally, with no resolution properties and at the
// implementation's own cursor; no clause is added for it.
void addExternalPredicateResolution(eClassImplementationScope* implementation, std::u16string_view key,
                                    std::u16string_view display) {
  const ePredicateResolution* resolution =
      mk_ePredicateResolution(eBaseInfo::_new(implementation->_getCursor()), keyName(key, display),
                              mkPredicateResolutionProperties::nopredicateresolutionproperties());
  implementation->addResolution(mkResolution::externalpredicateresolution(resolution));
}

struct resolutionRow {
  std::u16string_view key, display;
};
// Each key is the display name in lower case, for example "trytoterm" for "tryToTerm". The rows
// are added to the implementation in this order.
constexpr resolutionRow externalResolutions[] = {
    {u"fail", u"fail"},
    {u"succeed", u"succeed"},
    {u"errorexit", u"errorexit"},
    {u"unify$", u"unify$"},
    {u"must_unify$", u"must_unify$"},
    {u"compare", u"compare"},
    {u"tostring", u"toString"},
    {u"tobinary", u"toBinary"},
    {u"toterm", u"toTerm"},
    {u"trytoterm", u"tryToTerm"},
    {u"toany", u"toAny"},
    {u"_create_monitor", u"_create_monitor"},
    {u"_create_entry_guard", u"_create_entry_guard"},
    {u"_enter_monitor", u"_enter_monitor"},
    {u"_enter_guarded_monitor", u"_enter_guarded_monitor"},
    {u"_leave_monitor", u"_leave_monitor"},
    {u"_close_monitor_or_guard", u"_close_monitor_or_guard"},
    {u"_set_signaled", u"_set_signaled"},
    {u"fromellipsis", u"fromEllipsis"},
    {u"toellipsis", u"toEllipsis"},
};

} // namespace

// The clock goes in as a function and is not called here; date, time and version are fixed values.
builtInStamps defaultStamps() {
  return {systemLocalTime, compilerBuildDate(), compilerBuildTime(), compilerVersionNumber};
}

// The one mutable set of stamps, made with the defaults on first use; the setters below change it
// in place.
builtInStamps& stamps() {
  static builtInStamps s = defaultStamps();
  return s;
}

// Also undoes earlier calls of setLocalClock and setCompilerStamps, so a caller that wants its own
// stamps must set them after this. The change is announced once the state is replaced, which lets
// holders of old declarations notice by the generation.
void embeddedScopesBuilder::_class_facts_initializer() {
  state() = builderState{};
  construction::factsChanged();
  stamps() = defaultStamps();
}

// An empty function is replaced by the system clock, because calling an empty std::function
// throws.
void embeddedScopesBuilder::setLocalClock(localClock clock) {
  stamps().clock = clock ? std::move(clock) : localClock(systemLocalTime);
}

// Replaces all three values together and leaves the clock as it is.
void embeddedScopesBuilder::setCompilerStamps(std::u16string date, std::u16string time,
                                              std::int32_t version) {
  stamps().buildDate = std::move(date);
  stamps().buildTime = std::move(time);
  stamps().version = version;
}

const cursor& embeddedScopesBuilder::thecursor() {
  return basicTypes::_createPredefinedCursor();
}

// Refers to the live state: the pointers are null after a reset and change with the next build, so
// a copy kept by a caller is valid only for its generation.
const builtInDeclarations& embeddedScopesBuilder::declarations() {
  return state().facts;
}

std::uint64_t embeddedScopesBuilder::declarationsGeneration() {
  return construction::factsGeneration();
}

const operatorDeclarations<const eMemberDeclaration*>& embeddedScopesBuilder::operatorRecords() {
  return state().operators;
}

eClassDeclarationScope* embeddedScopesBuilder::_mk_GlobalClassDeclaration(const cursor& at) {
  return markedEmbedded(
      eClassDeclarationScope::_new(scopeExpr(u"_global", u"_global", at), mkScopeExprOpt::noscope(), at));
}

eClassImplementationScope* embeddedScopesBuilder::_mk_GlobalClassImplementation(const cursor& at,
                                                                                eClauseFamily clauses) {
  eClassImplementationScope* implementation =
      markedEmbedded(eClassImplementationScope::_new(scopeExpr(u"_global", u"_global", at), at));
  implementation->addClauseFamily(clauses);
  return implementation;
}

// The whole build runs inside makingBuiltInScope, so names declared meanwhile are not noted as
// declared outside the built-in scope. If they were, declaredOutsideBuiltIn would answer true for
// built-in names and their look-ups would lose the short way.
eClassDeclarationScope* embeddedScopesBuilder::_mk_BuiltinClassDeclaration(const cursor& at) {
  return declaredNames::makingBuiltInScope([&] {
    eClassDeclarationScope* scope = markedEmbedded(
        eClassDeclarationScope::_new(scopeExpr(u"_builtin", u"_builtIn", at), mkScopeExprOpt::noscope(), at));
    // Facts and operator records are reset before the groups run, so nothing of an earlier build
    // mixes with this one. Until the build is done, a declaration not yet made reads as null.
    state().facts = builtInDeclarations{};
    construction::factsChanged();
    state().operators.beginBuild();
    groups::addBuiltInConstants(scope);
    groups::addBuiltInTypes(scope);
    groups::addBuiltInPredicates(scope);
    return scope;
  });
}

eClassImplementationScope* embeddedScopesBuilder::_mk_BuiltinClassImplementation(const cursor& at) {
  eClassImplementationScope* implementation =
      markedEmbedded(eClassImplementationScope::_new(scopeExpr(u"_builtin", u"_builtIn", at), at));
  for (const resolutionRow& row : externalResolutions)
    addExternalPredicateResolution(implementation, row.key, row.display);
  return implementation;
}

// Compares interned symbols, not text, and with the lower-case keys: the name to match is
// "_builtin", not the display form "_builtIn".
bool embeddedScopesBuilder::isNameOfEmbeddedScope(eSymbol name) {
  static const eSymbol builtin = runtime::InsertSymbol(u"_builtin");
  static const eSymbol global = runtime::InsertSymbol(u"_global");
  return name == builtin || name == global;
}

// A null scope gives false; the name alone is not enough, the scope must also be a class.
bool embeddedScopesBuilder::isBuiltInClassDeclaration(eScope* scope) {
  static const eSymbol builtin = runtime::InsertSymbol(u"_builtin");
  return scope && scope->name() == builtin && scope->isClass();
}

bool embeddedScopesBuilder::isGlobalClassDeclaration(eScope* scope) {
  static const eSymbol global = runtime::InsertSymbol(u"_global");
  return scope && scope->name() == global && scope->isClass();
}

// Goes by name only, without the class test of the two functions above.
bool embeddedScopesBuilder::isEmbeddedScope(eScope* scope) {
  return scope && isNameOfEmbeddedScope(scope->name());
}

bool embeddedScopesBuilder::isBasicBuiltin(const eMemberInfo& member) {
  const eTypeExpression* type = member._getType();
  // The type is examined only when the owner is the built-in scope, as && stops at the first
  // false.
  return isBuiltInClassDeclaration(member.getOwnScope()) && !is<eTypeExpression::compoundtype>(type);
}

std::optional<const eMemberDeclaration*>
embeddedScopesBuilder::_tryGetValidArithmeticOperator(eSymbol name, std::uint32_t arity,
                                                      const eTypeExpression* type) {
  // Only a plain type name can select an overload; a null type or, say, a compound type gives
  // nullopt without a search.
  if (!type || !is<eTypeExpression::typename_>(type)) return std::nullopt;
  const eSymbol typeName = as<eTypeExpression::typename_>(type).name->name.symbol;
  return state().operators.tryGet(std::u16string_view(name), arity, std::u16string_view(typeName));
}

} // namespace cvx::compiler::eTree::builtIn
