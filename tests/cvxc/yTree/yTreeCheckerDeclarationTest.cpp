// Phase-2 checks inside sections: domain heads and definitions, predicate and constructor
// declarations (ellipses, constructor modes and conventions, link names, flow patterns without a
// mode) and resolution entries with their arities.
#include "cvxc/yTree/yTreeChecker.h"
#include "treeMaker.h"

#include <gtest/gtest.h>

namespace cvx::compiler::yTree::testing {
namespace {

using Lines = std::vector<std::string>;
using basicTypes::predicateMode;
using basicTypes::predicateOrFunction;

// Each test builds small syntax trees by hand, runs the checker over them and compares the
// recorded diagnostics, in order, as lines of position, code and text. The section helpers wrap
// declarations in one implementation scope and end in the same check, while the smaller helpers
// make the arguments, modes, conventions and flow patterns that go into them. Line and column
// numbers are chosen freely, so an expected position names exactly one node. Messages pile up in
// shared state, so a test that checks again after an error must reset the message manager first.
class DeclarationCheck : public ::testing::Test {
protected:
  treeMaker t;
  yTreeBuilder& b = t.b();

  Lines checkInImplement(const yScopeBodyItem* item) {
    auto unit = b.mk_ScopeUnit(b.mk_ImplementScopeKind(t.at(1, 1, 9)), t.scope(1, 11, u"s"),
                               b.mk_DummyOptionalScopeExpr(), t.list({item}),
                               b.mk_ImplementScopeKind(t.at(99, 5, 9)), b.mk_DummyOptionalScopeExpr(), {});
    yTreeChecker::checkSyntaxTree(b.mk_SyntaxTree(t.at(1, 1), t.list({unit})));
    return recordedLines();
  }
  // The section has no qualifier and stands in an implementation, where predicates sections are
  // legal, so just the declarations can cause messages.
  Lines predicates(std::initializer_list<const yPredicateDeclaration*> declarations) {
    return checkInImplement(b.mk_ScopeBodyUsualSection(
        t.at(2, 1), b.mk_PredicatesSection(t.at(2, 1), t.list(declarations), b.mk_DummySectionQualifier())));
  }
  // Takes the same declaration nodes as the predicates helper. Only the enclosing section differs,
  // which lets a test show that one declaration is judged differently as a constructor.
  Lines constructors(std::initializer_list<const yPredicateDeclaration*> declarations) {
    return checkInImplement(
        b.mk_ScopeBodyUsualSection(t.at(2, 1), b.mk_ConstructorsSection(t.at(2, 1), t.list(declarations))));
  }
  Lines domains(std::initializer_list<const yDomainDeclaration*> declarations) {
    return checkInImplement(
        b.mk_ScopeBodyUsualSection(t.at(2, 1), b.mk_DomainsSection(t.at(2, 1), t.list(declarations))));
  }

