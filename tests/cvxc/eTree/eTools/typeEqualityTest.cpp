// Type equality over the type world: names of one domain however qualified, undeclared names,
// synonyms (of names, of arrow and built-in types, either way round, and synonym loops), generic
// applications, formal names at the top and inside boxes, meta-variables, arrow types part by
// part; the compound-flow and type-library tests; and the inline-type tools with the c508 check.
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eTools/eEquality.h"
#include "cvxc/eTree/eTools/eInlineTypes.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTools/eTypeTools.h"
#include "cvxc/eTree/eUndoSource.h"
#include "eTreeTestSupport.h"
#include "typeWorld.h"

#include <functional>
#include <optional>

namespace cvx::compiler::eTree::testing {
namespace {

// Compares pairs of types and checks the smaller type tools on one typeWorld per test. The helpers
// build fresh nodes on each call, so an expected equality has to come from structure or from a
// shared domain unless a row reuses a node on purpose. The world is built after the base SetUp and
// dropped before the base TearDown. The guard is a member, so it opens before SetUp runs and stays
// open until the fixture is destroyed, covering every helper.
class typeEqualityTest : public entityTest {
public:
  void SetUp() override {
    entityTest::SetUp();
    world.emplace(fileRegion());
    world->fx.beginClause(1);
  }
  void TearDown() override {
    // The world goes first, in the reverse of the order in SetUp, so that it never outlives what
    // the base class tears down.
    world.reset();
    entityTest::TearDown();
  }
  typeWorld& w() { return *world; }
  std::optional<typeWorld> world;
  regionGuard guard{fileRegion()};

