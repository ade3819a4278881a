// The helpers that the actions of the grammar's rules use: list building, names from tokens, the
// checks of expected words, and the resolution properties of an arity. The actions themselves
// (generated from the grammar file into grammarActions.inc) are compiled into the automaton's code
// (grammarAutomaton.inc), each in the block of its rule.
#include "cvxcgen/parser/grammarTokens.h"
#include "cvxcgen/parser/parseSession.h"

namespace cvx::cgen::parser {

Value ParseSession::cat(Value list, const Value& more) {
  for (const yListCell* c = static_cast<const yListCell*>(more.node); c; c = c->next)
    list = app(list, Value(c->element.get()));
  return list;
}

Value ParseSession::cons(const Value& element, Value list) {
  if (!element.node) return list;
  yListCell* cell = B.newListCell(element.node);
  cell->next = const_cast<yListCell*>(static_cast<const yListCell*>(list.node));
  if (!list.last) list.last = cell;
  list.node = cell;
  return list;
}

void ParseSession::reportRecycledRecord() {
  messages_.cInternalError(pointAt(0), u"a token record was used after it was recycled");
}

void ParseSession::lowerCaseExpected(const Value& token) {
  const TokenRecord& t = tokenOf(token);
  messages_.cLowerCaseIdentifierExpected(tokenCursor(t), t.text);
}

// An upper-case name where a lower-case one is required: reported, then used lower-cased.
const cvx::compiler::yTree::yName* ParseSession::lname(const Value& token) {
  lowerCaseExpected(token);
  const TokenRecord& t = tokenOf(token);
  return B.mk_Name(tokenCursor(t), t.symbol, std::u16string_view(t.symbol, t.symbolLength));
}

void ParseSession::check(const Value& token, std::u16string_view expectedText) {
  const TokenRecord& t = tokenOf(token);
  if (std::u16string_view(t.symbol, t.symbolLength) != expectedText)
    messages_.cTokenExpected(tokenCursor(t), expectedText);
}

void ParseSession::expected(const cursor* at, std::u16string_view tokenText) {
  messages_.cTokenExpected(*at, tokenText);
}

const cvx::compiler::yTree::yName* ParseSession::backslashName(const cursor* at) {
  static const Symbol backslash = cvx::runtime::InsertSymbol(u"\\");
  return B.mk_Name(*at, backslash, u"\\");
}

Value ParseSession::root(const cursor* at) {
  return L(Value(backslashName(at)));
}

const cvx::compiler::yTree::yPredicateResolution*
ParseSession::resolution(const cursor* at, const Value& nameToken, const Value& arityValue) {
  return B.mk_PredicateResolution(*at, name(nameToken), arityValue);
}

// The properties of "/N", "/...", "/N..." with or without "->"; their position covers the
// number and the ellipsis, not the "/".
const cvx::compiler::yTree::yPredicateResolutionProperties*
ParseSession::arity(bool function, const Value& number, const Value& ellipsis) {
  const TokenRecord* first = number.node ? &tokenOf(number) : &tokenOf(ellipsis);
  const TokenRecord* last = ellipsis.node ? &tokenOf(ellipsis) : &tokenOf(number);
  const cursor at{source_, first->start, last->end};
  auto kind = function ? B.mk_ResolutionProperty_Function() : B.mk_ResolutionProperty_Predicate();
  auto arityNode =
      number.node ? B.mk_ResolutionProperty_Arity(at, sym(number)) : B.mk_ResolutionProperty_DummyArity();
  auto ellipsisNode =
      ellipsis.node ? B.mk_ResolutionProperty_Ellipsis(at) : B.mk_ResolutionProperty_NoEllipsis();
  return B.mk_ResolutionProperties(at, kind, arityNode, ellipsisNode);
}

Value ParseSession::withAttributes(const Value& definition, const Value& attributes) {
  Value v = definition;
  v.last = const_cast<yListCell*>(static_cast<const yListCell*>(attributes.node));
  return v;
}

yList<cvx::compiler::yTree::yTerm> ParseSession::attributesOf(const Value& v) const {
  return yList<cvx::compiler::yTree::yTerm>(v.last);
}

} // namespace cvx::cgen::parser
