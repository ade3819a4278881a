// Type expressions and flow patterns as phase 3 builds them from parsed declarations: the
// declaration name a namespace path folds into, qualified names, numeric domains with their
// bounds unevaluated, arrow types from their first flow pattern, and the shapes of compound and
// list flows with the arity and ellipsis checks of a flow pattern.
#include "Scope/scopeFixture.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/y2eTranslator/y2eDeclarations.h"
#include "termText.h"

#include <gtest/gtest.h>

namespace cvx::compiler::y2eTranslator::testing {
namespace {

using Lines = std::vector<std::string>;
using yTree::testing::parsedText;
using yTree::testing::recordedLines;

// Translates type expressions and predicate flow patterns from small parsed declarations and
// compares a compact rendering with expected strings. typeText recurses through typeListText and
// passes names, ranges and flow patterns to smaller printers, while bounds and sizes are terms and
// go to termText. The fixture offers two routes: domainTypes translates each domain's type
// expression by itself, and predicatePatterns translates the declarations of a whole scope body
// into a new implementation and reads the patterns back from its members. Both drop the parser's
// messages first, so recordedLines then holds what the translation reported.
std::string typeText(const eTypeExpression* type);

std::string typeListText(eList<eTypeExpression> types) {
  std::string out;
  for (const eTypeExpression* t : types) out += (out.empty() ? "" : ",") + typeText(t);
  return out;
}

std::string scopeText(const eScopeExpr* scope) {
  std::string out;
  for (const eNamespaceName* n : scope->namespacePath) out += narrow(n->name.text) + "\\";
  // The symbol is printed here and not the written text; typeNameText shows both where they
  // differ.
  out += narrow(std::u16string_view(scope->name.symbol));
  if (!scope->parameters.empty()) out += "{" + typeListText(scope->parameters) + "}";
  return out;
}

// The declaration name (the symbol), then the written name in brackets where it differs.
std::string typeNameText(const eTypeName* name) {
  std::string out;
  if (eTree::is<eScopeExprOpt::scope>(name->scope))
    out = scopeText(eTree::as<eScopeExprOpt::scope>(name->scope).expr) + "::";
  const std::u16string_view symbol(name->name.symbol);
  out += narrow(symbol);
  // For a\b\t the symbol holds the whole path and the written text only t, which prints as
  // a\b\t<t>; for integer the two agree and the brackets are left out.
  if (symbol != name->name.text) out += "<" + narrow(name->name.text) + ">";
  return out;
}

std::string flowText(const eFlow* flow) {
  if (eTree::is<eFlow::input>(flow)) return "i";
  if (eTree::is<eFlow::output>(flow)) return "o";
  // What is neither input nor output is taken as compound. List flows arrive in this form too:
  // [i|o] prints as |(i,o), and the empty list as a functor without components, "[]()".
  const auto& compound = eTree::as<eFlow::compound>(flow);
  std::string out = narrow(std::u16string_view(compound.functor->name.symbol)) + "(";
  bool first = true;
  for (const eFlow* component : compound.components) {
    out += (first ? "" : ",") + flowText(component);
    first = false;
  }
  return out + ")";
}

std::string patternText(const eFlowPattern* pattern) {
  if (eTree::is<eFlowPattern::anyflowpattern>(pattern)) return "anyflow";
  const bool ellipsis = eTree::is<eFlowPattern::flowpatternwithellipsis>(pattern);
  // The two alternatives keep their flows in separate fields, so the right one has to be picked
  // before the shared printing below.
  const eList<eFlow> flows = ellipsis ? eTree::as<eFlowPattern::flowpatternwithellipsis>(pattern).flows
                                      : eTree::as<eFlowPattern::flowpattern>(pattern).flows;
  std::string out;
  for (const eFlow* flow : flows) out += (out.empty() ? "" : ",") + flowText(flow);
  // Without flows the ellipsis stands alone, "(...)"; after flows it needs a comma, "(i,...)".
  if (ellipsis) out += out.empty() ? "..." : ",...";
  return "(" + out + ")";
}

std::string rangeText(const eRange* range) {
  // Absent bounds are noterm, so a type without a range prints noterm..noterm.
  return termText(range->lower) + ".." + termText(range->upper);
}

std::string typeText(const eTypeExpression* type) {
  using K = eTypeExpression::Kind;
  switch (static_cast<K>(type->kind)) {
  case K::notypeexpression:
    return "none";
  case K::formallynamedtype: {
    const auto& t = eTree::as<eTypeExpression::formallynamedtype>(type);
    return typeText(t.type) + " " + narrow(t.formalName);
  }
  case K::typename_:
    return typeNameText(eTree::as<eTypeExpression::typename_>(type).name);
  case K::typevariable: {
    const eTypeVariable* v = eTree::as<eTypeExpression::typevariable>(type).variable;
    if (eTree::is<eTypeVariable::anonymous>(v))
      return "_" + std::to_string(eTree::as<eTypeVariable::anonymous>(v).info->_getSequenceNumber());
    const auto& named = eTree::as<eTypeVariable::name>(v);
    // The "@" marks a scope parameter, which keeps it apart from an ordinary type variable of the
    // same name.
    return (named.isScopeParameter ? "@" : "") + narrow(named.variable.text);
  }
  case K::typeapplication: {
    const auto& t = eTree::as<eTypeExpression::typeapplication>(type);
    return typeNameText(t.name) + "{" + typeListText(t.parameters) + "}";
  }
  case K::arrowtype: {
    const auto& t = eTree::as<eTypeExpression::arrowtype>(type);
    // Indexed by the numeric value of the calling convention, so the order must follow that
    // enumeration, and a value added there needs its entry here or the index runs past the end.
    static const char* const conventions[] = {"", "ravave", "c", "stdcall", "apicall", "nocall"};
    std::string arguments = typeListText(t.arguments->_getListOrEmpty());
    if (eTree::is<eEllipsisType::ellipsis>(t.ellipsis)) arguments += arguments.empty() ? "..." : ",...";
    std::string out = "(" + arguments + ")";
    // A missing return type is a node of its own and not null; it is left out here, where typeText
    // would print "none".
    if (!eTree::is<eTypeExpression::notypeexpression>(t.returnType)) out += "->" + typeText(t.returnType);
    // The mode is optional; "-" stands for an arrow type that carries none.
    const auto mode = t.info->_tryGetMode();
    return out + " " + (mode ? narrow(basicTypes::_predicateMode2String(*mode)) : std::string("-")) + " " +
           conventions[static_cast<int>(t.info->_getCallingConvention())] + " " + patternText(t.flowPattern) +
           " arity" + std::to_string(t.info->originalArity());
  }
  case K::integraltype: {
    const auto& t = eTree::as<eTypeExpression::integraltype>(type);
    // The base is null when only a range is given, as in [255 .. 0], and prints as "-"; an absent
    // size prints as noterm.
    return "int(" + (t.base ? typeNameText(t.base) : "-") + "," + rangeText(t.range) + "," +
           termText(t.sizeInBits) + ")";
  }
  case K::floattype: {
    const auto& t = eTree::as<eTypeExpression::floattype>(type);
    return "float(" + (t.base ? typeNameText(t.base) : "-") + "," + rangeText(t.range) + "," +
           termText(t.digits) + ")";
  }
  default:
    return "?type";
  }
}

class TypeTranslation : public eTree::testing::scopeTest {
protected:
  void SetUp() override {
    scopeTest::SetUp();
    resetState();
  }
  // The type of each domain of the text's first domains section, translated on its own.
  Lines domainTypes(std::string_view text) {
    source_ = std::make_unique<parsedText>(text);
    messageMgr::reset();
    if (!source_->tree) return {"<no parse>"};
    Lines out;
    // The first unit is cast to a scope without a test, so the text must begin with one.
    for (const yScopeBodyItem* item : yTree::as<yTree::yUnit::scope>(source_->tree->units.front()).body) {
      if (!yTree::is<yScopeBodyItem::usualsection>(item)) continue;
      const yUsualSection* section = yTree::as<yScopeBodyItem::usualsection>(item).section;
      if (!yTree::is<yUsualSection::domainssection>(section)) continue;
      for (const yDomainDeclaration* d : yTree::as<yUsualSection::domainssection>(section).declarations) {
        // Each domain must be defined by a type expression, because the definition is cast without
        // asking for its kind.
        const auto& definition = yTree::as<yTree::yDomainDefinition::typeexpression>(d->definition);
        // Only the expression is translated, not the section around it, so names such as tree and
        // s::t can be used without being declared in the text.
        out.push_back(typeText(_translateTypeExpression(definition.type)));
      }
    }
    return out;
  }
  // The flow pattern of each predicate member the text's first scope makes in an implementation.
  Lines predicatePatterns(std::string_view text) {
    source_ = std::make_unique<parsedText>(text);
    messageMgr::reset();
    if (!source_->tree) return {"<no parse>"};
    // Named c like the scope in the texts, whose declarations are translated into it below.
    eScope* scope = implementation(u"c");
    translateScopeDeclarations(yTree::as<yTree::yUnit::scope>(source_->tree->units.front()).body, scope);
    Lines out;
    supportOf(scope)._getMemberDeclaration_nd([&](const eMemberDeclaration* d) {
      // The cast expects an arrow type, so the texts given to this helper may declare nothing but
      // predicates.
      const auto& arrow = eTree::as<eTypeExpression::arrowtype>(eTools::_getMemberInfo(d)->_getType());
      out.push_back(patternText(arrow.flowPattern));
      return true;
    });
    return out;
  }
  std::unique_ptr<parsedText> source_;
};

TEST_F(TypeTranslation, TypeExpressions) {
  // The results come in the order of the declarations. The arrow types also show what is filled in
  // when left out: the function domain gets the mode procedure and one input flow for each
  // argument, (i,i), and onlyEllipsis gets (...).
  EXPECT_EQ(domainTypes("class c\n"
                        "domains\n"
                        "  plain = integer.\n"
                        "  inPath = a\\b\\t.\n"
                        "  fromRoot = \\a\\t.\n"
                        "  qualified = s::t.\n"
                        "  applied = tree{integer X, s::t}.\n"
                        "  reversed = [255 .. 0].\n"
                        "  sized = unsigned bitsize 8.\n"
                        "  exact = real digits 15.\n"
                        "  bounded = digits 10 [0.0 .. 1.0].\n"
                        "  first = (integer X, ...) determ (i, ...) (o, o).\n"
                        "  function = (integer, string) -> boolean Result language c.\n"
                        "  onlyEllipsis = (...) nondeterm.\n"
                        "  scopeParameter = @Element.\n"
                        "end class c\n"),
            (Lines{"integer", "a\\b\\t<t>", "\\a\\t<t>", "s::t", "tree{integer X,s::t}",
                   // Bounds and sizes stay terms, unevaluated and unchecked.
                   "int(-,int(255)..int(0),noterm)", "int(unsigned,noterm..noterm,int(8))",
                   "float(real,noterm..noterm,int(15))", "float(-,real(0)..real(1),int(10))",
                   // Only the first flow pattern of an arrow type is read.
                   "(integer X,...) determ ravave (i,...) arity1",
                   "(integer,string)->boolean Result procedure c (i,i) arity2",
                   "(...) nondeterm ravave (...) arity0", "@Element"}));
  // Even the reversed range 255 to 0 must pass without a message at this stage.
  EXPECT_EQ(recordedLines(), Lines{});
}

// A faulty pattern is reported but still gives a usable one: a wrong number of flows is kept as
// written, the unknown flow x becomes i, and an ellipsis the declaration lacks is dropped. List
// flows nest like list terms, so [i,o|[i]] becomes |(i,|(o,|(i,[]()))).
TEST_F(TypeTranslation, FlowPatterns) {
  struct Case {
    std::string_view declaration;
    std::string pattern;
    Lines messages;
  } cases[] = {
      {"p : (integer, integer) (i,o).", "(i,o)", {}},
      {"p : (integer, integer) (i).",
       "(i)",
       {"3,26 c257 The flow pattern '(i)' has a wrong number of arguments"}},
      {"p : (integer) (i,o).",
       "(i,o)",
       {"3,17 c257 The flow pattern '(i,o)' has a wrong number of arguments"}},
      {"p : (integer, ...) (i, ...).", "(i,...)", {}},
      // The declaration's ellipsis decides, not the written flows.
      {"p : (integer, ...) (i).", "(i,...)", {}},
      {"p : (integer) (i, ...).", "(i)", {"3,21 c243 Illegal flow pattern '...'"}},
      {"p : (integer) (x).", "(i)", {"3,18 c243 Illegal flow pattern 'x'"}},
      {"p : (t) (f(i,o)).", "(f(i,o))", {}},
      {"p : (t) ([i|o]).", "(|(i,o))", {}},
      {"p : (t) ([i]).", "(|(i,[]()))", {}},
      {"p : (t) ([]).", "([]())", {}},
      {"p : (t) ([i,o|[i]]).", "(|(i,|(o,|(i,[]()))))", {}},
      {"p : (t) anyflow.", "anyflow", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.declaration);
    // Each text declares one predicate, so exactly one pattern is expected.
    EXPECT_EQ(
        predicatePatterns("implement c\npredicates\n  " + std::string(c.declaration) + "\nend implement c\n"),
        Lines{c.pattern});
    // Must follow the call above, which clears the messages and then translates.
    EXPECT_EQ(recordedLines(), c.messages);
  }
}

} // namespace
} // namespace cvx::compiler::y2eTranslator::testing
