// A one-line text of a term's shape for the walker tests: formulas and operations by a short
// name with their parts in parentheses, names and calls as written ("and(pre_xa(),xa)"), so an
// expected tree can be written by hand in a table row.
#pragma once

#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/eTree.h"

#include <string>

namespace cvx::compiler::eTree::testing {

// Each UTF-16 unit is converted to one char on its own, with no encoding step, so names used in
// expected trees should be plain ASCII: u"pre_xa" gives "pre_xa".
inline std::string shapeText(std::u16string_view text) {
  return std::string(text.begin(), text.end());
}

// Declared ahead because the list overload below calls it while its own definition calls the list
// overload.
inline std::string shapeOf(const eTerm* t);

// The comma goes in front of each element once the text has content, so a and b give "a,b" and an
// empty list gives an empty text. The caller adds the brackets.
inline std::string shapeOf(eList<eTerm> terms) {
  std::string out;
  for (const eTerm* t : terms) out += (out.empty() ? "" : ",") + shapeOf(t);
  return out;
}

// Only a variable has a name to show; different locations of other kinds give the same "_" and
// cannot be told apart by shape.
inline std::string shapeOf(const eLocation* l) {
  if (is<eLocation::variablename>(l)) return shapeText(as<eLocation::variablename>(l).name.text);
  return "_";
}

// Recurses through the parts and leaves out information objects, scopes and types, so equal texts
// do not prove equal trees. The call depth follows the depth of the term, which matters for very
// long chains.
inline std::string shapeOf(const eTerm* t) {
  auto two = [](const char* name, const eTerm* a, const eTerm* b) {
    return std::string(name) + "(" + shapeOf(a) + "," + shapeOf(b) + ")";
  };
  auto one = [](const char* name, const eTerm* a) { return std::string(name) + "(" + shapeOf(a) + ")"; };
  using K = eTerm::Kind;
  switch (static_cast<K>(t->kind)) {
  // An absent part is written out rather than left empty, so a conditional without an else part
  // reads "if(c,a,noterm)".
  case K::noterm:
    return "noterm";
  case K::andterm:
    return two("and", as<eTerm::andterm>(t).left, as<eTerm::andterm>(t).right);
  case K::orterm:
    return two("or", as<eTerm::orterm>(t).left, as<eTerm::orterm>(t).right);
  case K::notterm:
    return one("not", as<eTerm::notterm>(t).goal);
  case K::cutscope:
    return one("cutscope", as<eTerm::cutscope>(t).goal);
  case K::tobooleanoperation:
    return one("toBoolean", as<eTerm::tobooleanoperation>(t).goal);
  case K::box:
    return one("box", as<eTerm::box>(t).value);
  case K::unbox:
    return one("unbox", as<eTerm::unbox>(t).value);
  case K::conversionoperation:
    return one("convert", as<eTerm::conversionoperation>(t).term);
  case K::hasdomainterm:
    return one("hasDomain", as<eTerm::hasdomainterm>(t).term);
  case K::foreachterm:
    return two("foreach", as<eTerm::foreachterm>(t).generator, as<eTerm::foreachterm>(t).body);
  case K::finallyterm:
    return two("finally", as<eTerm::finallyterm>(t).goal, as<eTerm::finallyterm>(t).always);
  case K::findalloperation:
    return two("findall", as<eTerm::findalloperation>(t).collected, as<eTerm::findalloperation>(t).goal);
  case K::unify:
    return two("unify", as<eTerm::unify>(t).left, as<eTerm::unify>(t).right);
  case K::ifthenelseterm: {
    const auto& x = as<eTerm::ifthenelseterm>(t);
    return "if(" + shapeOf(x.condition) + "," + shapeOf(x.thenPart) + "," + shapeOf(x.elsePart) + ")";
  }
  case K::trapterm: {
    const auto& x = as<eTerm::trapterm>(t);
    return "trap(" + shapeOf(x.goal) + "," + shapeOf(x.error) + "," + shapeOf(x.handler) + ")";
  }
  // The parts are separated by semicolons: value, then the branches in order, then the otherwise
  // part, as in "case(v;a;b;noterm)". Only the branch of a match is shown, not what it matches.
  case K::commoncase: {
    const auto& x = as<eTerm::commoncase>(t);
    std::string out = "case(" + shapeOf(x.value);
    for (const eCaseMatch* c : x.cases) out += ";" + shapeOf(c->branch);
    return out + ";" + shapeOf(x.otherwise) + ")";
  }
  case K::bind:
    return "bind(" + shapeOf(as<eTerm::bind>(t).where) + "," + shapeOf(as<eTerm::bind>(t).value) + ")";
  case K::factoperation: {
    const auto& x = as<eTerm::factoperation>(t);
    // A result that is not a location is written "_", the same text as an unnamed location.
    const std::string where =
        is<eFactLocation::location>(x.result) ? shapeOf(as<eFactLocation::location>(x.result).where) : "_";
    return "fact(" + shapeOf(x.fact) + "," + where + "," + shapeOf(x.second) + ")";
  }
  case K::location:
    return shapeOf(as<eTerm::location>(t).where);
  // The scope is dropped, so a qualified and an unqualified use of p both read "p".
  case K::namedterm:
    return shapeText(as<eTerm::namedterm>(t).selector->name.text);
  case K::objectselectorapplication: {
    const auto& x = as<eTerm::objectselectorapplication>(t);
    return shapeOf(x.object) + ":" + shapeText(x.selector->name.text);
  }
  // The parentheses stay when there are no arguments, which keeps the call "a()" apart from the
  // name "a".
  case K::termapplication:
    return shapeOf(as<eTerm::termapplication>(t).applied) + "(" +
           shapeOf(as<eTerm::termapplication>(t).arguments) + ")";
  // The referenced term is not entered: a term that holds a reference to itself would otherwise
  // recurse without end.
  case K::termreference:
    return "ref";
  case K::constant:
    return "constant";
  case K::typelib:
    return "typelib";
  case K::anonymouspredicateterm: {
    const auto& x = as<eTerm::anonymouspredicateterm>(t);
    // A closure shows its captured terms and not its body; the lambda form below is for a
    // predicate that is no closure yet.
    if (x.info->isClosure()) {
      std::string captured;
      for (const eTerm* c : x.info->capturedTerms()) captured += (captured.empty() ? "" : ",") + shapeOf(c);
      return "closure(" + captured + ")";
    }
    // A missing parameter list reads "none" and an empty one reads as nothing: "lambda(none;r;b)"
    // against "lambda(;r;b)".
    return "lambda(" + (x.arguments ? shapeOf(*x.arguments) : std::string("none")) + ";" + shapeOf(x.result) +
           ";" + shapeOf(x.body) + ")";
  }
  // The kind number keeps a mismatch traceable for kinds that have no text of their own here.
  default:
    return "term" + std::to_string(t->kind);
  }
}

} // namespace cvx::compiler::eTree::testing
