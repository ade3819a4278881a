/*
 * Writes the scopes of parsed syntax trees to the browse file. flush opens the stream, walks the
 * main tree, then drains the queue that register_YTree filled, and closes the stream. Each unit
 * list goes through flushUnitList, which tracks the namespace in force and hands scopes to
 * flushScope for their start, contents and end. The queue, the stream and the namespace live in
 * one shared state, so the stream must be set there before a walk begins.
 */
#include "cvxc/browse/browseYTree.h"

#include "cvxc/browse/browseCommon.h"
#include "cvxc/browse/browseScopeCodes.h"
#include "cvxc/browse/browseYTreeDeclarations.h"
#include "cvxc/yTree/yTools.h"
#include "cvxc/yTree/yTree.h"
#include "runtimeCore/symbolTable.h"

#include <deque>
#include <vector>

namespace cvx::compiler::browse::browseYTree {

namespace {

using namespace yTree;
using namespace yTools;
using recordStreaming::readSkipResponse;

// Owns neither the trees nor the stream: a registered tree must stay alive until it is flushed,
// and `stream` is set only while a flush runs.
struct walkState {
  std::deque<const ySyntaxTree*> registered;
  browseStream* stream = nullptr;
  // The namespace of the units that follow a namespace declaration.
  std::vector<const yName*> currentNamespace;
};

walkState& state() {
  static walkState instance;
  return instance;
}

// The interface "object" without type arguments and the class "_global" are never written.
bool needsScope2browseInfo(const yScopeKind* kind, const yScopeExpr* name) {
  if (kind->kind == yScopeKind::Kind::interfacekind)
    return !(name->name->symbol == runtime::InsertSymbol(u"object") && name->arguments.empty());
  if (kind->kind == yScopeKind::Kind::classkind)
    return name->name->symbol != runtime::InsertSymbol(u"_global");
  return true;
}

std::uint8_t scopeKindOf(const yScopeKind* kind) {
  switch (kind->kind) {
  case yScopeKind::Kind::interfacekind:
    return scopeKind::interfaceDefinition;
  case yScopeKind::Kind::classkind:
    return scopeKind::classDeclaration;
  case yScopeKind::Kind::implementkind:
    break;
  }
  return scopeKind::classImplementation;
}

// The scope's text; a scope written without namespace inside a namespace gets that namespace.
std::u16string scopeName2message(const yScopeExpr* name) {
  const std::vector<const yName*>& current = state().currentNamespace;
  if (current.empty() || !name->nameSpace.empty()) return _yScopeExpr2Message(name);
  std::u16string text;
  // Namespace parts `a` and `b` put `a\b\` in front of the scope's own text.
  for (const yName* part : current) text += std::u16string(part->text) + u"\\";
  std::u16string own = _yScopeExpr2Message(name);
  return text + own;
}

// The scope is written as it stands in the source, without the current namespace that
// scopeName2message would add.
void extraInfo(std::uint8_t kind, const yScopeExpr* scope) {
  state().stream->_plain(browseInfoSerialize::scopeExtraInfo{kind, _yScopeExpr2Message(scope)});
}

void flushQualifierSection(const yScopeQualifierSection* section) {
  auto each = [](yList<yScopeExpr> scopes, std::uint8_t kind) {
    for (const yScopeExpr* scope : scopes) extraInfo(kind, scope);
  };
  switch (section->kind) {
  case yScopeQualifierSection::Kind::supportedinterfaces:
    each(as<yScopeQualifierSection::supportedinterfaces>(section).scopes, extraKind::supportedInterface);
    break;
  case yScopeQualifierSection::Kind::inheritedclasses:
    each(as<yScopeQualifierSection::inheritedclasses>(section).scopes, extraKind::inheritedClass);
    break;
  case yScopeQualifierSection::Kind::openedscopes:
    each(as<yScopeQualifierSection::openedscopes>(section).scopes, extraKind::openedScope);
    break;
  case yScopeQualifierSection::Kind::delegations:
    for (const yDelegation* delegation : as<yScopeQualifierSection::delegations>(section).entries)
      if (delegation->kind == yDelegation::Kind::interfacedelegation)
        extraInfo(extraKind::supportedInterface, as<yDelegation::interfacedelegation>(delegation).interface);
    break;
  default:
    break;
  }
}

void flushScope(const yUnit::scope& unit) {
  browseStream& stream = *state().stream;
  const basicTypes::cursor position = _getCursor_yScopeExpr(unit.name);
  // Done for each scope, since its position may name another source file than the scope before it.
  stream.file_Start(sourceFileName(position));
  std::vector<std::u16string> parameters;
  for (const yTypeExpression* argument : unit.name->arguments)
    parameters.push_back(typeParameterText(argument));
  browseInfoSerialize::startAnswer start = stream._scopeStart(
      scopeName2message(unit.name), parameters, scopeKindOf(unit.openingKind), _getCursorRange(position));
  if (!checkResult_ReportAndFailOnError(stream, start.trace)) return;
  // On a skip answer the contents and the end record are both left out, just as after a failed
  // start.
  if (start.response == readSkipResponse::skip) return;
  const std::uint8_t kind = scopeKindOf(unit.openingKind);
  for (const yScopeBodyItem* item : unit.body) {
    if (item->kind == yScopeBodyItem::Kind::scopequalifiersection)
      flushQualifierSection(as<yScopeBodyItem::scopequalifiersection>(item).section);
    else if (item->kind == yScopeBodyItem::Kind::usualsection)
      flushUsualSection(stream, as<yScopeBodyItem::usualsection>(item).section, kind);
  }
  // Comes after the records of the body but must precede the scope's end, which closes the record
  // opened above.
  if (unit.constructionType->kind == yScopeExprOpt::Kind::definedscopeexpr)
    extraInfo(extraKind::constructionInterface,
              as<yScopeExprOpt::definedscopeexpr>(unit.constructionType).scope);
  reportScopeEnd(stream, stream._nestedEndStdCall(start.recordId));
}

void flushUnitList(yList<yUnit> units) {
  std::vector<const yName*> saved = std::move(state().currentNamespace);
  // A moved-from vector has no specified contents, so it is cleared to let this list start without
  // a namespace; the caller's is put back at the end.
  state().currentNamespace.clear();
  for (const yUnit* unit : units) {
    if (unit->kind == yUnit::Kind::scope) {
      const auto& scope = as<yUnit::scope>(unit);
      if (needsScope2browseInfo(scope.openingKind, scope.name)) flushScope(scope);
    } else if (unit->kind == yUnit::Kind::namespacedeclaration) {
      const auto& path = as<yUnit::namespacedeclaration>(unit).path;
      // A declaration replaces the namespace rather than nesting in it: after `a\b`, a declaration
      // of `c` leaves just `c`, and an empty path leaves none.
      state().currentNamespace.assign(path.begin(), path.end());
    }
  }
  state().currentNamespace = std::move(saved);
}

} // namespace

std::u16string typeParameterText(const yTypeExpression* argument) {
  if (argument->kind != yTypeExpression::Kind::typevariableexpression) return u"UNKNOWN";
  const auto& variable = as<yTypeExpression::typevariableexpression>(argument);
  // A global variable `T` becomes `@T`, an ordinary one stays `T`.
  return (variable.global ? u"@" : u"") + std::u16string(variable.name->text);
}

void register_YTree(const ySyntaxTree* tree) {
  if (tree) state().registered.push_back(tree);
}

void flush_RegisterdYTreeAll(browseStream& stream) {
  browseStream* saved = state().stream;
  state().stream = &stream;
  // The queue is tested anew on each turn, so a tree registered during the walk is written too.
  // Each tree is removed before its walk, so one that throws is not met again.
  while (!state().registered.empty()) {
    const ySyntaxTree* tree = state().registered.front();
    state().registered.pop_front();
    flushUnitList(tree->units);
  }
  stream.file_End();
  state().stream = saved;
}

void flush(const ySyntaxTree* tree, const runStamps& stamps) {
  std::unique_ptr<browseStream> stream = _tryOpenDebFileStream(stamps);
  // Without a stream the registered trees stay queued until a later flush or clear.
  if (!stream) return;
  state().stream = stream.get();
  try {
    stream->file_Start(sourceFileName(tree->cursor));
    flushUnitList(tree->units);
    stream->file_End();
    flush_RegisterdYTreeAll(*stream);
  } catch (...) {
    // The shared pointer is reset because the stream dies with this function; the exception in
    // flight goes on to the caller.
    state().stream = nullptr;
    closeAfterFailure(*stream);
    throw;
  }
  state().stream = nullptr;
  // Stands outside the try block, so an exception from this close does not lead to a second close.
  closeReporting(*stream);
}

// An exception during a walk leaves the remaining queue and the namespace as they were, and the
// state outlives each flush; this empties it.
void clear() {
  state().registered.clear();
  state().stream = nullptr;
  state().currentNamespace.clear();
}

} // namespace cvx::compiler::browse::browseYTree
