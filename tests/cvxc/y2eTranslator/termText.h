// Test support: a compact text of semantic terms ("and(p(X),=(X,int(1)))") that shows every
// alternative and the fields the translator decides, and the clauses of a parsed source text.
#pragma once

#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTree.h"
#include "treeMaker.h"

#include <string>

namespace cvx::compiler::y2eTranslator::testing {

using namespace eTree;
using yTree::testing::narrow;

// Renders semantic terms as compact strings, so that a test can compare a whole tree with one
// literal, and finds the clauses of a parsed tree. termText switches on the kind of a term and
// recurses into its parts, handing lists to listText, locations to locationText and literals to
// literalText. Lists and binary literals contain terms again, so those helpers lead back to
// termText, which is why it is declared ahead of them. An alternative without a branch prints as
// ?term, ?location or ?literal, so it shows up as a mismatch in the compared text.
inline std::string termText(const eTerm* term);

inline std::string listText(eList<eTerm> terms) {
  std::string out;
  // The separator depends on the text built so far: A and B give "A,B", and an empty list gives an
  // empty string.
  for (const eTerm* t : terms) out += (out.empty() ? "" : ",") + termText(t);
  return out;
}

inline std::string locationText(const eLocation* l) {
  if (eTree::is<eLocation::anonymous>(l)) return "_";
  if (eTree::is<eLocation::ellipsis>(l)) return "...";
  if (eTree::is<eLocation::variablename>(l)) return narrow(eTree::as<eLocation::variablename>(l).name.text);
  return "?location";
}

inline std::string literalText(const eLiteral* l) {
  if (eTree::is<eLiteral::integral>(l)) {
    const auto& v = eTree::as<eLiteral::integral>(l).value;
    // An unsigned value is read back from its 64 stored bits: 18446744073709551615 prints as
    // written, while the same bits read as signed would print -1.
    return "int(" +
           (v.isSigned ? std::to_string(v.value) : std::to_string(static_cast<std::uint64_t>(v.value))) + ")";
  }
  if (eTree::is<eLiteral::float_>(l)) {
    // The longest double in this format takes 24 characters, so with "real(", the closing
    // parenthesis and the terminator 31 of the 40 are used. Seventeen digits tell any two doubles
    // apart, and 2.5 still prints as 2.5.
    char text[40];
    std::snprintf(text, sizeof text, "real(%.17g)", eTree::as<eLiteral::float_>(l).value);
    return text;
  }
  if (eTree::is<eLiteral::character>(l))
    return "char(" + narrow(std::u16string(1, eTree::as<eLiteral::character>(l).value)) + ")";
  if (eTree::is<eLiteral::string>(l)) return "str(" + narrow(eTree::as<eLiteral::string>(l).value) + ")";
  // Here the elements are still terms, so $[1, K] prints as bin[int(1),K]; the native form below
  // holds plain byte values.
  if (eTree::is<eLiteral::binary>(l)) return "bin[" + listText(eTree::as<eLiteral::binary>(l).bytes) + "]";
  if (eTree::is<eLiteral::nativebinary>(l)) {
    const eBinary& b = eTree::as<eLiteral::nativebinary>(l).value;
    std::string out = "bytes(";
    for (std::uint32_t i = 0; i < b.size; ++i) out += (i ? "," : "") + std::to_string(b.bytes[i]);
    return out + ")";
  }
  return "?literal";
}

inline std::string termText(const eTerm* term) {
  using K = eTerm::Kind;
  switch (static_cast<K>(term->kind)) {
  case K::noterm:
    return "noterm";
  case K::succeedterm:
    return "succeed";
  case K::cutterm:
    return "!";
  case K::erroneousvalue:
    return "erroneous";
  case K::typeexpressionterm:
    return "type";
  case K::unify: {
    const auto& t = eTree::as<eTerm::unify>(term);
    // X = Y and X == Y are the same kind of term; the mark in the information object tells them
    // apart.
    return std::string(t.info->isMustUnify() ? "==(" : "=(") + termText(t.left) + "," + termText(t.right) +
           ")";
  }
  case K::cutscope:
    return "cs(" + termText(eTree::as<eTerm::cutscope>(term).goal) + ")";
  case K::andterm:
    return "and(" + termText(eTree::as<eTerm::andterm>(term).left) + "," +
           termText(eTree::as<eTerm::andterm>(term).right) + ")";
  case K::orterm:
    return "or(" + termText(eTree::as<eTerm::orterm>(term).left) + "," +
           termText(eTree::as<eTerm::orterm>(term).right) + ")";
  case K::ifthenelseterm: {
    const auto& t = eTree::as<eTerm::ifthenelseterm>(term);
    return "if(" + termText(t.condition) + "," + termText(t.thenPart) + "," + termText(t.elsePart) + ")";
  }
  case K::foreachterm: {
    const auto& t = eTree::as<eTerm::foreachterm>(term);
    return "foreach(" + termText(t.generator) + "," + termText(t.body) + ")";
  }
  case K::trapterm: {
    const auto& t = eTree::as<eTerm::trapterm>(term);
    // The error part is a location and not a term, hence locationText; an anonymous one prints as
    // "_".
    return "trap(" + termText(t.goal) + "," + locationText(t.error) + "," + termText(t.handler) + ")";
  }
  case K::finallyterm: {
    const auto& t = eTree::as<eTerm::finallyterm>(term);
    return "finally(" + termText(t.goal) + "," + termText(t.always) + ")";
  }
  case K::location:
    return locationText(eTree::as<eTerm::location>(term).where);
  case K::namedterm: {
    const auto& t = eTree::as<eTerm::namedterm>(term);
    std::string scope = eTree::is<eScopeExprOpt::scope>(t.scope)
                            ? narrow(eTree::as<eScopeExprOpt::scope>(t.scope).expr->name.text) + "::"
                            : "";
    return scope + narrow(t.selector->name.text);
  }
  case K::objectselectorapplication: {
    const auto& t = eTree::as<eTerm::objectselectorapplication>(term);
    return termText(t.object) + ":" + narrow(t.selector->name.text);
  }
  case K::termapplication: {
    const auto& t = eTree::as<eTerm::termapplication>(term);
    return termText(t.applied) + "(" + listText(t.arguments) + ")";
  }
  case K::factoperation: {
    const auto& t = eTree::as<eTerm::factoperation>(term);
    // The word assertz is fixed text and the operation kind is not read here, so a test that
    // depends on the kind must check the field itself.
    return "assertz(" + termText(t.fact) + ";" + termText(t.second) + ")";
  }
  case K::constant:
    return literalText(eTree::as<eTerm::constant>(term).literal);
  case K::anonymouspredicateterm: {
    const auto& t = eTree::as<eTerm::anonymouspredicateterm>(term);
    // The bars separate name, arguments, result and body. A null name prints as nothing, and a
    // null argument list as "none", which keeps it apart from an empty list "()": { = 7 } gives
    // {|none|int(7)|succeed}.
    return "{" + narrow(t.info->predicateName() ? std::u16string_view(t.info->predicateName()) : u"") + "|" +
           (t.arguments ? "(" + listText(*t.arguments) + ")" : "none") + "|" + termText(t.result) + "|" +
           termText(t.body) + "}";
  }
  default:
    return "?term";
  }
}

// "line,column-line,column" of a cursor.
inline std::string span(const cursor& c) {
  // Cursors hold packed positions that must be unpacked before line and column can be read.
  const auto a = runtime::unpackCursor(c.start);
  const auto b = runtime::unpackCursor(c.end);
  return std::to_string(a.line) + "," + std::to_string(a.column) + "-" + std::to_string(b.line) + "," +
         std::to_string(b.column);
}

// The clauses of the first clauses section of the first scope of a parsed text.
inline yTree::yList<yTree::yClause> clausesOf(const yTree::ySyntaxTree* tree) {
  // A scope without a clauses section does not end the search, which goes on with the next unit;
  // the first clauses section found is returned.
  for (const yTree::yUnit* unit : tree->units) {
    if (!yTree::is<yTree::yUnit::scope>(unit)) continue;
    for (const yTree::yScopeBodyItem* item : yTree::as<yTree::yUnit::scope>(unit).body) {
      if (!yTree::is<yTree::yScopeBodyItem::usualsection>(item)) continue;
      const yTree::yUsualSection* section = yTree::as<yTree::yScopeBodyItem::usualsection>(item).section;
      if (yTree::is<yTree::yUsualSection::clausessection>(section))
        return yTree::as<yTree::yUsualSection::clausessection>(section).clauses;
    }
  }
  // Without a clauses section the list is empty, so a caller must test it before taking the front.
  return {};
}

} // namespace cvx::compiler::y2eTranslator::testing
