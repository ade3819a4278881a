/*
 * Walks a compilation unit and writes one nested record for each scope that is new or changed.
 * flush opens the stream and puts it in the shared walk state, where this code and the member and
 * clause walkers find it; flushCompilationUnit then visits class declarations, interfaces and
 * implementations in that order. Each scope is bracketed by startScope and endScope, and
 * everything written between them belongs to it. The registered syntax trees go to the same stream
 * afterwards, and the state's stream pointer is dropped before the stream closes.
 */
#include "cvxc/browse/browseETree.h"

#include "cvxc/browse/browseCommon.h"
#include "cvxc/browse/browseETreeClauses.h"
#include "cvxc/browse/browseETreeMembers.h"
#include "cvxc/browse/browseETreeState.h"
#include "cvxc/browse/browseScopeCodes.h"
#include "cvxc/browse/browseYTree.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/Scope/eScopeInfo.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTree.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace cvx::compiler::browse::browseETree {

namespace {

using namespace eTree;
using builtIn::embeddedScopesBuilder;
using recordStreaming::readSkipResponse;

// The global class declaration and the interface "object" are never written; other embedded
// scopes take the goal's range, and are not written without a goal.
std::optional<basicTypes::cursor> scopeCursorIfNeeded(eScope* scope) {
  if (embeddedScopesBuilder::isGlobalClassDeclaration(scope) ||
      embeddedScopesBuilder::isPredefinedObjectInterface(scope))
    return std::nullopt;
  // Embedded scopes have no place in the source, so the goal's cursor stands in for theirs; this
  // needs state().unit, which flushCompilationUnit sets before the first scope.
  if (embeddedScopesBuilder::isEmbeddedScope(scope)) {
    eMemberInfo* goal = state().unit->_tryGetGoalInfo();
    if (!goal) return std::nullopt;
    return goal->_getCursor();
  }
  basicTypes::cursor position = scope->_getCursor();
  // Only the end is replaced, so the range runs from the scope's own cursor to the end of its
  // text; a scope without support keeps its cursor as it is.
  if (eScopeSupport* support = scope->_scopeSupport()) position.end = support->endScopeCursor().end;
  return position;
}

// Opens a scope record and answers its id, which the caller must pass to endScope. No id means
// that the scope is not to be written, that its start failed (already reported), or that the
// stream answered skip; in each case the caller must write no body and no end.
std::optional<std::uint32_t> startScope(eScope* scope, std::uint8_t kind) {
  std::optional<basicTypes::cursor> position = scopeCursorIfNeeded(scope);
  if (!position) return std::nullopt;
  browseStream& stream = *state().stream;
  // Named for each scope, since an embedded scope takes the goal's file and scopes of one unit can
  // lie in different files.
  stream.file_Start(sourceFileName(*position));
  std::vector<std::u16string> parameters;
  for (const eTypeVariable* parameter : scope->parameterList())
    parameters.push_back(eTools::_typeVariable2Message(parameter));
  browseInfoSerialize::startAnswer start =
      stream._scopeStart(scope->_message(), parameters, kind, _getCursorRange(*position));
  if (!checkResult_ReportAndFailOnError(stream, start.trace)) return std::nullopt;
  if (start.response == readSkipResponse::skip) return std::nullopt;
  return start.recordId;
}

// The resolved scope's text, or the expression as written when it was not resolved.
std::u16string scopeExprText(const eScopeExpr* expression) {
  if (expression->info)
    if (eScope* scope = expression->info->_tryGetScope()) return scope->_message();
  return eTools::_scopeExpr2Message(expression);
}

void extraInfo(const eScopeExpr* expression, std::uint8_t kind) {
  state().stream->_plain(browseInfoSerialize::scopeExtraInfo{kind, scopeExprText(expression)});
}

// The scope's members, then the supported interfaces and the opened scopes. A member that fails
// (a record that cannot start has been reported already) ends the members, not the scope.
void flushScopeBody(eScope* scope) {
  // A scope without support has no members, supported interfaces or opened scopes to write; the
  // caller still writes its dependencies and its end.
  eScopeSupport* support = scope->_scopeSupport();
  if (!support) return;
  try {
    flush_ScopeMemberDeclarations(scope);
  } catch (...) {
  }
  support->_getSupportedInterface_nd([](const eScopeExpr* expression) {
    extraInfo(expression, extraKind::supportedInterface);
    return true;
  });
  support->_getOpenedScope_nd([](const eScopeExpr* expression) {
    extraInfo(expression, extraKind::openedScope);
    return true;
  });
}

// The order of the tests gives the kind: whatever is neither an interface nor a class declaration
// counts as an implementation.
std::uint8_t dependencyKind(eScope* scope) {
  if (scope->isInterface()) return scopeKind::interfaceDefinition;
  if (scope->isClass()) return scopeKind::classDeclaration;
  return scopeKind::classImplementation;
}

// One record per used scope but the embedded ones and "object", ordered by their texts so that
// the file does not depend on where the scopes lie in memory.
void flushUsedScopes(eScope* scope) {
  std::vector<browseInfoSerialize::scopeDependency> used;
  scope->getDependencyFromScope_nd([&used](eScope* dependency, const basicTypes::cursor&) {
    if (!embeddedScopesBuilder::isEmbeddedScopeOrPredefinedObjectInterface(dependency))
      used.push_back({dependency->_message(), dependencyKind(dependency)});
    return true;
  });
  // Equal texts are ordered by kind, so scopes that share a text but differ in kind still come out
  // in a fixed order.
  std::sort(used.begin(), used.end(), [](const auto& a, const auto& b) {
    return a.name != b.name ? a.name < b.name : a.scopeKind < b.scopeKind;
  });
  for (const auto& record : used) state().stream->_plain(record);
}

// Closes the record opened by startScope. A failure is reported but changes nothing for the scopes
// that follow.
void endScope(std::uint32_t recordId) {
  reportScopeEnd(*state().stream, state().stream->_nestedEndStdCall(recordId));
}

void flushClassDeclaration(eClassDeclaration* declaration) {
  std::optional<std::uint32_t> recordId = startScope(declaration, scopeKind::classDeclaration);
  if (!recordId) return;
  flushScopeBody(declaration);
  // The construction interface exists only on a class declaration of this scope type, hence the
  // cast; other declarations go straight on to their dependencies.
  if (auto* scope = dynamic_cast<eClassDeclarationScope*>(declaration))
    if (const eScopeExpr* construction = scope->constructionExpr())
      extraInfo(construction, extraKind::constructionInterface);
  flushUsedScopes(declaration);
  endScope(*recordId);
}

void flushInterfaceDefinition(eInterfaceDefinition* definition) {
  std::optional<std::uint32_t> recordId = startScope(definition, scopeKind::interfaceDefinition);
  if (!recordId) return;
  flushScopeBody(definition);
  flushUsedScopes(definition);
  endScope(*recordId);
}

// Tells whether an interface reached through a delegation is already supported without it: as the
// construction type of the class declaration, in the declaration's list, or in the
// implementation's own list. flushClassImplementation uses the answer so as not to write such an
// interface again.
bool isDirectlySupportedInterface(const eScopeExpr* expression, eClassImplementationScope* implementation) {
  bool found = false;
  if (eClassDeclarationScope* declaration = implementation->_tryGetClassDeclaration()) {
    // The construction type counts only when it is an object type whose scope is an interface; any
    // other type falls through to the lists of supported interfaces.
    if (const eTypeExpression* construction = declaration->_tryGetFormalConstructionType())
      if (is<eTypeExpression::objecttype>(construction)) {
        eScope* constructed = as<eTypeExpression::objecttype>(construction).scope;
        if (constructed && constructed->_isInterfaceDefinition() &&
            eTools::isEqual_byInfo_eScopeExpr_eScope(expression, constructed))
          return true;
      }
    declaration->_scopeSupport()->_getSupportedInterface_nd([&](const eScopeExpr* supported) {
      found = eTools::isEqual_eScopeExpr_byInfo(supported, expression);
      // Answering false ends the enumeration at the match; were it to go on, the next interface
      // would overwrite `found`.
      return !found;
    });
    if (found) return true;
  }
  implementation->_scopeSupport()->_getSupportedInterface_nd([&](const eScopeExpr* supported) {
    found = eTools::isEqual_eScopeExpr_byInfo(supported, expression);
    return !found;
  });
  return found;
}

// The library an external resolution names: a name as written, or a string constant.
std::u16string libraryName(const eTerm* term) {
  // A name and a string constant give the same kind of text; any other term gives an empty name,
  // and the resolution is still recorded.
  if (is<eTerm::namedterm>(term)) return std::u16string(as<eTerm::namedterm>(term).selector->name.text);
  if (is<eTerm::constant>(term)) {
    const eLiteral* literal = as<eTerm::constant>(term).literal;
    if (is<eLiteral::string>(literal)) return std::u16string(as<eLiteral::string>(literal).value);
  }
  return u"";
}

// Writes one predicate resolution. `external` is 1 only for an external predicate written without
// a library; otherwise `from` holds the library name or the text of the source scope.
void flushPredicateResolution(const ePredicateResolution* predicate, std::int32_t external,
                              std::u16string from) {
  browseInfoSerialize::scopePredicateResolve record{
      std::u16string(predicate->name.text), 0, 0, 0, external, std::move(from)};
  // Without written properties the arity, ellipsis and function fields stay 0. That differs from
  // properties that give no arity, which record 0xFFFFFFFF.
  if (is<ePredicateResolutionProperties::predicateresolutionproperties>(predicate->properties)) {
    const auto& properties =
        as<ePredicateResolutionProperties::predicateresolutionproperties>(predicate->properties);
    record.arity = properties.arity; // noArity, 0xFFFFFFFF, when none was written
    record.ellipsis = properties.ellipsis == eEllipsis::ellipsis ? 1 : 0;
    record.function = properties.predicateOrFunction == basicTypes::predicateOrFunction::functionkind ? 1 : 0;
  }
  state().stream->_plain(record);
}

// Chooses the record by the form of the resolution. Only an interface resolution has a record of
// its own; the predicate forms share one, and a form not listed here writes nothing.
void flushResolution(const eResolution* resolution) {
  if (is<eResolution::interfaceresolution>(resolution)) {
    const auto& interface = as<eResolution::interfaceresolution>(resolution);
    state().stream->_plain(browseInfoSerialize::scopeInterfaceResolve{
        eTools::_scopeExpr2Message(interface.interface), eTools::_scopeExpr2Message(interface.from)});
  } else if (is<eResolution::externalpredicateresolution>(resolution)) {
    flushPredicateResolution(as<eResolution::externalpredicateresolution>(resolution).predicate, 1, u"");
  } else if (is<eResolution::externalfrompredicateresolution>(resolution)) {
    const auto& external = as<eResolution::externalfrompredicateresolution>(resolution);
    flushPredicateResolution(external.predicate, 0, libraryName(external.library));
  } else if (is<eResolution::fromscopepredicateresolution>(resolution)) {
    const auto& fromScope = as<eResolution::fromscopepredicateresolution>(resolution);
    flushPredicateResolution(fromScope.predicate, 0, eTools::_scopeExpr2Message(fromScope.from));
  } else if (is<eResolution::renamepredicateresolution>(resolution)) {
    const auto& rename = as<eResolution::renamepredicateresolution>(resolution);
    flushPredicateResolution(rename.predicate, 0, eTools::_scopeExpr2Message(rename.from));
  }
}

void flushClassImplementation(eClassImplementation* implementation) {
  // Set before the start, so it also holds for an implementation that is then skipped; it stays
  // until the next implementation replaces it or flushCompilationUnit resets it.
  state().implementation = implementation;
  std::optional<std::uint32_t> recordId = startScope(implementation, scopeKind::classImplementation);
  if (!recordId) return;
  flushScopeBody(implementation);
  if (auto* scope = dynamic_cast<eClassImplementationScope*>(implementation)) {
    scope->_getDelegation_nd([scope](const eDelegation* delegation) {
      if (is<eDelegation::interfacedelegation>(delegation)) {
        const eScopeExpr* interface = as<eDelegation::interfacedelegation>(delegation).interface;
        // Only interfaces that the class would not support without the delegation are added, as
        // flushScopeBody and the declaration's own record cover the others.
        if (!isDirectlySupportedInterface(interface, scope))
          extraInfo(interface, extraKind::supportedInterface);
      }
      return true;
    });
    scope->_getInheritedClass_nd([](const eScopeExpr* inherited) {
      extraInfo(inherited, extraKind::inheritedClass);
      return true;
    });
    scope->_getResolution_nd([](const eResolution* resolution) {
      flushResolution(resolution);
      return true;
    });
  }
  // Written inside the scope record, so it must stay between the start and endScope.
  flush_clauses(implementation);
  flushUsedScopes(implementation);
  endScope(*recordId);
}

void flushCompilationUnit(eCompilationUnit* unit) {
  // Must come first: scopeCursorIfNeeded looks up the goal through it for embedded scopes.
  state().unit = unit;
  browseStream& stream = *state().stream;
  stream.file_Start(sourceFileName(unit->_getCursor()));
  unit->_getClassDeclarationNew_nd([](eClassDeclaration* declaration) {
    flushClassDeclaration(declaration);
    return true;
  });
  unit->_getInterfaceDefinitionNew_nd([](eInterfaceDefinition* definition) {
    flushInterfaceDefinition(definition);
    return true;
  });
  unit->_getClassImplementation_nd([](eClassImplementation* implementation) {
    flushClassImplementation(implementation);
    return true;
  });
  state().implementation = nullptr;
  stream.file_End();
  state().unit = nullptr;
}

} // namespace

// One instance for the whole process, so only one walk can run at a time. Its pointers do not own
// what they point to.
walkState& state() {
  static walkState instance;
  return instance;
}

void flush(eCompilationUnit* unit, const runStamps& stamps) {
  std::unique_ptr<browseStream> stream = _tryOpenDebFileStream(stamps);
  // The failure to open was already reported, so there is nothing to write and the compilation
  // goes on.
  if (!stream) return;
  // A borrowed pointer: the local unique_ptr owns the stream, so the state must let go of it on
  // both ways out of this function.
  state().stream = stream.get();
  try {
    flushCompilationUnit(unit);
    browseYTree::flush_RegisterdYTreeAll(*stream);
  } catch (...) {
    // Resets the walk state before the stream goes away, then closes without reporting, so that
    // the caller receives the original exception.
    clear();
    closeAfterFailure(*stream);
    throw;
  }
  state().stream = nullptr;
  closeReporting(*stream);
}

// Assigning a fresh value resets all fields together. The registered syntax trees are held
// elsewhere and are not affected.
void clear() {
  state() = walkState{};
}

} // namespace cvx::compiler::browse::browseETree
