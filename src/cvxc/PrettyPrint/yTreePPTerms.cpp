// The syntax-tree printer's names, variables, literals and terms, with the operator forms of
// applications. Terms nest without bound in the source, so each level of a term may continue
// on a fresh stack segment.
#include "cvxc/PrettyPrint/yTreePP.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "runtimeCore/characterClasses.h"
#include "runtimeCore/fastStringTarget.h"
#include "runtimeCore/termTextForms.h"

#include <string>

namespace cvx::compiler::PrettyPrint {

using namespace yTree;

namespace {

// The run time's text form of a string or character value, quotes and escapes included.
template <class Write> std::u16string runTimeText(Write&& writeValue) {
  // Stream and target are local, so every call starts from an empty target. The text is read back
  // through the target with the stream at hand, after the callback has written to it.
  runtime::FastStringTarget target;
  runtime::OutputStream stream(target);
  writeValue(stream);
  return target.text(stream);
}

// Decides by spelling alone: a letter or underscore first, then letters, digits or underscores.
// `_x1` passes; `1x`, `+` and the empty text do not. isOperator is built on the negation, so a
// change here moves names between call form and operator form in the output.
bool isIdentifier(std::u16string_view text) {
  // Must come before the look at text[0], which has no character to read in an empty view.
  if (text.empty()) return false;
  if (!runtime::isLetter(text[0]) && text[0] != u'_') return false;
  // For a one-character text substr(1) is the empty view, not an error, so a single letter passes
  // without entering the loop.
  for (char16_t c : text.substr(1))
    if (!runtime::isLetterOrDigit(c) && c != u'_') return false;
  return true;
}

// The kind is tested before as<> reads the node as a namedterm, so any term may be passed in. The
// comparison is by characters, not by symbol address.
bool isNamedTermWithSymbol(const yTerm* term, std::u16string_view symbol) {
  return is<yTerm::namedterm>(term) && std::u16string_view(as<yTerm::namedterm>(term).name->symbol) == symbol;
}

} // namespace

void yTreePP::pp_yName(const yName* name) {
  write(name->text);
}

// The separator follows each name, the last one too: the path a, b gives `a\b\`. Callers can
// therefore write the name that belongs to the path directly after it, and an empty path leaves no
// stray separator.
void yTreePP::pp_yNameSpace(yList<yName> path) {
  for (const yName* name : path) {
    write(name->text);
    write(u"\\");
  }
}

void yTreePP::pp_yVariable(const yVariable* variable) {
  switch (variable->kind) {
  case yVariable::Kind::variablename:
    pp_yName(as<yVariable::variablename>(variable).name);
    return;
  case yVariable::Kind::anonymousvariable:
    write(u"_");
    return;
  case yVariable::Kind::ellipsisvariable:
    write(u"...");
    return;
  }
}

// Numbers are written from the text kept in the node. Characters and strings are kept as bare
// values, so their quotes and escapes have to be put back by the run time's own writers.
void yTreePP::pp_yLiteral(const yLiteral* literal) {
  switch (literal->kind) {
  case yLiteral::Kind::integral:
    write(as<yLiteral::integral>(literal).text);
    return;
  case yLiteral::Kind::float_:
    write(as<yLiteral::float_>(literal).text);
    return;
  case yLiteral::Kind::character: {
    char16_t value = as<yLiteral::character>(literal).value;
    write(runTimeText([&](runtime::OutputStream& s) { runtime::writeQuotedCharacter(s, value); }));
    return;
  }
  case yLiteral::Kind::string: {
    yText value = as<yLiteral::string>(literal).text;
    write(runTimeText([&](runtime::OutputStream& s) { runtime::writeQuotedString(s, value); }));
    return;
  }
  // The elements are terms of their own and go back through pp_yTerm, so a binary of 1 and 2 comes
  // out as `$[1, 2]`.
  case yLiteral::Kind::binary:
    write(u"$[");
    pp_yTermList(as<yLiteral::binary>(literal).elements);
    write(u"]");
    return;
  }
}

// Nested terms come back through this method and not through pp_yTermBody. That is what applies
// the stack switch at each level; a direct call of the body would skip it for that level.
void yTreePP::pp_yTerm(const yTerm* term) {
  eTree::deepStack::call([&] { pp_yTermBody(term); });
}

// A noterm prints nothing, which lets callers print an optional part without testing for it. Only
// the punctuation around such a part needs a test, and ifNotNoTermThenWrite does that.
void yTreePP::pp_yTermBody(const yTerm* term) {
  switch (term->kind) {
  case yTerm::Kind::noterm:
    return;
  case yTerm::Kind::literal:
    pp_yLiteral(as<yTerm::literal>(term).value);
    return;
  case yTerm::Kind::variable:
    pp_yVariable(as<yTerm::variable>(term).value());
    return;
  case yTerm::Kind::namedterm:
    pp_yName(as<yTerm::namedterm>(term).name);
    return;
  case yTerm::Kind::scopequalifiedterm: {
    const auto& t = as<yTerm::scopequalifiedterm>(term);
    pp_yScopeExpr(t.scope);
    write(u"::");
    pp_yTerm(t.member);
    return;
  }
  case yTerm::Kind::termqualifiedterm: {
    const auto& t = as<yTerm::termqualifiedterm>(term);
    pp_yTerm(t.object);
    write(u":");
    pp_yTerm(t.member);
    return;
  }
  case yTerm::Kind::termapplication:
    pp_termApplication(as<yTerm::termapplication>(term));
    return;
  case yTerm::Kind::binaryinclusion:
    write(u"#bininclude(");
    pp_yTerm(as<yTerm::binaryinclusion>(term).file);
    write(u")");
    return;
  case yTerm::Kind::erroneousvalue:
    write(u"erroneous");
    return;
  // The right operand starts a new line, so a chain nested to the right gets one line per operand.
  // The indent is four literal spaces whatever the depth of the term.
  case yTerm::Kind::andterm: {
    const auto& t = as<yTerm::andterm>(term);
    pp_yTerm(t.left);
    write(u",\n");
    write(u"    ");
    pp_yTerm(t.right);
    return;
  }
  case yTerm::Kind::orterm: {
    const auto& t = as<yTerm::orterm>(term);
    pp_yTerm(t.left);
    write(u";");
    pp_yTerm(t.right);
    return;
  }
  case yTerm::Kind::cutterm:
    write(u"!");
    return;
  // The `else` line is written with or without an else part; only the indent before that part and
  // the line break after it depend on it. With a noterm there, the `endif` line follows the `else`
  // line directly.
  case yTerm::Kind::ifthenelseterm: {
    const auto& t = as<yTerm::ifthenelseterm>(term);
    write(u"if ");
    pp_yTerm(t.condition);
    write(u"then\n");
    ifNotNoTermThenWrite(t.thenPart, u"    ");
    pp_yTerm(t.thenPart);
    write(u"\n");
    write(u"    ");
    write(u"else\n");
    ifNotNoTermThenWrite(t.elsePart, u"    ");
    pp_yTerm(t.elsePart);
    ifNotNoTermThenWrite(t.elsePart, u"\n");
    write(u"    ");
    write(u"endif");
    return;
  }
  case yTerm::Kind::foreachterm: {
    const auto& t = as<yTerm::foreachterm>(term);
    write(u"foreach ");
    pp_yTerm(t.iteration);
    write(u"do\n");
    write(u"    ");
    pp_yTerm(t.body);
    write(u"\nend foreach");
    return;
  }
  // hasParameters is kept apart from the list because an empty parameter list differs from none:
  // the first prints `{()`, the second just `{`. Result and body are optional too, and each brings
  // its own lead-in, ` = ` or ` :-`, only when present.
  case yTerm::Kind::anonymouspredicateterm: {
    const auto& t = as<yTerm::anonymouspredicateterm>(term);
    write(u"\n");
    write(u"    ");
    write(u"{");
    if (t.hasParameters) {
      write(u"(");
      pp_yTermList(t.parameters);
      write(u")");
    }
    ifNotNoTermThenWrite(t.result, u" = ");
    pp_yTerm(t.result);
    ifNotNoTermThenWrite(t.body, u" :-\n        ");
    pp_yTerm(t.body);
    write(u"\n");
    write(u"    ");
    write(u"}");
    return;
  }
  case yTerm::Kind::trycatchterm: {
    const auto& t = as<yTerm::trycatchterm>(term);
    write(u"try\n");
    write(u"    ");
    pp_yTerm(t.body);
    write(u"\n");
    // The handlers are printed in list order, and the line break after each is written here
    // because pp_yTryHandler ends without one.
    for (const yTryHandler* handler : t.handlers) {
      pp_yTryHandler(handler);
      write(u"\n");
    }
    write(u"end try\n");
    return;
  }
  // This form is printed like a call with two arguments, `finally(body, last)`, unlike the finally
  // handler of a try term, which pp_yTryHandler puts on lines of its own.
  case yTerm::Kind::finallyterm: {
    const auto& t = as<yTerm::finallyterm>(term);
    write(u"finally");
    write(u"(");
    pp_yTerm(t.body);
    write(u", ");
    pp_yTerm(t.finally);
    write(u")");
    return;
  }
  case yTerm::Kind::typeexpressionterm:
    pp_yTypeExpression(as<yTerm::typeexpressionterm>(term).type);
    return;
  }
}

// A handler that is not a catchhandler is read as a finallyhandler without a further test, so a
// third kind would need its own branch before the last lines.
void yTreePP::pp_yTryHandler(const yTryHandler* handler) {
  if (is<yTryHandler::catchhandler>(handler)) {
    const auto& h = as<yTryHandler::catchhandler>(handler);
    write(u"catch ");
    pp_yTerm(h.exception);
    write(u" do\n");
    write(u"    ");
    pp_yTerm(h.handler);
    return;
  }
  write(u"finally");
  write(u"\n");
  write(u"    ");
  pp_yTerm(as<yTryHandler::finallyhandler>(handler).body);
}

void yTreePP::pp_yTermList(yList<yTerm> terms) {
  separated(terms, u", ", [&](const yTerm* t) { pp_yTerm(t); });
}

// The tests run from the special to the general and their order matters. With operands a and b,
// `+` gives `a+b`, `|` gives `[a|b]` and an ordinary f gives `f(a, b)`. With a alone, `-` gives
// `-a`, while another operator such as `+` falls through to `+(a)`.
void yTreePP::pp_termApplication(const yTerm::termapplication& application) {
  const yTerm* functor = application.functor;
  yList<yTerm> arguments = application.arguments;
  std::size_t count = 0;
  // Only none, one, two or more matter below, so the count stops at three and a list of a thousand
  // arguments costs three steps.
  for (auto it = arguments.begin(); it != arguments.end() && count < 3; ++it) ++count;
  // An operator name without arguments stands bare, while an ordinary f without arguments reaches
  // the last form and prints `f()`.
  if (count == 0 && isOperator(functor)) {
    pp_yTerm(functor);
    return;
  }
  // Must precede the general two-argument test: `|` is an operator by spelling as well and would
  // otherwise lose its square brackets.
  if (count == 2 && isNamedTermWithSymbol(functor, u"|")) {
    write(u"[");
    pp_yTerm(arguments.front());
    pp_yTerm(functor);
    pp_yTerm(arguments.rest().front());
    write(u"]");
    return;
  }
  if (count == 2 && isOperator(functor)) {
    pp_yTerm(arguments.front());
    pp_yTerm(functor);
    pp_yTerm(arguments.rest().front());
    return;
  }
  if (count == 1 && isNamedTermWithSymbol(functor, u"-")) {
    pp_yTerm(functor);
    pp_yTerm(arguments.front());
    return;
  }
  pp_yTerm(functor);
  write(u"(");
  pp_yTermList(arguments);
  write(u")");
}

// There is no list of operators: a named term counts as one when its symbol is not spelled like an
// identifier. A functor of another kind, such as a qualified term, is no operator and gets the
// call form.
bool yTreePP::isOperator(const yTerm* term) {
  return is<yTerm::namedterm>(term) && !isIdentifier(as<yTerm::namedterm>(term).name->symbol);
}

void yTreePP::pp_Attributes(yList<yTerm> attributes) {
  // Without this return an absent attribute list would print as ` []`.
  if (attributes.empty()) return;
  write(u" [");
  pp_yTermList(attributes);
  write(u"]");
}

// Writes the punctuation and leaves the term to a separate call by the caller. It serves text
// before the term, as with ` = `, and after it, as with the line break behind an else part.
void yTreePP::ifNotNoTermThenWrite(const yTerm* term, std::u16string_view text) {
  if (!is<yTerm::noterm>(term)) write(text);
}

} // namespace cvx::compiler::PrettyPrint
