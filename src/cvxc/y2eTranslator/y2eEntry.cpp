// The translator's entries and its walk over a file's units: the unit of the run with its
// predefined scopes (initiate), the first, recycling and additional translations, the dispatch
// over the five unit kinds, and the term context that clause bodies, guards and fact initial
// values are translated in.
#include "cvxc/Support/compiledFileList/compiledFileList.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/y2eTranslator/y2eTranslator.h"
#include "cvxc/y2eTranslator/y2eTranslatorParts.h"
#include "cvxc/yTree/yTools.h"

namespace cvx::compiler::y2eTranslator {

using eTree::builtIn::embeddedScopesBuilder;

void initiate(eCompilationUnit* unit, compilerOptions& options, bool recycling) {
  initiate_data(&options);
  compiledFileList::markSourceFileProcessed(compilerState::mainSourceName());
  const cursor predefined = basicTypes::_createPredefinedCursor();
  {
    // Each file has a global class of its own, which the unit forgets at the file's end.
    eTree::regionGuard inFile(eTree::fileRegion());
    unit->addGlobalClassDeclaration(embeddedScopesBuilder::_mk_GlobalClassDeclaration(predefined));
  }
  eTree::regionGuard inRun(eTree::runRegion());
  if (!recycling) {
    unit->addBuiltinClassDeclaration(embeddedScopesBuilder::_mk_BuiltinClassDeclaration(predefined));
    unit->addObjectInterfaceDefinition(embeddedScopesBuilder::_mk_ObjectInterfaceDefinition(predefined));
    unit->addNamespace(rootNamespacePath());
    return;
  }
  if (!unit->_tryGetBuiltinClassDeclaration())
    unit->addBuiltinClassDeclaration(embeddedScopesBuilder::_mk_BuiltinClassDeclaration(predefined));
  unit->refreshRecycledScope(static_cast<eScope*>(unit->_getObjectInterfaceDefinition()));
}

namespace {
// An included file that an earlier main source file of the run was: its declarations are read
// again (they were released with it), its implementations and goal are not compiled twice.
bool isCompiledSourceFile(const cursor& at) {
  return at.file && at.file != compilerState::programTreeCursor().file &&
         compiledFileList::isReleasedSourceFile(at.file->_getFileName());
}

// Diagnostics about the file's unit as a whole (an object file that cannot be written) go at the
// start of the source file the unit was translated from; the unit itself lives for the run.
void setProgramTreeCursor(const ySyntaxTree* tree) {
  const basicTypes::packedCursor start = runtime::packCursor(1, 1);
  const cursor unitCursor = tree->cursor;
  compilerState::programTreeCursor(cursor{unitCursor.file, start, start});
}
} // namespace

eCompilationUnit* _y2e_CreateAndTranslate(const ySyntaxTree* tree, compilerOptions& options) {
  eCompilationUnit* unit = eCompilationUnit::_new(tree->cursor);
  setProgramTreeCursor(tree);
  initiate(unit, options, false);
  state().declarationsEndWithFile = !yTools::hasIncludeDirective_yUnitList(tree->units);
  translateUnitList(unit, rootNamespacePath(), tree->units, true);
  return unit;
}

void y2e_Translate_onRecycling(const ySyntaxTree* tree, compilerOptions& options, eCompilationUnit* unit) {
  setProgramTreeCursor(tree);
  initiate(unit, options, true);
  state().declarationsEndWithFile = !yTools::hasIncludeDirective_yUnitList(tree->units);
  translateUnitList(unit, rootNamespacePath(), tree->units, true);
}

void y2e_Translate_addition(const ySyntaxTree* tree, eCompilationUnit* unit) {
  translateUnitList(unit, rootNamespacePath(), tree->units, false);
}

// Every file starts in the root namespace; a namespace it declares does not outlive it.
void translateUnitList(eCompilationUnit* unit, namespacePath path, yList<yUnit> units, bool mainFile) {
  const namespacePath remembered = state().currentnamespace_fv;
  state().currentnamespace_fv = path;
  translateUnitList_internal(unit, units, mainFile, {});
  state().currentnamespace_fv = remembered;
}

void translateUnitList_internal(eCompilationUnit* unit, yList<yUnit> units, bool mainFile,
                                const scopeDependencyList& dependencies) {
  for (yList<yUnit> list = units; !list.empty(); list = list.rest())
    translateUnit(unit, list.front(), mainFile, list.rest(), dependencies);
}

void translateUnit(eCompilationUnit* unit, const yUnit* item, bool mainFile, yList<yUnit> rest,
                   const scopeDependencyList& dependencies) {
  switch (item->kind) {
  case yUnit::Kind::scope: {
    const auto& scope = as<yUnit::scope>(item);
    if (scope.openingKind->kind == yScopeKind::Kind::implementkind &&
        isCompiledSourceFile(yTools::_getCursor_yScopeKind(scope.openingKind)))
      return;
    addScope(unit, scope, dependencies);
    return;
  }
  case yUnit::Kind::ravavegoal: {
    const auto& goal = as<yUnit::ravavegoal>(item);
    if (isCompiledSourceFile(goal.cursor)) return;
    add_goal(unit, goal.cursor, goal.goal, goal.end);
    return;
  }
  case yUnit::Kind::directiveoutsidescope: {
    const auto& directive = as<yUnit::directiveoutsidescope>(item);
    translateDirectiveOutsideScope(unit, directive.cursor, directive.directive, mainFile);
    return;
  }
  case yUnit::Kind::conditionalunit:
    translateConditionalUnit(as<yUnit::conditionalunit>(item), rest);
    return;
  case yUnit::Kind::namespacedeclaration: {
    const auto& declaration = as<yUnit::namespacedeclaration>(item);
    translateNamespaceDeclaration(declaration.cursor, declaration.path, unit);
    return;
  }
  }
}

bool isInsideClause() {
  return state().termcontext == termContext::tc_clause;
}

bool isContextOK_anonymousPredicate() {
  const termContext context = state().termcontext;
  return context == termContext::tc_clause || context == termContext::tc_factinitialization;
}

const eTree::eTerm* _translateTerm_inContext(const yTerm* term, termContext context) {
  const termContext previous = state().termcontext;
  state().termcontext = context;
  struct restore {
    termContext previous;
    ~restore() { state().termcontext = previous; }
  } restoreOnExit{previous};
  return _translateTerm(term);
}

} // namespace cvx::compiler::y2eTranslator