  // A program domain of the fixture with the given type; `synonym` makes it a synonym of it.
  const eTypeExpression* domainNamed(std::u16string_view name, const eTypeExpression* type, bool synonym,
                                     std::int32_t arity = 0) {
    // The domain gets the type in both cases, and only the setSynonymType call tells a synonym
    // from a domain merely defined by that type. Calling again with the same name declares a new
    // domain, as several rows do with list and callback.
    eDomainInfo* info = eDomainInfo::_new(w().fx.at(60), arity, name, &w().fx.scope(), type);
    if (synonym) info->setSynonymType(type);
    w().fx.declareDomain(info, name);
    return w().fx.typeName(name);
  }
  // Works only for a plain type name. It unwraps the name node, which typeapplication takes in
  // place of a type expression.
  const eTypeName* nameOf(const eTypeExpression* type) { return as<eTypeExpression::typename_>(type).name; }
  // An application of a domain declared through domainNamed.
  const eTypeExpression* application(std::u16string_view name, const eTypeExpression* argument) {
    return mkTypeExpression::typeapplication(nameOf(w().fx.typeName(name)),
                                             mkList<eTypeExpression>({argument}));
  }
  // The info and the name are taken from the known type and only the scope part is new. Two
  // results with different scopes therefore still lead to one domain.
  const eTypeExpression* qualified(std::u16string_view name, std::u16string_view scope) {
    const eTypeName* base = w().typeName(name);
    const eScopeExpr* expr = mk_eScopeExpr(eScopeInfo::_new(w().fx.at(61)), {}, mkName(scope), {});
    return mkTypeExpression::typename_(mk_eTypeName(base->info, mkScopeExprOpt::scope(expr), base->name));
  }
  // The name info is new on each call and no domain is given to it, so only the name and the scope
  // can decide equality. A null scope means an unqualified name.
  const eTypeExpression* undeclared(std::u16string_view name, const char16_t* scope = nullptr) {
    const eScopeExprOpt* s =
        scope ? mkScopeExprOpt::scope(mk_eScopeExpr(eScopeInfo::_new(w().fx.at(62)), {}, mkName(scope), {}))
              : mkScopeExprOpt::noscope();
    return mkTypeExpression::typename_(mk_eTypeName(eTypeNameInfo::_new(w().fx.at(62)), s, mkName(name)));
  }
  // The defaults let a row change one part at a time. Null flows become an empty flow pattern, and
  // there is never a return type.
  const eTypeExpression* arrow(std::initializer_list<const eTypeExpression*> arguments,
                               basicTypes::predicateMode mode = basicTypes::predicateMode::pm_procedure,
                               eCallingConvention convention = eCallingConvention::cc_ravave,
                               const eFlowPattern* flows = nullptr, bool ellipsis = false) {
    return mkTypeExpression::arrowtype(
        eArrowTypeInfo::_new(w().fx.at(63), mode, convention),
        eTypeExpressionList::_fixed(mkList<eTypeExpression>(arguments)),
        ellipsis ? mkEllipsisType::ellipsis(eBaseInfo::_new(w().fx.at(63))) : mkEllipsisType::noellipsis(),
        mkTypeExpression::notypeexpression(), flows ? flows : mkFlowPattern::flowpattern({}));
  }
  // Each call makes a separate variable whose text is T, so two of them differ by number or by
  // binding. The undo source lives only inside the block, and the rows rely on the binding
  // outlasting it.
  const eTypeExpression* meta(std::uint32_t number, const eTypeExpression* bound = nullptr) {
    eTypeMetaVariableInfo* info = eTypeMetaVariableInfo::_new(u"T", number);
    if (bound) {
      eUndoSource undo;
      info->trySetType(undo, bound);
    }
    return mkTypeExpression::typemetavariable(info, u"T", number);
  }
};

// The pair is made by a function because it needs the running fixture, and because a row may have
// to declare domains before it can name them.
struct equalityRow {
  const char* what;
  std::function<std::pair<const eTypeExpression*, const eTypeExpression*>(typeEqualityTest&)> make;
  bool equal;
};

TEST_F(typeEqualityTest, typesCompareThroughDomainsSynonymsAndFormalNames) {
  using T = typeEqualityTest;
  using P = std::pair<const eTypeExpression*, const eTypeExpression*>;
  const equalityRow rows[] = {
      {"integer, integer",
       [](T& t) {
         return P{t.w().type(u"integer"), t.w().type(u"integer")};
       },
       true},
      {"integer, unsigned",
       [](T& t) {
         return P{t.w().type(u"integer"), t.w().type(u"unsigned")};
       },
       false},
      {"one domain, qualified two ways",
       [](T& t) {
         // The scopes a and b differ but the domain is the same, so the qualification is ignored.
         // For undeclared names, which have no domain to compare, the scope does count.
         return P{t.qualified(u"integer", u"a"), t.qualified(u"integer", u"b")};
       },
       true},
      {"undeclared, both unqualified",
       [](T& t) {
         return P{t.undeclared(u"x"), t.undeclared(u"x")};
       },
       true},
      {"undeclared, one qualified",
       [](T& t) {
         return P{t.undeclared(u"x"), t.undeclared(u"x", u"s")};
       },
       false},
      {"undeclared, qualified alike",
       [](T& t) {
         return P{t.undeclared(u"x", u"s"), t.undeclared(u"x", u"s")};
       },
       true},
      {"undeclared, qualified apart",
       [](T& t) {
         return P{t.undeclared(u"x", u"s"), t.undeclared(u"x", u"r")};
       },
       false},
      {"synonym of a name, that name",
       [](T& t) {
         return P{t.w().type(u"myInt"), t.w().type(u"integer")};
       },
       true},
      {"a name, its synonym",
       [](T& t) {
         return P{t.w().type(u"integer"), t.w().type(u"myInt")};
       },
       true},
      {"two synonyms of one name",
       [](T& t) {
         // Neither side is the other's direct target: both have to be resolved to integer before
         // they meet.
         return P{t.w().type(u"myInt"), t.domainNamed(u"yourInt", t.w().type(u"integer"), true)};
       },
       true},
      {"synonym of an arrow type, that arrow type",
       [](T& t) {
         return P{t.domainNamed(u"callback", t.arrow({t.w().type(u"integer")}), true),
                  t.arrow({t.w().type(u"integer")})};
       },
       true},
      {"an arrow type, its synonym",
       [](T& t) {
         return P{t.arrow({t.w().type(u"integer")}),
                  t.domainNamed(u"callback", t.arrow({t.w().type(u"integer")}), true)};
       },
       true},
      {"synonym of a built-in type, that type",
       [](T& t) {
         const eTypeExpression* builtin = t.w().domain(u"string")->_getType();
         return P{t.domainNamed(u"text", builtin, true), builtin};
       },
       true},
      {"a subtype, its super type",
       [](T& t) {
         return P{t.w().type(u"small"), t.w().type(u"integer")};
       },
       false},
      {"a domain defined as a type, not a synonym of it",
       [](T& t) {
         // This has the shape of the callback rows, but without the synonym mark. A domain defined
         // by an arrow type stays a type of its own.
         return P{t.domainNamed(u"own", t.arrow({}), false), t.arrow({})};
       },
       false},
      {"synonyms in a loop, another name",
       [](T& t) {
         // The name second is used before it is declared, which closes the loop first, second,
         // first. Following synonyms without a stop would never end here; the comparison has to
         // give up and answer false.
         const eTypeExpression* first = t.domainNamed(u"first", t.w().fx.typeName(u"second"), true);
         t.domainNamed(u"second", t.w().fx.typeName(u"first"), true);
         return P{first, t.arrow({})};
       },
       false},
      {"list(integer), list(unsigned)",
       [](T& t) {
         t.domainNamed(u"list", mkTypeExpression::compoundtype({}, mkTerm::noterm()), false, 1);
         return P{t.application(u"list", t.w().type(u"integer")),
                  t.application(u"list", t.w().type(u"unsigned"))};
       },
       false},
      {"list(integer), list(integer)",
       [](T& t) {
         t.domainNamed(u"list", mkTypeExpression::compoundtype({}, mkTerm::noterm()), false, 1);
         return P{t.application(u"list", t.w().type(u"integer")),
                  t.application(u"list", t.w().type(u"integer"))};
       },
       true},
      {"list(integer), list",
       [](T& t) {
         // A bare name matches list(integer), although list(integer) and list(unsigned) differ.
         // The parameters decide only when both sides carry them.
         const eTypeExpression* plain =
             t.domainNamed(u"list", mkTypeExpression::compoundtype({}, mkTerm::noterm()), false, 1);
         return P{t.application(u"list", t.w().type(u"integer")), plain};
       },
       true},
      {"formal name at the top",
       [](T& t) {
         return P{mkTypeExpression::formallynamedtype(t.arrow({}), u"F"), t.arrow({})};
       },
       true},
      {"formal name in a list",
       [](T& t) {
         t.domainNamed(u"list", mkTypeExpression::compoundtype({}, mkTerm::noterm()), false, 1);
         return P{t.application(u"list", mkTypeExpression::formallynamedtype(t.arrow({}), u"F")),
                  t.application(u"list", t.arrow({}))};
       },
       true},
      {"box of a formally named arrow type",
       [](T& t) {
         // A formal name is dropped at the top and in a list parameter, but around an arrow type
         // inside a box it makes the types differ. The next row shows that a boxed domain name
         // still matches.
         return P{mkTypeExpression::boxtype(mkTypeExpression::formallynamedtype(t.arrow({}), u"F")),
                  mkTypeExpression::boxtype(t.arrow({}))};
       },
       false},
      {"box of a formally named domain name",
       [](T& t) {
         return P{
             mkTypeExpression::boxtype(mkTypeExpression::formallynamedtype(t.w().type(u"integer"), u"F")),
             mkTypeExpression::boxtype(t.w().type(u"integer"))};
       },
       true},
      {"built-in types of one kind and size",
       [](T& t) {
         // Everything but the signedness of unification is the same on both sides, and the types
         // count as equal, so that attribute takes no part in the comparison.
         auto attributes = [](basicTypes::unifyOperationKind unify) {
           return mkTypeExpression::builtintype(
               mk_eTypeAttributes(minOrMax::min, mkTypeExpression::notypeexpression(), unify, 4, 4,
                                  runtime::TypeKind::pointerType));
         };
         (void)t;
         return P{attributes(basicTypes::unifyOperationKind::unifyas_signed),
                  attributes(basicTypes::unifyOperationKind::unifyas_unsigned)};
       },
       true},
      {"meta-variables of one number and text",
       [](T& t) {
         return P{t.meta(5), t.meta(5)};
       },
       true},
      {"meta-variables of two numbers",
       [](T& t) {
         return P{t.meta(5), t.meta(6)};
       },
       false},
      {"meta-variable bound to integer, integer",
       [](T& t) {
         // A binding to a named type is followed. The next row shows that a binding to an arrow
         // type is not, even when the other side is the very node that was bound.
         return P{t.meta(7, t.w().type(u"integer")), t.w().type(u"integer")};
       },
       true},
      {"meta-variable bound to an arrow type, that type",
       [](T& t) {
         const eTypeExpression* a = t.arrow({});
         return P{t.meta(8, a), a};
       },
       false},
      {"arrow types alike",
       [](T& t) {
         return P{t.arrow({t.w().type(u"integer")}), t.arrow({t.w().type(u"integer")})};
       },
       true},
      {"arrow types of two modes",
       [](T& t) {
         return P{t.arrow({}), t.arrow({}, basicTypes::predicateMode::pm_determ)};
       },
       false},
      {"arrow types of two conventions",
       [](T& t) {
         return P{t.arrow({}),
                  t.arrow({}, basicTypes::predicateMode::pm_procedure, eCallingConvention::cc_stdcall)};
       },
       false},
      {"arrow types of two argument lists",
       [](T& t) {
         return P{t.arrow({t.w().type(u"integer")}), t.arrow({t.w().type(u"unsigned")})};
       },
       false},
      {"arrow types apart only in the ellipsis",
       [](T& t) {
         // The two middle arguments repeat the defaults, as the ellipsis flag comes last. Only the
         // ellipsis differs.
         return P{t.arrow({}), t.arrow({}, basicTypes::predicateMode::pm_procedure,
                                       eCallingConvention::cc_ravave, nullptr, true)};
       },
       false},
      {"arrow types apart only in the flows",
       [](T& t) {
         // Both arrow types take one integer, so the input and output flows are the only
         // difference and must be compared in their own right.
         const eFlowPattern* in =
             mkFlowPattern::flowpattern(mkList<eFlow>({mkFlow::input(eBaseInfo::_new(t.w().fx.at(64)))}));
         const eFlowPattern* out =
             mkFlowPattern::flowpattern(mkList<eFlow>({mkFlow::output(eBaseInfo::_new(t.w().fx.at(64)))}));
         return P{t.arrow({t.w().type(u"integer")}, basicTypes::predicateMode::pm_procedure,
                          eCallingConvention::cc_ravave, in),
                  t.arrow({t.w().type(u"integer")}, basicTypes::predicateMode::pm_procedure,
                          eCallingConvention::cc_ravave, out)};
       },
       false},
      {"an arrow type without a mode, itself",
       [](T& t) {
         // The same node stands on both sides and the answer is still false, as for the range type
         // further down. A shortcut that returns true for identical pointers would break both
         // rows.
         const eTypeExpression* a = mkTypeExpression::arrowtype(
             eArrowTypeInfo::_new_instance(t.w().fx.at(65)), eTypeExpressionList::_fixed({}),
             mkEllipsisType::noellipsis(), mkTypeExpression::notypeexpression(),
             mkFlowPattern::flowpattern({}));
         return P{a, a};
       },
       false},
      {"object types of one scope",
       [](T& t) {
         return P{mkTypeExpression::objecttype(&t.w().fx.scope(), {}),
                  mkTypeExpression::objecttype(&t.w().fx.scope(), {})};
       },
       true},
      {"a range type, itself",
       [](T& t) {
         const eTypeExpression* r = t.w().integralType();
         return P{r, r};
       },
       false},
      {"type variables",
       [](T& t) {
         return P{t.w().fx.typeVariable(u"A"), t.w().fx.typeVariable(u"A")};
       },
       true},
  };
  // All rows run in order on one world, so domains declared by earlier rows are still there. Each
  // pair is compared in one direction only, which is why some synonym cases have a second row with
  // the sides swapped.
  for (const equalityRow& r : rows) {
    auto [a, b] = r.make(*this);
    EXPECT_EQ(eTypeTools::isEqual_eTypeExpression(a, b), r.equal) << r.what;
  }
}

TEST_F(typeEqualityTest, smallTests) {
  // The name string and the built-in type behind it count as equal. string and string8 do not, so
  // being some kind of string is not enough.
  EXPECT_TRUE(eTypeTools::equalTypesOrBothStrings(w().type(u"string"), w().domain(u"string")->_getType()));
  EXPECT_FALSE(eTypeTools::equalTypesOrBothStrings(w().type(u"string"), w().type(u"string8")));

  const eTerm* variable = w().fx.var(u"L");
  // The name is fixed to integer, so only the parameters can make such a term known or unknown.
  auto typelib = [&](std::initializer_list<const eTerm*> parameters) {
    return mkTerm::typelib(eTermInfo::_new(w().fx.at(66)), w().typeName(u"integer"),
                           mkList<eTerm>(parameters));
  };
  EXPECT_TRUE(eTypeTools::isStaticallyKnown_TypeLibraryExpression_list({}));
  // The search goes down through nested parameters: one typelib inside another, with no variable
  // at any level, is known. A variable one level down, or after a known element, makes the whole
  // list unknown.
  EXPECT_TRUE(
      eTypeTools::isStaticallyKnown_TypeLibraryExpression_list(mkList<eTerm>({typelib({typelib({})})})));
  EXPECT_FALSE(
      eTypeTools::isStaticallyKnown_TypeLibraryExpression_list(mkList<eTerm>({typelib({variable})})));
  EXPECT_FALSE(
      eTypeTools::isStaticallyKnown_TypeLibraryExpression_list(mkList<eTerm>({typelib({}), variable})));

  const eTypeExpression* typeVariable = w().fx.typeVariable(u"A");
  EXPECT_TRUE(eTypeTools::isIllegalTypeForCompoundFlow(typeVariable));
  EXPECT_TRUE(eTypeTools::isIllegalTypeForCompoundFlow(mkTypeExpression::boxtype(typeVariable)));
  // The type variable is reached through two steps, the binding and then the box. An unbound
  // meta-variable is accepted, and so is a list of A, because the parameters of an application are
  // not searched.
  EXPECT_TRUE(eTypeTools::isIllegalTypeForCompoundFlow(meta(9, mkTypeExpression::boxtype(typeVariable))));
  EXPECT_FALSE(eTypeTools::isIllegalTypeForCompoundFlow(meta(10)));
  EXPECT_FALSE(eTypeTools::isIllegalTypeForCompoundFlow(w().application(u"list", {typeVariable})));
}

TEST_F(typeEqualityTest, inlineTypes) {
  // The three types separate the two conditions for inline subtyping. text10 and text20 differ
  // only in count, while text10 and bytes10 differ only in the type inside.
  const eTypeExpression* text10 = w().application(u"$inline_10", {w().type(u"string")});
  const eTypeExpression* text20 = w().application(u"$inline_20", {w().type(u"string")});
  const eTypeExpression* bytes10 = w().application(u"$inline_10", {w().type(u"string8")});
  // Both checks compare pointers: the result is the parameter node itself, and a type that is not
  // inline comes back unchanged.
  EXPECT_EQ(eTypeTools::_removeInline(text10), as<eTypeExpression::typeapplication>(text10).parameters[0]);
  const eTypeExpression* integer = w().type(u"integer");
  EXPECT_EQ(eTypeTools::_removeInline(integer), integer);
  // A count of 10 fits into 20 and into 10, but 20 does not fit into 10. The smaller count does
  // not help bytes10, whose inner type differs, nor integer, which is not inline at all.
  EXPECT_TRUE(eTypeTools::isInlineSubtyping(text10, text20));
  EXPECT_TRUE(eTypeTools::isInlineSubtyping(text10, text10));
  EXPECT_FALSE(eTypeTools::isInlineSubtyping(text20, text10));
  EXPECT_FALSE(eTypeTools::isInlineSubtyping(bytes10, text20));
  EXPECT_FALSE(eTypeTools::isInlineSubtyping(integer, text20));
  EXPECT_TRUE(eTypeTools::isInlineApplicationOfType(text10, w().type(u"string")));

  eDomainInfo* structure = eDomainInfo::_new(w().fx.at(67), 0, u"record", &w().fx.scope(),
                                             mkTypeExpression::compoundtype({}, mkTerm::noterm()));
  // The mark is what lets this compound type be inlined: point is compound too and is refused
  // below.
  structure->isFunctorlessUnion(true);
  w().fx.declareDomain(structure, u"record");
  // Built like record except for the arity of 1, so the refusal of cell below comes from its being
  // generic.
  eDomainInfo* generic = eDomainInfo::_new(w().fx.at(67), 1, u"cell", &w().fx.scope(),
                                           mkTypeExpression::compoundtype({}, mkTerm::noterm()));
  generic->isFunctorlessUnion(true);
  w().fx.declareDomain(generic, u"cell");
  EXPECT_TRUE(eTypeTools::typeCanBeInlined(w().type(u"string")));
  EXPECT_TRUE(eTypeTools::typeCanBeInlined(w().type(u"string8")));
  EXPECT_TRUE(eTypeTools::typeCanBeInlined(w().fx.typeName(u"record")));
  EXPECT_FALSE(eTypeTools::typeCanBeInlined(w().fx.typeName(u"cell")));
  EXPECT_FALSE(eTypeTools::typeCanBeInlined(integer));
  EXPECT_FALSE(eTypeTools::typeCanBeInlined(w().type(u"point")));

  EXPECT_TRUE(eTypeTools::typeCanBeBoxed(w().type(u"real")));
  EXPECT_TRUE(eTypeTools::typeCanBeBoxed(w().type(u"integer64")));
  // A box passes even though the integer inside it does not, so the answer comes from the box and
  // not from its content.
  EXPECT_TRUE(eTypeTools::typeCanBeBoxed(mkTypeExpression::boxtype(integer)));
  EXPECT_FALSE(eTypeTools::typeCanBeBoxed(integer));
  EXPECT_FALSE(eTypeTools::typeCanBeBoxed(w().type(u"char")));
  EXPECT_FALSE(eTypeTools::typeCanBeBoxed(w().type(u"string")));
  EXPECT_FALSE(eTypeTools::typeCanBeBoxed(text10));
}

// The count has to cover the text and one closing character. With a count of 5, abcd needs 5 and
// fits, while abcde needs 6 and is reported. Even the empty text needs 1.
TEST_F(typeEqualityTest, textLiteralsOverrunningAnInlineCountAreReported) {
  const eTypeExpression* count10 = w().application(u"$inline_10", {w().type(u"string")});
  struct row {
    const char16_t* text;
    std::uint32_t count;
    std::size_t reports;
  };
  const row rows[] = {{u"abcd", 5, 0}, {u"abcde", 5, 1},      {u"", 1, 0},
                      {u"a", 1, 1},    {u"abcdefghi", 10, 0}, {u"abcdefghij", 10, 1}};
  for (const row& r : rows) {
    // Clears what earlier rows recorded, so that the number of messages below belongs to this row
    // alone. The flush after the check has to come before the messages are read.
    messageMgr::reset();
    eTermInfo* info = eTermInfo::_new(w().fx.at(70));
    eTypeTools::overrunCheck_InlineLiteral(*info, mkLiteral::string(r.text), r.count);
    messageMgr::flush();
    const auto recorded = messageMgr::recordedMessages();
    // An assertion rather than an expectation, because the first message is indexed below and has
    // to exist.
    ASSERT_EQ(recorded.size(), r.reports)
        << std::string(r.text, r.text + std::char_traits<char16_t>::length(r.text));
    if (r.reports) {
      EXPECT_EQ(recorded[0].code, 508u);
      EXPECT_EQ(recorded[0].position, w().fx.at(70));
      // The message must state the needed size, not the length: abcde gives "has size 6 which".
      // Copying the digits one by one into the wide string works because they are plain ASCII.
      const std::string size = std::to_string(std::char_traits<char16_t>::length(r.text) + 1);
      const std::u16string needed = u"has size " + std::u16string(size.begin(), size.end()) + u" which";
      EXPECT_NE(recorded[0].text.find(needed), std::u16string::npos);
    }
  }
  // Not a text: never reported.
  messageMgr::reset();
  // The count of 0 would be too small for any text, so only the kind of the literal keeps this
  // silent. There is no reset afterwards, so a report from here would spoil the total at the end.
  eTypeTools::overrunCheck_InlineLiteral(*eTermInfo::_new(w().fx.at(71)), mkLiteral::character(u'x'), 0);
  // A literal against both its type and its context type of count 10: reported twice.
  eTermInfo* both = eTermInfo::_new(w().fx.at(72), count10, count10);
  eTypeTools::checkLiteral_ifInlined(*both, mkLiteral::string(u"0123456789ab"));
  // The context type is a plain string without a count, so only the literal's own type can be
  // overrun.
  eTermInfo* typeOnly = eTermInfo::_new(w().fx.at(73), count10, w().type(u"string"));
  eTypeTools::checkLiteral_ifInlined(*typeOnly, mkLiteral::string(u"0123456789ab"));
  messageMgr::flush();
  // The total is 0 for the character, 2 for the literal with two inline types and 1 for the
  // literal with one.
  EXPECT_EQ(messageMgr::recordedMessages().size(), 3u);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
