// The subtype relation in its normal and literal columns, with and without the answers kept during
// a run, equality types, boxes and bounds, arity mismatches, and that no test leaves a binding.
#include "cvxc/TypeAnalysis/namedSubtypeAnswers.h"
#include "cvxc/TypeAnalysis/typeAnalysisServices.h"
#include "cvxc/TypeAnalysis/typeConstraintSupport.h"
#include "cvxc/eTree/eTools/eSubtypes.h"
#include "typeAnalysisTestSupport.h"

#include <cstring>
#include <functional>

namespace cvx::compiler::eTree::testing {
namespace {

namespace tcs = typeConstraintSupport;
using M = eTypeMetaVariableInfo::literalSubtype;

// Puts pairs of types to isSubType and holds each answer against a written expectation, under the
// normal or the literal mark. One table of domain names drives two tests, one asking plainly and
// one asking twice inside a keepingScope, so that kept answers must agree with computed ones.
// Other tests build domains, meta-variables, boxes and inline applications through the fixture,
// and read the variables' bindings afterwards where a question could have set them. The remaining
// ones cover the helpers around the relation: boxing and unboxing, bounds, and argument counts
// with an ellipsis.
class subtypeRulesTest : public typeAnalysisTest {};

// Whether `sub` is a subtype of `super` under the normal and under the literal rules.
struct row {
  // Both names pass through name() and t(), so they must be names that the fixture can turn into a
  // type.
  const char* sub;
  const char* super;
  bool normal;
  // In the tables here this differs from `normal` for one pair, unsigned < integer64, which is
  // false under the normal rules and true under the literal ones. That row is what shows the two
  // columns being told apart.
  bool literal;
};

// Built-in domains by name.
const row builtInRows[] = {
    {"integer", "integer", true, true},
    {"integer", "integerNative", true, true},
    {"integer", "integer64", true, true},
    {"integer", "real", true, true},
    {"integer", "real32", true, true},
    {"unsigned", "integer", false, false},
    {"unsigned", "integer64", false, true},
    {"unsigned", "unsigned64", true, true},
    {"unsigned", "unsignedNative", true, true},
    {"unsigned", "real", true, true},
    {"$integerUnsignedLiteral", "$integerUnsignedLiteral", true, true},
    {"$integerUnsignedLiteral", "$integerUnsigned64Literal", true, true},
    {"$integerUnsignedLiteral", "integer", true, true},
    {"$integerUnsignedLiteral", "unsigned", true, true},
    {"$integerUnsignedLiteral", "integerNative", true, true},
    {"$integerUnsignedLiteral", "unsignedNative", true, true},
    {"$integerUnsignedLiteral", "integer64", true, true},
    {"$integerUnsignedLiteral", "unsigned64", true, true},
    {"$integerUnsignedLiteral", "real32", true, true},
    {"$integerUnsignedLiteral", "real", true, true},
    {"$integerUnsignedLiteral", "string", false, false},
    {"integer", "$integerUnsignedLiteral", false, false},
    {"$integerUnsigned64Literal", "$integerUnsigned64Literal", true, true},
    {"$integerUnsigned64Literal", "integer64", true, true},
    {"$integerUnsigned64Literal", "unsigned64", true, true},
    {"$integerUnsigned64Literal", "real", true, true},
    {"$integerUnsigned64Literal", "real32", false, false},
    {"$integerUnsigned64Literal", "integer", false, false},
    {"integer64", "$integerUnsigned64Literal", false, false},
    {"$symbolStringLiteral", "$symbolStringLiteral", false, false},
    {"$symbolStringLiteral", "string", true, true},
    {"$symbolStringLiteral", "symbol", true, true},
    {"$symbolStringLiteral", "pointer", true, true},
    {"$symbolStringLiteral", "string8", false, false},
    {"string", "$symbolStringLiteral", false, false},
    {"symbol", "string", true, true},
    {"string", "symbol", false, false},
    {"small", "integer", true, true},
    {"small", "small", true, true},
    {"small", "int32", false, false},
    {"myInt", "integer", true, true},
    {"int8", "integer", true, true},
    {"shape", "shape", true, true},
    {"point", "point", true, true},
};

// Widens byte by byte, which gives the right text for ASCII names. The pointer must not be null,
// as strlen reads through it.
std::u16string name(const char* text) {
  return std::u16string(text, text + std::strlen(text));
}

TEST_F(subtypeRulesTest, normalAndLiteralColumns) {
  for (const row& r : builtInRows) {
    // EXPECT rather than ASSERT, so a wrong row is reported with its names and the remaining rows
    // are still asked.
    EXPECT_EQ(tcs::isSubType(M::normal, t(name(r.sub)), t(name(r.super))), r.normal)
        << r.sub << " < " << r.super << " normal";
    EXPECT_EQ(tcs::isSubType(M::literal, t(name(r.sub)), t(name(r.super))), r.literal)
        << r.sub << " < " << r.super << " literal";
  }
}

TEST_F(subtypeRulesTest, answersKeptDuringARunAreTheRulesAnswers) {
  // While answers are kept, the first pass fills the table and the second reads it: each answer
  // is for its own pair in its own column, asked by the types or by classified sides.
  const namedSubtypeAnswers::keepingScope keeping;
  // The pass is the outermost loop, so all pairs have been asked under both marks before one is
  // repeated in the second pass. If the answers were kept by pair without the mark, unsigned <
  // integer64 would give its normal false again to the literal question, which expects true.
  for (const char* pass : {"first", "second"})
    for (const row& r : builtInRows)
      for (const auto& [mark, expected] :
           {std::pair{M::normal, r.normal}, std::pair{M::literal, r.literal}}) {
        EXPECT_EQ(tcs::isSubType(mark, t(name(r.sub)), t(name(r.super))), expected)
            << pass << " pass: " << r.sub << " < " << r.super << (mark == M::normal ? " normal" : " literal");
        // The sides are built anew for this question and asked after the plain types. Even in the
        // first pass the same pair has thus just been answered under this mark, and both ways of
        // asking must agree.
        tcs::subtypeSide sub(t(name(r.sub)));
        tcs::subtypeSide super(t(name(r.super)));
        EXPECT_EQ(tcs::isSubType(mark, sub, super), expected)
            << pass << " pass, sides: " << r.sub << " < " << r.super;
      }
}

TEST_F(subtypeRulesTest, aNewRunForgetsTheAnswersOfTheLastOne) {
  // A parent given to a domain between two runs, or while none runs, counts at once.
  const auto parentless = [&](std::u16string_view domainName) {
    // An empty functor list and no term give a domain without functors; no parent is set here, so
    // a parent can be added later in the test.
    return domain(domainName, mkTypeExpression::compoundtype({}, mkTerm::noterm()));
  };
  const eMemberDeclaration* area = parentless(u"area");
  const eMemberDeclaration* zone = parentless(u"zone");
  const eMemberDeclaration* plot = parentless(u"plot");
  {
    // The inner block ends the run: the scope's destructor has to come before the parent is
    // changed below.
    const namedSubtypeAnswers::keepingScope keeping;
    // A false answer is wanted here, since a kept "no" is what would hide the parent that zone
    // gets next.
    EXPECT_FALSE(tcs::isSubType(M::normal, nameOf(zone), nameOf(area)));
    EXPECT_FALSE(tcs::isSubType(M::normal, nameOf(plot), nameOf(zone)));
  }
  // Changes the domain in place, so the very same pair of names now has the opposite answer. The
  // next scope must compute it again instead of finding the earlier false.
  static_cast<eDomainInfo*>(zone->info)->setSuperType(nameOf(area));
  {
    const namedSubtypeAnswers::keepingScope keeping;
    EXPECT_TRUE(tcs::isSubType(M::normal, nameOf(zone), nameOf(area)));
  }
  // No scope is alive at this point, so the false given here must not be remembered either: the
  // same question two lines on expects true.
  EXPECT_FALSE(tcs::isSubType(M::normal, nameOf(plot), nameOf(zone)));
  static_cast<eDomainInfo*>(plot->info)->setSuperType(nameOf(zone));
  EXPECT_TRUE(tcs::isSubType(M::normal, nameOf(plot), nameOf(zone)));
  const namedSubtypeAnswers::keepingScope keeping;
  // Needs both parents set above: plot goes up to zone and zone to area.
  EXPECT_TRUE(tcs::isSubType(M::normal, nameOf(plot), nameOf(area)));
}

TEST_F(subtypeRulesTest, literalAndBuiltInRulesSeeThroughBoxes) {
  // isSubType takes one box off each side; the literal and built-in rules look through the rest.
  const row rows[] = {
      {"$integerUnsignedLiteral", "integer", true, true},
      {"integer", "$integerUnsignedLiteral", false, false},
      {"$integerUnsigned64Literal", "integer64", true, true},
      {"$integerUnsigned64Literal", "integer", false, false},
      {"$symbolStringLiteral", "string", true, true},
      {"string", "$symbolStringLiteral", false, false},
      {"unsigned", "integer64", false, true},
      {"integer64", "integer", false, false},
  };
  // The parameter `name` hides the function name(), which is why the widening is written out
  // again. With zero boxes the plain type comes back.
  const auto boxed = [&](const char* name, int boxes) {
    const eTypeExpression* type = t(std::u16string(name, name + std::strlen(name)));
    for (int k = 0; k < boxes; ++k) type = box(type);
    return type;
  };
  // With {2, 0} one box is left on the sub side after isSubType has taken its own, with {0, 2} one
  // on the super side, and with {3, 3} two on both. The false rows matter as much as the true
  // ones: looking through boxes must not make integer64 fit integer.
  for (const row& r : rows)
    for (const auto& [subBoxes, superBoxes] : {std::pair{2, 0}, std::pair{0, 2}, std::pair{3, 3}}) {
      EXPECT_EQ(tcs::isSubType(M::normal, boxed(r.sub, subBoxes), boxed(r.super, superBoxes)), r.normal)
          << r.sub << " (" << subBoxes << " boxes) < " << r.super << " (" << superBoxes << ") normal";
      EXPECT_EQ(tcs::isSubType(M::literal, boxed(r.sub, subBoxes), boxed(r.super, superBoxes)), r.literal)
          << r.sub << " (" << subBoxes << " boxes) < " << r.super << " (" << superBoxes << ") literal";
    }
}

TEST_F(subtypeRulesTest, equalityTypesAndMetaVariables) {
  const eMemberDeclaration* list = domain(u"list", mkTypeExpression::notypeexpression());
  const eTypeExpression* v = meta(u"V");
  // A meta-variable is a subtype of an equality type, bound only for the test.
  EXPECT_TRUE(tcs::isSubType(M::normal, application(list, {t(u"integer")}), application(list, {v})));
  EXPECT_EQ(binding(v), nullptr);
  // Applications are compared by equality: no covariance.
  EXPECT_FALSE(
      tcs::isSubType(M::normal, application(list, {t(u"integer")}), application(list, {t(u"integer64")})));
  // An unbound meta-variable against a built-in domain: kinds decide, and its kind is none.
  EXPECT_FALSE(tcs::isSubType(M::normal, v, t(u"integer")));
  // The same variable on both sides holds without a binding, unlike the question against integer
  // just above.
  EXPECT_TRUE(tcs::isSubType(M::normal, v, v));
  EXPECT_EQ(binding(v), nullptr);

  // Two functors make this compound domain an equality type, so the unbound variable is accepted
  // on either side of it below.
  const eTypeExpression* two = nameOf(domain(
      u"pair", mkTypeExpression::compoundtype(
                   mkList<eMemberDeclaration>({w().declaration(u"integer"), w().declaration(u"string")}),
                   mkTerm::noterm())));
  EXPECT_TRUE(tcs::isEqType(two));
  EXPECT_TRUE(tcs::isSubType(M::normal, two, v));
  EXPECT_TRUE(tcs::isSubType(M::normal, v, two));
  EXPECT_EQ(binding(v), nullptr);
  EXPECT_FALSE(tcs::isEqType(t(u"point"))); // a compound domain without two functors
  EXPECT_FALSE(tcs::isEqType(t(u"integer")));
  EXPECT_TRUE(tcs::isEqType(box(w().fx.typeVariable(u"A"))));
  // An inline application is no equality type, in line with inlineForms, where two different ones
  // stand in a one-way subtype relation.
  EXPECT_FALSE(tcs::isEqType(w().application(u"$inline_10", {t(u"string")})));
  EXPECT_TRUE(tcs::isEqType(application(list, {t(u"string")})));
}

TEST_F(subtypeRulesTest, aChainOfDeclaredParentDomains) {
  // area <- zone <- plot: each step up is a normal subtype; nothing goes down.
  const auto child = [&](std::u16string_view name, const eMemberDeclaration* parent) {
    const eMemberDeclaration* d = domain(name, mkTypeExpression::compoundtype({}, mkTerm::noterm()));
    // The parent is given after the domain is made, through an unchecked cast that relies on
    // `info` being an eDomainInfo. A parent must therefore be created before its child, as the
    // order area, zone, plot does.
    if (parent) static_cast<eDomainInfo*>(d->info)->setSuperType(nameOf(parent));
    return d;
  };
  const eMemberDeclaration* area = child(u"area", nullptr);
  const eMemberDeclaration* zone = child(u"zone", area);
  const eMemberDeclaration* plot = child(u"plot", zone);
  for (const M mark : {M::normal, M::literal}) {
    EXPECT_TRUE(tcs::isSubType(mark, nameOf(zone), nameOf(area)));
    EXPECT_TRUE(tcs::isSubType(mark, nameOf(plot), nameOf(area)));
    // A box on the sub side alone does not stop the walk up to the parent.
    EXPECT_TRUE(tcs::isSubType(mark, box(nameOf(plot)), nameOf(zone)));
    EXPECT_FALSE(tcs::isSubType(mark, nameOf(area), nameOf(zone)));
    EXPECT_FALSE(tcs::isSubType(mark, nameOf(zone), nameOf(plot)));
  }
}

TEST_F(subtypeRulesTest, inlineForms) {
  const eTypeExpression* ten = w().application(u"$inline_10", {t(u"string")});
  const eTypeExpression* twenty = w().application(u"$inline_20", {t(u"string")});
  // The relation runs one way, from $inline_10 to $inline_20, although both are applied to the
  // same argument.
  EXPECT_TRUE(tcs::isSubType(M::normal, ten, twenty));
  EXPECT_FALSE(tcs::isSubType(M::normal, twenty, ten));
  EXPECT_TRUE(tcs::isSubType(M::normal, ten, t(u"string")));
  EXPECT_TRUE(tcs::isSubType(M::normal, t(u"$symbolStringLiteral"), ten));
}

TEST_F(subtypeRulesTest, theTreeToolsAskTypeAnalysis) {
  // The compiler gives type analysis's services to the tree; here they are given by hand.
  treeServices services;
  // The services are filled before they are put in force. Being declared later, `inForce` is
  // destroyed first, so the services outlive their use.
  typeAnalysis::addTreeServices(services);
  treeServicesInForce inForce(services);
  EXPECT_TRUE(eTypeTools::isSubtype(t(u"integer"), t(u"integer64")));
  EXPECT_FALSE(eTypeTools::isSubtype(t(u"integer64"), t(u"integer")));
}

TEST_F(subtypeRulesTest, boxesAndBounds) {
  using B = eTypeMetaVariableInfo::boxUnbox;
  const eTypeExpression* integer64 = t(u"integer64");
  const eTypeExpression* boxed = box(integer64);
  // These comparisons are by pointer: a pull that finds the box already there must hand back the
  // same object, not an equal new one.
  EXPECT_EQ(tcs::_boxUnbox_pull(B::box, boxed), boxed);
  EXPECT_TRUE(is<eTypeExpression::boxtype>(tcs::_boxUnbox_pull(B::box, integer64)));
  EXPECT_EQ(tcs::_boxUnbox_pull(B::unbox, boxed), integer64);
  // Push works the opposite way to pull: pushing `box` takes a box off, or leaves an unboxed type
  // as it is, and pushing `unbox` puts one on.
  EXPECT_EQ(tcs::_boxUnbox_push(B::box, integer64), integer64);
  EXPECT_EQ(tcs::_boxUnbox_push(B::box, boxed), integer64);
  EXPECT_TRUE(is<eTypeExpression::boxtype>(tcs::_boxUnbox_push(B::unbox, integer64)));
  EXPECT_EQ(tcs::_boxUnbox_pull(B::nothing, integer64), integer64);

  const cursor where = w().fx.at(40);
  EXPECT_EQ(tcs::_mk_lowerBound(M::literal, t(u"integer"), where).literal, M::literal);
  // A lower bound asked for as literal falls back to normal for small and for an unbound
  // meta-variable, while integer keeps the mark. The upper bound on small keeps it too.
  EXPECT_EQ(tcs::_mk_lowerBound(M::literal, t(u"small"), where).literal, M::normal);
  EXPECT_EQ(tcs::_mk_lowerBound(M::literal, meta(), where).literal, M::normal);
  EXPECT_EQ(tcs::_mk_upperBound(M::literal, t(u"small"), where).literal, M::literal);
  const auto normal = tcs::_mk_lowerBound(M::normal, t(u"integer"), where);
  EXPECT_EQ(tcs::_orLiteral_bound(M::normal, normal).literal, M::normal);
  // The marks combine like an "or": literal with a normal bound gives literal, normal with normal
  // stays normal, and the bound's kind is untouched.
  EXPECT_EQ(tcs::_orLiteral_bound(M::literal, normal).literal, M::literal);
  EXPECT_EQ(tcs::_orLiteral_bound(M::literal, normal).kind, eTypeMetaVariableInfo::boundKind::lower);
  const auto unboxed = tcs::_boxUnbox_bound(B::unbox, tcs::_mk_upperBound(M::normal, boxed, where));
  EXPECT_EQ(unboxed.type, integer64);
  EXPECT_EQ(unboxed.kind, eTypeMetaVariableInfo::boundKind::upper);

  const eTypeExpression* v = meta();
  const auto deep = tcs::isTypeMetaVariable(box(box(v)));
  // Must be an ASSERT, because the lines below dereference `deep`.
  ASSERT_TRUE(deep);
  EXPECT_EQ(deep->info, info(v));
  EXPECT_EQ(deep->boxed, tcs::boxedVariable::boxedvariable);
  EXPECT_EQ(tcs::isTypeMetaVariable(v)->boxed, tcs::boxedVariable::nobox);
  EXPECT_FALSE(tcs::isTypeMetaVariable(t(u"integer")));
}

TEST_F(subtypeRulesTest, argumentMismatches) {
  const eEllipsisType* none = mkEllipsisType::noellipsis();
  const eEllipsisType* dots = mkEllipsisType::ellipsis(eBaseInfo::_new(cursor{}));
  const auto one = mkList<eTypeExpression>({t(u"integer")});
  const auto two = mkList<eTypeExpression>({t(u"integer"), t(u"string")});
  EXPECT_TRUE(tcs::isArgumentMismatch(one, none, two, none));
  // The ellipsis on the shorter list makes up for the missing argument, one against two. Without
  // it the same counts are a mismatch, and the rule holds with the lists exchanged.
  EXPECT_FALSE(tcs::isArgumentMismatch(one, dots, two, none));
  EXPECT_TRUE(tcs::isArgumentMismatch(two, none, one, none));
  EXPECT_FALSE(tcs::isArgumentMismatch(two, none, one, dots));
  EXPECT_FALSE(tcs::isArgumentMismatch(two, none, two, none));
}

} // namespace
} // namespace cvx::compiler::eTree::testing
