// The builder operations that do more than make one node: scope expressions with their type
// arguments, scope expressions in type position, numeric base types, list types, list literals,
// list comprehensions, `finally`, expression lists and cursors. Errors go to the message manager
// and the operation returns the node its contract names.
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/yTree/yTools.h"
#include "cvxc/yTree/yTreeBuilder.h"
#include "cvxc/yTree/yTreeChecker.h"

#include <vector>

namespace cvx::compiler {

using namespace yTree;

namespace {
void reportSyntaxError(const basicTypes::cursor& c) {
  messageMgr::errorAndContinue(c, message::syntaxerror());
}

// A name the builder puts in itself, interned once: its text is its symbol's, which a name reads
// without comparing them.
struct fixedName {
  runtime::Symbol symbol;
  std::u16string_view text;
};
fixedName fixed(const char16_t* text) {
  const runtime::Symbol symbol = runtime::InsertSymbol(text);
  return {symbol, std::u16string_view(symbol)};
}
} // namespace

// --- Scope expressions ----------------------------------------------------------------------------

const yScopeExpr* yTreeBuilder::mk_ScopeExpr(yList<yName> names) {
  if (names.empty()) throw yTreeBuilderError("yTree/yTreeBuilder", "mk_ScopeExpr", "Name expected");
  return makeRecord<yScopeExpr>(names.front(), names.rest(), yList<yTypeExpression>());
}

const yScopeExpr* yTreeBuilder::mk_ScopeExprApplication(const yScopeExpr* scope,
                                                        yList<yTypeExpression> arguments) {
  // A fresh chain: the given expression's list stays as it is.
  yListChain chain;
  for (const yTypeExpression* type : scope->arguments) chain.append(newListCell(type));
  for (const yTypeExpression* type : arguments) chain.append(newListCell(type));
  return makeRecord<yScopeExpr>(scope->name, scope->nameSpace, yList<yTypeExpression>(chain.first()));
}

const yScopeExpr* yTreeBuilder::mk_ScopeExprApplication2(const yScopeExpr* scope,
                                                         yList<yFormalArgument> arguments) {
  yListChain chain;
  for (const yFormalArgument* argument : arguments) {
    const yTypeExpression* type = mk_NoneTypeExpression();
    if (is<yFormalArgument::argument>(argument)) {
      type = as<yFormalArgument::argument>(argument).type;
    } else {
      reportSyntaxError(as<yFormalArgument::ellipsisarg>(argument).cursor);
    }
    chain.append(newListCell(type));
  }
  return mk_ScopeExprApplication(scope, yList<yTypeExpression>(chain.first()));
}

const yTypeName*
yTreeBuilder::scopeExpr2maybeNamespacedSimpleTypeName_checkNoParameters(const yScopeExpr* scope) {
  if (!scope->arguments.empty()) {
    reportSyntaxError(yTools::_getCursor_yTypeExpression(scope->arguments.front()));
    return mk_SimpleTypeName(scope->name);
  }
  return mk_NamespacedSimpleTypeName(scope->name, scope->nameSpace);
}

// --- Numeric and list types -----------------------------------------------------------------------

namespace {
// The optional base type of a numeric type: none, or a type name; anything else is reported.
const yTypeName* numericBaseType(const yTypeExpression* base) {
  if (is<yTypeExpression::nonetypeexpression>(base)) return nullptr;
  if (is<yTypeExpression::typename_>(base)) return as<yTypeExpression::typename_>(base).name;
  reportSyntaxError(yTools::_getCursor_yTypeExpression(base));
  return nullptr;
}
} // namespace

const yTypeExpression* yTreeBuilder::mk_IntegralTypeExpression(const cursor& c, const yTypeExpression* base,
                                                               const yNumericProperty* property) {
  return make<yTypeExpression::integraltype>(c, numericBaseType(base), property);
}

const yTypeExpression* yTreeBuilder::mk_FloatTypeExpression(const cursor& c, const yTypeExpression* base,
                                                            const yNumericProperty* property) {
  return make<yTypeExpression::floattype>(c, numericBaseType(base), property);
}

const yTypeExpression* yTreeBuilder::mk_ListTypeExpression(const cursor& c, const yTypeExpression* element) {
  static const fixedName star = fixed(u"*");
  const yTypeExpression* listType =
      mk_TypeNameExpression(mk_SimpleTypeName(makeName(c, star.symbol, star.text)));
  const yFormalArgument* argument = mk_FormalArgument(element, yList<yTerm>(), mk_DummyParameterName());
  return mk_TypeApplicationExpression(c, listType, makeList({argument}));
}

// --- List literals and comprehensions -------------------------------------------------------------

const yTerm* yTreeBuilder::mk_List(const cursor& c, yList<yTerm> elements) {
  static const fixedName empty = fixed(u"[]");
  const yTerm* emptyList = mk_TermApplication(c, mk_NamedTerm(c, empty.symbol, empty.text), yList<yTerm>());
  return mk_ListTail(c, elements, emptyList);
}

const yTerm* yTreeBuilder::mk_ListTail(const cursor& c, yList<yTerm> elements, const yTerm* tail) {
  if (elements.empty()) return tail;
  static const fixedName barName = fixed(u"|");
  const yTerm* bar = mk_NamedTerm(c, barName.symbol, barName.text);
  // Fold from the last element to the first; the list is singly linked, so collect it first.
  std::vector<const yTerm*> items(elements.begin(), elements.end());
  const yTerm* result = tail;
  for (auto it = items.rbegin(); it != items.rend(); ++it)
    result = mk_TermApplication(c, bar, makeList({*it, result}));
  return result;
}

const yTerm* yTreeBuilder::mk_findall(const cursor& c, yList<yTerm> iterators, const yTerm* element) {
  if (iterators.empty()) messageMgr::internalError2(c, u"Unexcpted missing list comprehension iterator");
  static const fixedName findallName = fixed(u"findall$2");
  const yTerm* findall = mk_NamedTerm(c, findallName.symbol, findallName.text);
  const yTerm* result = mk_TermApplication(c, findall, makeList({iterators.front(), element}));
  yTreeChecker::checkFindallIteratorTail(iterators.rest());
  return result;
}

const yTerm* yTreeBuilder::mk_FinallyOrApplyTerm(const cursor& c, yList<yTerm> arguments) {
  if (!arguments.empty() && !arguments.rest().empty() && arguments.rest().rest().empty())
    return make<yTerm::finallyterm>(c, arguments.front(), arguments.rest().front());
  static const fixedName finallyName = fixed(u"finally");
  return mk_TermApplication(c, mk_NamedTerm(c, finallyName.symbol, finallyName.text), arguments);
}

void yTreeBuilder::check_mustBeExpressionList(yList<yTerm> terms) {
  yTreeChecker::check_mustBeExpressionList(terms);
}

// --- Cursors --------------------------------------------------------------------------------------

const basicTypes::cursor* yTreeBuilder::mk_Cursor(const inputSourceFile* source, PackedCursor start,
                                                  PackedCursor end) {
  return makeRecord<cursor>(source, start, end);
}

const basicTypes::cursor* yTreeBuilder::mk_CursorStartEnd(const cursor& first, const cursor& last) {
  return makeRecord<cursor>(first.file, first.start, last.end);
}

const basicTypes::cursor* yTreeBuilder::mk_Cursor2(const inputSourceFile* source, PackedCursor position) {
  return makeRecord<cursor>(source, position, position);
}

} // namespace cvx::compiler