  const yFormalArgument* ellipsis(unsigned line, unsigned column) {
    return b.mk_EllipsisFormalArgument(t.at(line, column, 3));
  }
  // The third argument is the length of the token, here that of the word procedure.
  const yModeWithCursor* mode(unsigned line, unsigned column) {
    return b.mk_ModeWithCursor(t.at(line, column, 9), predicateMode::pm_procedure);
  }
  const yCallingConvention* convention(unsigned line, unsigned column) {
    return b.mk_CallingConvention(t.at(line, column, 5), runtime::InsertSymbol(u"stdcall"), u"stdCall");
  }
  // Holds a single input flow one column after the start of the pattern. Two calls give two
  // separate patterns, which is what the link name rule counts.
  const yFlowPatternItem* flows(unsigned line, unsigned column) {
    return b.mk_FlowPatternItem(t.at(line, column, 3),
                                t.list({b.mk_SimpleFlow(t.at(line, column + 1), u"i")}));
  }
  // A null mode, convention or link means that the part was not written. It becomes the builder's
  // default node or the empty term, so the tree itself never holds a null there. The flow patterns
  // are passed on as they are, and an empty list means none.
  const yPredicateProperty* property(const yModeWithCursor* m, yList<yFlowPatternItem> items,
                                     const yCallingConvention* c, const yTerm* link) {
    return b.mk_PredicateProperty(m ? m : b.mk_DefaultMode(), items, c ? c : b.mk_DefaultCallingConvention(),
                                  link ? link : t.none());
  }
  // The name stands at column 5 of the given line, so tests tell declarations apart by line.
  // Without a return value the declaration gets the formula one, as for a plain predicate.
  const yPredicateDeclaration* predicate(unsigned line, yList<yFormalArgument> arguments,
                                         std::initializer_list<const yPredicateProperty*> properties = {},
                                         const yReturnValue* returnValue = nullptr) {
    return b.mk_PredicateDeclaration(t.name(line, 5, u"p"), arguments,
                                     returnValue ? returnValue : b.mk_FormulaReturnValue(),
                                     t.list(properties), {});
  }
};

TEST_F(DeclarationCheck, EllipsisOnlyAsLastArgumentAndNeverReturned) {
  auto integer = t.argument(t.type(3, 7, u"integer"));
  EXPECT_EQ(predicates({predicate(3, t.list({integer, ellipsis(3, 16)})),
                        predicate(4, t.list({ellipsis(4, 7), integer})),
                        predicate(5, {}, {}, b.mk_ReturnValue(ellipsis(5, 12)))}),
            (Lines{"4,7 c279 Illegal usage of ellipsis", "5,12 c279 Illegal usage of ellipsis"}));
  // Without the reset the two messages above would be returned again by the next check.
  messageMgr::reset();
  EXPECT_EQ(
      constructors({predicate(6, t.list({ellipsis(6, 7), integer})), predicate(7, t.list({ellipsis(7, 7)}))}),
      Lines{"6,7 c279 Illegal usage of ellipsis"});
}

TEST_F(DeclarationCheck, ConstructorsTakeNoModeConventionOrPredicateDomain) {
  // An instance of a predicate domain is another kind of declaration with no property list, so its
  // error is placed at the declared name, 5,5.
  auto instance = b.mk_DomainPredicateDeclaration(t.name(5, 5, u"new"), t.type(5, 10, u"pd"), t.none(), {});
  EXPECT_EQ(
      constructors({predicate(3, {}, {property(mode(3, 10), {}, convention(3, 20), nullptr)}),
                    predicate(4, {}, {property(nullptr, {}, convention(4, 20), nullptr)}), instance}),
      (Lines{"3,10 c164 Predicate mode and calling convention are not allowed in the constructor declaration "
             "(it is assumed to be a procedure with ravave calling convention)",
             "4,20 c164 Predicate mode and calling convention are not allowed in the constructor declaration "
             "(it is assumed to be a procedure with ravave calling convention)",
             "5,5 c171 A constructor cannot be declared as an instance of a predicate domain"}));
}

// The c166 message is placed at the link name, 3,40, and not at the second flow pattern. The first
// error must not end the check of the property.
TEST_F(DeclarationCheck, ConstructorErrorsCollectInOrder) {
  // A mode, then a link name on two flow patterns: both reported, the mode first.
  EXPECT_EQ(
      constructors({predicate(
          3, {},
          {property(mode(3, 10), t.list({flows(3, 20), flows(3, 30)}), nullptr, t.str(3, 40, u"link"))})}),
      (Lines{"3,10 c164 Predicate mode and calling convention are not allowed in the constructor declaration "
             "(it is assumed to be a procedure with ravave calling convention)",
             "3,40 c166 A link name cannot be defined for several flow patterns"}));
}

TEST_F(DeclarationCheck, LinkNames) {
  // An anyflow item counts as a flow pattern of its own, so together with one ordinary pattern it
  // makes several.
  auto anyflow = b.mk_AnyFlowPatternItem(t.at(4, 20, 7));
  EXPECT_EQ(
      predicates(
          {predicate(3, {}, {property(mode(3, 10), t.list({flows(3, 20)}), nullptr, t.str(3, 40, u"x"))}),
           predicate(4, {},
                     {property(mode(4, 10), t.list({flows(4, 30), anyflow}), nullptr,
                               t.named(4, 40, u"linkConst"))}),
           predicate(5, {}, {property(mode(5, 10), {}, nullptr, t.str(5, 40, u""))}),
           predicate(6, {}, {property(mode(6, 10), {}, nullptr, t.integer(6, 40, u"5"))})}),
      (Lines{"4,40 c166 A link name cannot be defined for several flow patterns",
             "5,40 c161 Syntax error: 'not empty string literal or constant name' is expected",
             "6,40 c200 String literal or constant is expected"}));
}

TEST_F(DeclarationCheck, FlowPatternsNeedAMode) {
  auto anyflow = b.mk_AnyFlowPatternItem(t.at(4, 20, 7));
  EXPECT_EQ(
      predicates(
          {predicate(3, {}, {property(nullptr, t.list({flows(3, 20), flows(3, 30)}), nullptr, nullptr)}),
           predicate(4, {}, {property(nullptr, t.list({anyflow}), nullptr, nullptr)}),
           predicate(5, {}, {property(mode(5, 10), t.list({flows(5, 20)}), nullptr, nullptr)})}),
      (Lines{"3,20 c170 The predicate mode must precede the flow pattern",
             "3,30 c170 The predicate mode must precede the flow pattern"}));
  // The first check has recorded two messages, which must go before an empty result can be
  // expected.
  messageMgr::reset();
  // Constructors may not state a mode, so the rule that demands one before a flow pattern cannot
  // apply to them. The same property that fails in a predicates section is quiet here.
  EXPECT_EQ(constructors({predicate(3, {}, {property(nullptr, t.list({flows(3, 20)}), nullptr, nullptr)})}),
            Lines{});
}

// Covers three definitions that fail and one that passes, each on a domain of its own.
TEST_F(DeclarationCheck, DomainDefinitions) {
  auto domain = [&](unsigned line, const yDomainDefinition* definition) {
    return b.mk_DomainDeclaration(t.at(line, 5, 10), b.mk_DomainName(t.name(line, 5, u"d")), definition, {});
  };
  // The ellipsis is the last argument, which a predicate would allow, but a functor may not have
  // one at all. Hence the error at 3,21.
  auto functor = b.mk_FunctorDeclaration(t.at(3, 10), t.name(3, 10, u"f"),
                                         t.list({t.argument(t.type(3, 12, u"integer")), ellipsis(3, 21)}));
  auto arrow = [&](std::initializer_list<const yFlowPatternItem*> items) {
    return b.mk_TypeExprDomainDefinition(b.mk_ArrowTypeExpression(
        t.at(5, 10), {}, b.mk_FormulaReturnValue(), property(mode(5, 12), t.list(items), nullptr, nullptr)));
  };
  // An arrow type may have one flow pattern. With three of them, at columns 20, 30 and 40, there
  // is a single message at the second, 5,30, and none for the third.
  EXPECT_EQ(domains({domain(3, b.mk_CompoundDomainDefinition(t.at(3, 10), t.list({functor}), t.none())),
                     domain(4, b.mk_TypeExprDomainDefinition(b.mk_NoneTypeExpression())),
                     domain(5, arrow({flows(5, 20), flows(5, 30), flows(5, 40)})),
                     domain(6, arrow({flows(5, 20)}))}),
            (Lines{"3,21 c150 Syntax error", "4,5 c161 Syntax error: 'Type Expression' is expected",
                   "5,30 c150 Syntax error"}));
}

// The head takes T and U as parameters. T is a local type variable and passes, while U is a scope
// variable and is rejected at 3,10. Parameters of a scope name follow the opposite rule, where the
// local form is the wrong one.
TEST_F(DeclarationCheck, DomainParametersAreLocal) {
  auto head = b.mk_DomainApplication(t.at(3, 5), b.mk_DomainName(t.name(3, 5, u"d")),
                                     t.list({b.mk_TypeVariableExpression(t.name(3, 7, u"T")),
                                             b.mk_GlobalTypeVariableExpression(t.name(3, 10, u"U"))}));
  auto declaration =
      b.mk_DomainDeclaration(t.at(3, 5), head, b.mk_TypeExprDomainDefinition(t.type(3, 20, u"integer")), {});
  EXPECT_EQ(
      domains({declaration}),
      Lines{
          "3,10 c177 A scope parameter '@U' cannot be used here; use a local parameter instead (e.g. 'U')"});
}

// Arity texts of predicate entries in resolve, delegate and predicates-from sections.
TEST_F(DeclarationCheck, PredicateEntryArities) {
  // One arity text, and whether the checker takes it without a message.
  struct row {
    const char16_t* text;
    bool accepted;
  };
  // The limit is 2^32 - 2, so 4294967294 passes and 4294967295, the largest 32-bit value, fails.
  // The next two do not fit in 32 bits: 4294967296 would wrap to 0 and look legal if the overflow
  // went unnoticed. The rest are not plain decimal numbers: a trailing letter, either sign, and no
  // digits at all.
  const row rows[] = {{u"0", true},           {u"4294967294", true},   {u"4294967295", false},
                      {u"4294967296", false}, {u"99999999999", false}, {u"1a", false},
                      {u"-1", false},         {u"+1", false},          {u"", false}};
  for (const row& r : rows) {
    // Each row must start without messages, or a rejected row would spoil the rows after it.
    messageMgr::reset();
    // The arity stands at 3,8, which is where the message is expected, rather than at the entry at
    // 3,5.
    auto entry =
        b.mk_PredicateResolution(t.at(3, 5), t.name(3, 5, u"p"),
                                 b.mk_ResolutionProperties(t.at(3, 7), predicateOrFunction::predicatekind,
                                                           b.mk_ResolutionProperty_Arity(t.at(3, 8), r.text),
                                                           b.mk_ResolutionProperty_NoEllipsis()));
    auto section =
        b.mk_ResolveSection(t.at(2, 1), t.list({b.mk_ExternalPredicateResolution(t.at(3, 1), entry)}));
    Lines expected;
    // The message names the largest arity that is accepted.
    if (!r.accepted)
      expected.push_back(
          "3,8 c167 An arity must be represented as a decimal number in range [0..4294967294]");
    // The streamed text names the row in a failure report, as the rows share one set of positions.
    EXPECT_EQ(checkInImplement(b.mk_ScopeBodyQualifierSection(t.at(2, 1), section)), expected)
        << narrow(r.text);
  }
}

TEST_F(DeclarationCheck, ArityIsCheckedInEveryPredicateEntryKind) {
  // The entry also has an ellipsis, which is legal in these sections and must add no message. In a
  // properties-from section it is an error.
  auto entry = [&](unsigned line) {
    return b.mk_PredicateResolution(
        t.at(line, 5), t.name(line, 5, u"p"),
        b.mk_ResolutionProperties(t.at(line, 7), predicateOrFunction::functionkind,
                                  b.mk_ResolutionProperty_Arity(t.at(line, 8), u"x"),
                                  b.mk_ResolutionProperty_Ellipsis(t.at(line, 10))));
  };
  auto resolve = b.mk_ResolveSection(
      t.at(2, 1),
      t.list({b.mk_InterfaceResolution(t.at(3, 1), t.scope(3, 1, u"i"), t.scope(3, 10, u"c")),
              b.mk_FromScopePredicateResolution(t.at(4, 1), entry(4), t.scope(4, 20, u"c")),
              b.mk_RenamePredicateResolution(t.at(5, 1), entry(5), t.scope(5, 20, u"c"), t.name(5, 30, u"q")),
              b.mk_ExternalFromPredicateResolution(t.at(6, 1), entry(6), t.integer(6, 30, u"1"))}));
  auto delegate = b.mk_DelegateSection(
      t.at(7, 1), t.list({b.mk_InterfaceDelegation(t.at(7, 1), t.scope(7, 1, u"i"), t.name(7, 10, u"f")),
                          b.mk_PredicateDelegation(t.at(8, 1), entry(8), t.name(8, 30, u"f"))}));
  const char* bad = " c167 An arity must be represented as a decimal number in range [0..4294967294]";
  // Both sections lie inside a conditional section, so the check must also descend into its
  // branch. The empty condition gives no message.
  EXPECT_EQ(checkInImplement(
                b.mk_ScopeBodyConditionSection(t.at(2, 1), t.none(),
                                               t.list({b.mk_ScopeBodyQualifierSection(t.at(2, 1), resolve),
                                                       b.mk_ScopeBodyQualifierSection(t.at(7, 1), delegate)}),
                                               {})),
            (Lines{std::string("4,8") + bad, std::string("5,8") + bad, std::string("6,8") + bad,
                   "6,30 c200 String literal or constant is expected", std::string("8,8") + bad}));
}

// Property entries: a property reads as a predicate of arity 1 or a function of arity 0.
TEST_F(DeclarationCheck, PropertyEntryArities) {
  // One property entry: its kind, arity and ellipsis, with the single message it should give.
  struct row {
    predicateOrFunction kind;
    const char16_t* arity; // nullptr: no arity
    bool withEllipsis;
    const char* expected; // nullptr: accepted
  };
  // The range in the message has one value, 1 for the predicate reading and 0 for the function
  // reading, and text that is no number gets the same message. Leaving the arity out is accepted.
  // In the last row the arity 7 would be out of range too, yet only the ellipsis at 3,10 is
  // reported.
  const row rows[] = {
      {predicateOrFunction::predicatekind, u"1", false, nullptr},
      {predicateOrFunction::predicatekind, nullptr, false, nullptr},
      {predicateOrFunction::predicatekind, u"0", false,
       "3,8 c167 An arity must be represented as a decimal number in range [1..1]"},
      {predicateOrFunction::predicatekind, u"2", false,
       "3,8 c167 An arity must be represented as a decimal number in range [1..1]"},
      {predicateOrFunction::predicatekind, u"x", false,
       "3,8 c167 An arity must be represented as a decimal number in range [1..1]"},
      {predicateOrFunction::functionkind, u"0", false, nullptr},
      {predicateOrFunction::functionkind, u"1", false,
       "3,8 c167 An arity must be represented as a decimal number in range [0..0]"},
      {predicateOrFunction::functionkind, u"x", false,
       "3,8 c167 An arity must be represented as a decimal number in range [0..0]"},
      {predicateOrFunction::functionkind, u"7", true, "3,10 c150 Syntax error"},
  };
  for (const row& r : rows) {
    messageMgr::reset();
    // A missing arity is a dummy node without a position, not a null in the tree.
    auto arity =
        r.arity ? b.mk_ResolutionProperty_Arity(t.at(3, 8), r.arity) : b.mk_ResolutionProperty_DummyArity();
    auto ellipsisNode =
        r.withEllipsis ? b.mk_ResolutionProperty_Ellipsis(t.at(3, 10)) : b.mk_ResolutionProperty_NoEllipsis();
    auto entry = b.mk_PredicateResolution(t.at(3, 5), t.name(3, 5, u"p"),
                                          b.mk_ResolutionProperties(t.at(3, 7), r.kind, arity, ellipsisNode));
    // This section is legal only in interfaces, so the scope is built here. The helper that wraps
    // items in an implementation would add a c154 message to each row.
    auto section = b.mk_PropertyFromScopeSection(t.at(2, 1), t.scope(2, 17, u"i"), t.list({entry}));
    auto unit = b.mk_ScopeUnit(b.mk_InterfaceScopeKind(t.at(1, 1), false), t.scope(1, 11, u"s"),
                               b.mk_DummyOptionalScopeExpr(),
                               t.list({b.mk_ScopeBodyQualifierSection(t.at(2, 1), section)}),
                               b.mk_InterfaceScopeKind(t.at(9, 5), false), b.mk_DummyOptionalScopeExpr(), {});
    yTreeChecker::checkSyntaxTree(b.mk_SyntaxTree(t.at(1, 1), t.list({unit})));
    Lines expected;
    // A row has at most one message, so a null pointer leaves the expected list empty.
    if (r.expected) expected.push_back(r.expected);
    EXPECT_EQ(recordedLines(), expected) << (r.arity ? narrow(r.arity) : "none");
  }
}

} // namespace
} // namespace cvx::compiler::yTree::testing
