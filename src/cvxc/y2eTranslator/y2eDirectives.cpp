// Compiler directives between units and in scope bodies: #include queues a file, #requires,
// #orrequires and #message give listing information, #error an error, #export and #externally
// fill the unit's two lists, #options changes the options of the main file's source file. A
// directive whose argument is not a string literal does nothing.
#include "cvxc/Support/compiledFileList/compiledFileList.h"
#include "cvxc/Support/compilerOptions/koyListing.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/message/message.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/y2eTranslator/y2eTranslator.h"
#include "cvxc/y2eTranslator/y2eTranslatorParts.h"

namespace cvx::compiler::y2eTranslator {

namespace {

// Carries out compiler directives at once, by recording data in the unit, the options or the
// listing, or by giving a message. Both entry points first try the directives that are allowed
// everywhere; only when that reports false does the place matter. Between units the remaining
// kinds are then dispatched, while inside a scope they are a syntax error. Arguments that must be
// text all pass through one helper, which gives a null pointer for any other term, so each caller
// has to test its result before use.
const yLiteral::string* tryGetStringLiteral(const yTerm* term) {
  if (!is<yTerm::literal>(term)) return nullptr;
  const yLiteral* literal = as<yTerm::literal>(term).value;
  return is<yLiteral::string>(literal) ? &as<yLiteral::string>(literal) : nullptr;
}

// Keeps the order of the terms and drops those that are not string literals, so the result may be
// shorter than the list: "a", x, "b" gives two texts.
std::vector<std::u16string> _yTermList2StringList(yList<yTerm> terms) {
  std::vector<std::u16string> texts;
  for (const yTerm* term : terms)
    if (const yLiteral::string* text = tryGetStringLiteral(term)) texts.emplace_back(text->text);
  return texts;
}

void translateDirectiveInclude(const yTerm* term, eCompilationUnit* unit) {
  // The name is interned as a symbol, and the cursor of the literal goes along with it, so the
  // queued file stays tied to the place that included it.
  if (const yLiteral::string* file = tryGetStringLiteral(term))
    compiledFileList::addIncludeFile(file->cursor, runtime::InsertSymbol(file->text), *unit);
}

void reportRequires(std::u16string_view required, yList<yTerm> alternatives, const cursor& at) {
  const compilerOptions& options = currentOptions();
  // Nothing is reported unless the listing of requirements is on, and a koy listing suppresses
  // these messages even then.
  if (!options.isListingRequires() || options.isKoylisting()) return;
  messageMgr::information(at, message::requireinformation(std::u16string(required)));
  for (const yTerm* term : alternatives)
    if (const yLiteral::string* text = tryGetStringLiteral(term))
      messageMgr::information(text->cursor, message::orrequireinformation(std::u16string(text->text)));
}

void translateDirectiveRequire(const yTerm* term, yList<yTerm> alternatives) {
  const yLiteral::string* required = tryGetStringLiteral(term);
  if (!required) return;
  // The requirement is recorded under the main source name whatever the listing options say; only
  // the messages that follow depend on them. A directive without a literal first argument records
  // nothing, even if its alternatives are literals.
  koyListing::koyListing_setRequires(compilerState::mainSourceName(), required->cursor, required->text,
                                     _yTermList2StringList(alternatives));
  reportRequires(required->text, alternatives, required->cursor);
}

void translateDirectiveError(const yTerm* term) {
  if (const yLiteral::string* text = tryGetStringLiteral(term))
    messageMgr::errorAndContinue(text->cursor, message::directiveerror(std::u16string(text->text)));
}

void translateDirectiveMessage(const yTerm* term) {
  const yLiteral::string* text = tryGetStringLiteral(term);
  // The text is tested first because the message needs its cursor. Unlike #error, which is
  // reported under any options, this one is given only when messages are listed.
  if (text && currentOptions().isListingMessage())
    messageMgr::information(text->cursor, message::messageinformation(std::u16string(text->text)));
}

// The unit keeps the classes a file exports or takes externally until the file ends (then it
// forgets them): they go with the file.
void translateDirectiveExport(eCompilationUnit* unit, yList<yScopeExpr> scopes) {
  eTree::regionGuard inFile(eTree::fileRegion());
  for (const yScopeExpr* scope : scopes) unit->addExportClassesWithCheck(_translateScopeExpr(scope));
}

void translateDirectiveExternally(eCompilationUnit* unit, yList<yDirectiveExternallySubject> subjects) {
  eTree::regionGuard inFile(eTree::fileRegion());
  for (const yDirectiveExternallySubject* subject : subjects) {
    if (is<yDirectiveExternallySubject::externalscope>(subject)) {
      // The null second part marks a scope named without a component.
      unit->addExternallyClassesWithCheck(
          {_translateScopeExpr(as<yDirectiveExternallySubject::externalscope>(subject).scope), nullptr});
      continue;
    }
    // The other kind has been handled above, so the subject is read as a scope with a component
    // without a further test.
    const auto& fromComponent = as<yDirectiveExternallySubject::externalscopefromcomponent>(subject);
    const eTree::eScopeExpr* scope = _translateScopeExpr(fromComponent.scope);
    unit->addExternallyClassesWithCheck({scope, _translateTerm(fromComponent.component)});
  }
}

// Expands the options only for a literal in the main file. An included file and an argument that
// is not a literal both end in the warning, which is placed at the directive because there may be
// no literal to point at.
void translateDirectiveOptions(const cursor& at, const yTerm* term, bool mainFile) {
  const yLiteral::string* text = tryGetStringLiteral(term);
  if (mainFile && text) {
    currentOptions().expand(text->cursor, text->text);
    return;
  }
  messageMgr::warning(at, message::unexpectedstatementisignored(u"directive #options"));
}

// The directives a scope may hold as well as a file: translates `directive` when it is one of
// them, else returns false.
bool translateDirectiveOfAnyPlace(const yCompilerDirective* directive) {
  // True means that the kind was recognised, not that it had an effect: a #message whose text is
  // not a literal still returns true, which keeps the callers from treating it as misplaced.
  switch (directive->kind) {
  case yCompilerDirective::Kind::directiverequire: {
    const auto& require = as<yCompilerDirective::directiverequire>(directive);
    translateDirectiveRequire(require.file, require.alternatives);
    return true;
  }
  case yCompilerDirective::Kind::directiveerror:
    translateDirectiveError(as<yCompilerDirective::directiveerror>(directive).text);
    return true;
  case yCompilerDirective::Kind::directivemessage:
    translateDirectiveMessage(as<yCompilerDirective::directivemessage>(directive).text);
    return true;
  default:
    return false;
  }
}

} // namespace

// The order matters: the shared directives are taken first, so the switch needs cases only for
// those that are bound to the file level. Only #options looks at mainFile.
void translateDirectiveOutsideScope(eCompilationUnit* unit, const cursor& at,
                                    const yCompilerDirective* directive, bool mainFile) {
  if (translateDirectiveOfAnyPlace(directive)) return;
  switch (directive->kind) {
  case yCompilerDirective::Kind::directiveinclude:
    translateDirectiveInclude(as<yCompilerDirective::directiveinclude>(directive).file, unit);
    return;
  case yCompilerDirective::Kind::directiveexport:
    translateDirectiveExport(unit, as<yCompilerDirective::directiveexport>(directive).scopes);
    return;
  case yCompilerDirective::Kind::directiveexternally:
    translateDirectiveExternally(unit, as<yCompilerDirective::directiveexternally>(directive).subjects);
    return;
  case yCompilerDirective::Kind::directiveoptions:
    translateDirectiveOptions(at, as<yCompilerDirective::directiveoptions>(directive).options, mainFile);
    return;
  default:
    return; // translated above
  }
}

void translateDirectiveInScope(const cursor& at, const yCompilerDirective* directive) {
  // #include, #export, #externally and #options are not among the shared directives, so inside a
  // scope each gives a syntax error at the given cursor, and translation goes on.
  if (!translateDirectiveOfAnyPlace(directive)) messageMgr::errorAndContinue(at, message::syntaxerror());
}

} // namespace cvx::compiler::y2eTranslator
