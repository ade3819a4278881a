// Phase-2 checks of units and scopes: legal sections per scope kind, section order, qualifiers,
// closing kind and name, reserved names, scope parameters, directives, empty goals and the
// conditions of conditional units. Each case builds a small tree and compares the diagnostics.
#include "cvxc/yTree/yTreeChecker.h"
#include "treeMaker.h"

#include <gtest/gtest.h>

namespace cvx::compiler::yTree::testing {
namespace {

using Lines = std::vector<std::string>;
using yTreeChecker::section;

// Each test assembles whole units from hand-made nodes, checks them as one tree and compares the
// recorded diagnostics, in order, with the expected lines. The kind helpers and the unit builder
// supply a correct opening and closing, so a test replaces just the part it wants to break.
// Sections are made empty, which leaves their kind, place and qualifier as the things to judge.
// Recorded messages outlive a check, so a test resets the message manager before it checks again
// after an error.
class ScopeCheck : public ::testing::Test {
protected:
  treeMaker t;
  yTreeBuilder& b = t.b();

  const yScopeKind* interfaceKind(unsigned line, bool monitor = false) {
    return b.mk_InterfaceScopeKind(t.at(line, 1, 9), monitor);
  }
  const yScopeKind* classKind(unsigned line, bool monitor = false) {
    return b.mk_ClassScopeKind(t.at(line, 1, 5), monitor);
  }
  const yScopeKind* implementKind(unsigned line) { return b.mk_ImplementScopeKind(t.at(line, 1, 9)); }

  // A scope named "s" at 1,11 whose body runs from line 2 and that closes on line 9.
  const yUnit* scopeUnit(const yScopeKind* open, yList<yScopeBodyItem> body,
                         const yScopeKind* close = nullptr, const yScopeExprOpt* closeName = nullptr,
                         const yScopeExpr* name = nullptr, const yScopeExprOpt* construction = nullptr) {
    if (!close) {
      switch (open->kind) {
      case yScopeKind::Kind::interfacekind:
        close = interfaceKind(9);
        break;
      case yScopeKind::Kind::classkind:
        close = classKind(9);
        break;
      case yScopeKind::Kind::implementkind:
        close = implementKind(9);
        break;
      }
    }
    // Null for the name, construction type or closing name means the default: the name s, no
    // construction type and no closing name.
    return b.mk_ScopeUnit(open, name ? name : t.scope(1, 11, u"s"),
                          construction ? construction : b.mk_DummyOptionalScopeExpr(), body, close,
                          closeName ? closeName : b.mk_DummyOptionalScopeExpr(), {});
  }

  // Builds an empty section of the wanted kind. The qualifier sections and the usual sections are
  // different node types with different wrappers, and the order rule is about these two groups.
  const yScopeBodyItem* makeSection(section s, unsigned line) {
    // The section and the body item around it share this position, so a message reads the same
    // whichever of the two supplies it.
    basicTypes::cursor c = t.at(line, 1, 5);
    auto qualifier = [&](const yScopeQualifierSection* q) { return b.mk_ScopeBodyQualifierSection(c, q); };
    auto usual = [&](const yUsualSection* u) { return b.mk_ScopeBodyUsualSection(c, u); };
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // here when a section kind is added.
    switch (s) {
    case section::supportssection:
      return qualifier(b.mk_SupportsSection(c, {}));
    case section::inheritssection:
      return qualifier(b.mk_InheritsSection(c, {}));
    case section::opensection:
      return qualifier(b.mk_OpenSection(c, {}));
    case section::domainssection:
      return usual(b.mk_DomainsSection(c, {}));
    case section::constantssection:
      return usual(b.mk_ConstantsSection(c, {}));
    case section::factssection:
      return usual(b.mk_FactsSection(c, {}, b.mk_DummySectionQualifier(), b.mk_DummySectionName()));
    case section::predicatessection:
      return usual(b.mk_PredicatesSection(c, {}, b.mk_DummySectionQualifier()));
    case section::constructorssection:
      return usual(b.mk_ConstructorsSection(c, {}));
    case section::clausessection:
      return usual(b.mk_ClausesSection(c, {}));
    case section::propertiessection:
      return usual(b.mk_PropertiesSection(c, {}, b.mk_DummySectionQualifier()));
    case section::delegatesection:
      return qualifier(b.mk_DelegateSection(c, {}));
    case section::predicatefromsection:
      // The two from sections must name a scope. It is put at column 20, away from the section's
      // own position at column 1.
      return qualifier(b.mk_PredicateFromScopeSection(c, t.scope(line, 20, u"x"), {}));
    case section::propertyfromsection:
      return qualifier(b.mk_PropertyFromScopeSection(c, t.scope(line, 20, u"x"), {}));
    case section::resolvesection:
      return qualifier(b.mk_ResolveSection(c, {}));
    }
    // Reached only if the value is none of the enumerators listed above.
    return nullptr;
  }

  // Puts the units into one tree and checks them in a single run. It does not reset earlier
  // messages, so the result also holds whatever the same test recorded before.
  Lines check(std::initializer_list<const yUnit*> units) {
    yTreeChecker::checkSyntaxTree(b.mk_SyntaxTree(t.at(1, 1), t.list(units)));
    return recordedLines();
  }
};

TEST_F(ScopeCheck, EmptyTreeAndEmptyScopeAreQuiet) {
  EXPECT_EQ(check({}), Lines{});
  EXPECT_EQ(check({scopeUnit(classKind(1), {})}), Lines{});
}

// Which sections each scope kind allows: interface, class declaration, class implementation.
struct legality {
  // The text is the section name as the message prints it, and the three flags follow the order in
  // which the test counts the scope kinds.
  section s;
  const char* text;
  bool inInterface, inClass, inImplement;
};
// A new section kind needs a row here and a case in the section builder. The two from sections are
// legal in interfaces only, while inherits, facts, clauses, delegate and resolve are legal in
// implementations only. Constructors are barred from interfaces, and supports from class
// declarations.
const legality legalityTable[] = {
    {section::supportssection, "supports", true, false, true},
    {section::inheritssection, "inherits", false, false, true},
    {section::opensection, "open", true, true, true},
    {section::domainssection, "domains", true, true, true},
    {section::constantssection, "constants", true, true, true},
    {section::factssection, "facts", false, false, true},
    {section::predicatessection, "predicates", true, true, true},
    {section::constructorssection, "constructors", false, true, true},
    {section::clausessection, "clauses", false, false, true},
    {section::propertiessection, "properties", true, true, true},
    {section::delegatesection, "delegate", false, false, true},
    {section::predicatefromsection, "predicates from", true, false, false},
    {section::propertyfromsection, "properties from", true, false, false},
    {section::resolvesection, "resolve", false, false, true},
};

// Runs 14 sections through 3 scope kinds, which makes 42 trees with one section each. A single
// section cannot break the order rule, so c154 is the only message to expect.
TEST_F(ScopeCheck, SectionsAllowedPerScopeKind) {
  for (const legality& row : legalityTable) {
    for (int kind = 0; kind < 3; ++kind) {
      messageMgr::reset();
      // Interface and class are opened as monitors, so the table is shown to hold for monitors as
      // well.
      const yScopeKind* open = kind == 0   ? interfaceKind(1, true)
                               : kind == 1 ? classKind(1, true)
                                           : implementKind(1);
      bool allowed = kind == 0 ? row.inInterface : kind == 1 ? row.inClass : row.inImplement;
      Lines expected;
      // For example, facts with kind 0 has a false flag, so the message at 2,1 must say that the
      // section 'facts' is not allowed here.
      if (!allowed)
        expected.push_back(std::string("2,1 c154 The section '") + row.text + "' is not allowed here");
      EXPECT_EQ(check({scopeUnit(open, t.list({makeSection(row.s, 2)}))}), expected)
          << row.text << " in kind " << kind;
    }
  }
}

TEST_F(ScopeCheck, QualifierSectionsMustPrecedeUsualSections) {
  // open after predicates in an interface; predicates from may stand anywhere.
  EXPECT_EQ(check({scopeUnit(interfaceKind(1), t.list({makeSection(section::predicatessection, 2),
                                                       makeSection(section::predicatefromsection, 3),
                                                       makeSection(section::opensection, 4),
                                                       makeSection(section::supportssection, 5)}))}),
            (Lines{"4,1 c168 Invalid order of sections / see 2,1",
                   "5,1 c168 Invalid order of sections / see 2,1"}));
}

TEST_F(ScopeCheck, IllegalUsualSectionStillCountsForOrder) {
  EXPECT_EQ(check({scopeUnit(interfaceKind(1), t.list({makeSection(section::clausessection, 2),
                                                       makeSection(section::supportssection, 3)}))}),
            (Lines{"2,1 c154 The section 'clauses' is not allowed here",
                   "3,1 c168 Invalid order of sections / see 2,1"}));
  messageMgr::reset();
  // Here the late section is itself illegal. It gets both messages at 3,1, first for being illegal
  // and then for its order.
  EXPECT_EQ(check({scopeUnit(classKind(1), t.list({makeSection(section::predicatessection, 2),
                                                   makeSection(section::inheritssection, 3)}))}),
            (Lines{"3,1 c154 The section 'inherits' is not allowed here",
                   "3,1 c168 Invalid order of sections / see 2,1"}));
}

// The state of the order check belongs to the scope, not to a branch or to the whole tree.
TEST_F(ScopeCheck, OrderRunsAcrossConditionalBlocksAndRestartsPerScope) {
  // Domains stands in the then-branch and open in the else-branch. Though only one branch can be
  // chosen, they are checked in text order as one sequence, so open at 5,1 is late with respect to
  // 3,1.
  auto block = b.mk_ScopeBodyConditionSection(t.at(2, 1), t.named(2, 5, u"x"),
                                              t.list({makeSection(section::domainssection, 3)}),
                                              t.list({makeSection(section::opensection, 5)}));
  EXPECT_EQ(check({scopeUnit(implementKind(1), t.list({block})),
                   scopeUnit(implementKind(10), t.list({makeSection(section::opensection, 11)}))}),
            Lines{"5,1 c168 Invalid order of sections / see 3,1"});
}

// The message is placed at the closing kind, names the opening kind as the expected one and refers
// back to it at 1,1.
TEST_F(ScopeCheck, ClosingKindMustMatchOpeningKind) {
  EXPECT_EQ(check({scopeUnit(interfaceKind(1), {}, classKind(9))}),
            Lines{"9,1 c161 Syntax error: 'interface' is expected / see 1,1"});
  messageMgr::reset();
  // The monitor flag plays no part and is never named.
  EXPECT_EQ(check({scopeUnit(classKind(1, true), {}, classKind(9, false))}), Lines{});
  // A class monitor closed as an implementation is told to expect 'class', without mention of the
  // monitor. The preceding check recorded nothing, so no reset is needed before this one.
  EXPECT_EQ(check({scopeUnit(classKind(1, true), {}, implementKind(9))}),
            Lines{"9,1 c161 Syntax error: 'class' is expected / see 1,1"});
}

// The closing name S matches the opening name s, so the comparison ignores case. When the names
// differ, the message shows both as they were written.
TEST_F(ScopeCheck, ClosingNameMatchesBySymbolAndHasNoNamespaceOrArguments) {
  auto closing = [&](const yScopeExpr* e) { return b.mk_OptionalScopeExpr(e); };
  EXPECT_EQ(check({scopeUnit(classKind(1), {}, nullptr, closing(t.scope(9, 7, u"S")))}), Lines{});
  EXPECT_EQ(check({scopeUnit(classKind(1), {}, nullptr, closing(t.scope(9, 7, u"Other")))}),
            Lines{"9,7 c159 The closing name 'Other' differs from the opening name: 's' / see 1,11"});
  messageMgr::reset();
  // The name itself matches, but a closing name may not have a namespace in front. The error is
  // placed at the namespace, 9,7, and not at the name.
  auto spaced = b.mk_ScopeExpr2(t.name(9, 9, u"s"), t.list({t.name(9, 7, u"n")}));
  // Again the name matches, and the error is placed at the type argument, 9,9.
  auto applied = b.mk_ScopeExprApplication(t.scope(9, 7, u"s"), t.list({t.type(9, 9, u"integer")}));
  EXPECT_EQ(check({scopeUnit(classKind(1), {}, nullptr, closing(spaced)),
                   scopeUnit(classKind(1), {}, nullptr, closing(applied))}),
            (Lines{"9,7 c150 Syntax error", "9,9 c157 The closing name 's' cannot have type arguments"}));
}

// The reserved name is recognised in any mix of upper and lower case, and the message repeats the
// spelling of the source.
TEST_F(ScopeCheck, ReservedNameAndNamespaceInScopeName) {
  EXPECT_EQ(check({scopeUnit(interfaceKind(1), {}, nullptr, nullptr, t.scope(1, 11, u"OBJect"))}),
            Lines{"1,11 c169 The name 'OBJect' is reserved for a built-in interface"});
  messageMgr::reset();
  // An opening name with a namespace is rejected like a closing one, with the position of the
  // namespace, 1,11.
  auto spaced = b.mk_ScopeExpr2(t.name(1, 13, u"s"), t.list({t.name(1, 11, u"n")}));
  EXPECT_EQ(check({scopeUnit(interfaceKind(1), {}, nullptr, nullptr, spaced)}),
            Lines{"1,11 c150 Syntax error"});
}

// Four parameters go into one scope name. The scope variable U is the only legal one, and the
// others each give a different code.
TEST_F(ScopeCheck, ScopeParameters) {
  auto local = b.mk_TypeVariableExpression(t.name(1, 13, u"T"));
  auto global = b.mk_GlobalTypeVariableExpression(t.name(1, 16, u"U"));
  // The underscore is the same type of node as the local variable T, but it gets c354 rather than
  // c176. Advice to write it as a scope parameter would not help, since an anonymous one is not
  // allowed at all.
  auto anonymous = b.mk_TypeVariableExpression(t.name(1, 19, u"_"));
  // A named type is not a variable of either sort, hence c355.
  auto named = t.type(1, 22, u"integer");
  auto expr = b.mk_ScopeExprApplication(t.scope(1, 11, u"s"), t.list({local, global, anonymous, named}));
  EXPECT_EQ(
      check({scopeUnit(classKind(1), {}, nullptr, nullptr, expr)}),
      (Lines{"1,13 c176 A local parameter 'T' cannot be used here; use a scope parameter instead (e.g. '@T')",
             "1,19 c354 Anonymous parameter not allowed",
             "1,22 c355 Incorrect domain or scope parameter (variable name is expected)"}));
}

// A class declaration may state a construction type, an interface or implementation may not. The
// message is at the type, 1,15, and refers to the opening kind.
TEST_F(ScopeCheck, ConstructionTypeOnlyOnClassDeclarations) {
  auto construction = [&] { return b.mk_OptionalScopeExpr(t.scope(1, 15, u"c")); };
  EXPECT_EQ(check({scopeUnit(classKind(1), {}, nullptr, nullptr, nullptr, construction())}), Lines{});
  // Both units use the same positions, so the two messages are equal. Both are expected, as each
  // scope reports its own error.
  EXPECT_EQ(check({scopeUnit(interfaceKind(1), {}, nullptr, nullptr, nullptr, construction()),
                   scopeUnit(implementKind(1), {}, nullptr, nullptr, nullptr, construction())}),
            (Lines{"1,15 c160 A construction types can only be stated in the class declaration / see 1,1",
                   "1,15 c160 A construction types can only be stated in the class declaration / see 1,1"}));
}

// The qualifier stands at column 1 and its section at column 7, so a message shows which of the
// two is meant.
TEST_F(ScopeCheck, ClassQualifierOnlyInImplementations) {
  // A lambda builds the sections afresh for each scope, so the two trees share no nodes.
  auto sections = [&] {
    auto q = [&](unsigned line) { return b.mk_ClassSectionQualifier(t.at(line, 1, 5)); };
    return t.list<yScopeBodyItem>(
        {b.mk_ScopeBodyUsualSection(t.at(2, 7),
                                    b.mk_FactsSection(t.at(2, 7), {}, q(2), b.mk_DummySectionName())),
         b.mk_ScopeBodyUsualSection(t.at(3, 7), b.mk_PredicatesSection(t.at(3, 7), {}, q(3))),
         b.mk_ScopeBodyUsualSection(t.at(4, 7), b.mk_PropertiesSection(t.at(4, 7), {}, q(4)))});
  };
  EXPECT_EQ(check({scopeUnit(implementKind(1), sections())}), Lines{});
  // Facts is illegal in a class declaration and has the qualifier as well. The message for the
  // section at 2,7 comes before the one for the qualifier at 2,1: messages follow the order of the
  // checks, not of the columns.
  EXPECT_EQ(check({scopeUnit(classKind(1), sections())}),
            (Lines{"2,7 c154 The section 'facts' is not allowed here",
                   "2,1 c163 The section qualifier 'class' is not allowed here / see 1,1",
                   "3,1 c163 The section qualifier 'class' is not allowed here / see 1,1",
                   "4,1 c163 The section qualifier 'class' is not allowed here / see 1,1"}));
}

// Include, export, externally and options are not allowed inside a scope, while error, message and
// require are.
TEST_F(ScopeCheck, DirectivesInsideScopes) {
  auto inScope = [&](unsigned line, const yCompilerDirective* d) {
    return b.mk_ScopeBodyDirectiveInScopeSection(t.at(line, 1), d);
  };
  // Include and options are reported at their argument, export and externally at the directive.
  // The number given to options would be a wrong argument anywhere, but in a scope there is just
  // the c150 message. An empty text is accepted for error. For require, the list after the first
  // string is checked too, so the number at 8,30 fails.
  auto body = t.list({
      inScope(2, b.mk_IncludeCompilerDirective(t.str(2, 10, u"a.cvx"))),
      inScope(3, b.mk_ExportCompilerDirective(t.at(3, 1, 7), {})),
      inScope(4, b.mk_ExternallyCompilerDirective(t.at(4, 1, 11), {})),
      inScope(5, b.mk_OptionsCompilerDirective(t.integer(5, 10, u"1"))),
      inScope(6, b.mk_ErrorCompilerDirective(t.str(6, 8, u""))),
      inScope(7, b.mk_MessageCompilerDirective(t.named(7, 10, u"x"))),
      inScope(8, b.mk_RequireCompilerDirective(t.str(8, 11, u"a"), t.list({t.integer(8, 30, u"2")}))),
  });
  EXPECT_EQ(check({scopeUnit(implementKind(1), body)}),
            (Lines{"2,10 c150 Syntax error", "3,1 c150 Syntax error", "4,1 c150 Syntax error",
                   "5,10 c150 Syntax error", "7,10 c200 String literal is expected",
                   "8,30 c200 String literal is expected"}));
}

TEST_F(ScopeCheck, DirectivesOutsideScopes) {
  auto unit = [&](unsigned line, const yCompilerDirective* d) {
    return b.mk_DirectiveUnit(t.at(line, 1), d);
  };
  // All these subjects name the scope at 5,13 and differ in the component alone, so the messages
  // are placed at the component.
  auto subject = [&](const yTerm* component) {
    return b.mk_DirectiveExternallySubject_FromComponent(t.scope(5, 13, u"s"), component);
  };
  // A constant qualified by two nested scopes still counts as a constant name and is accepted.
  auto qualified = b.mk_ScopeQualifiedTerm(
      t.at(5, 40), t.scope(5, 40, u"a"),
      b.mk_ScopeQualifiedTerm(t.at(5, 43), t.scope(5, 43, u"b"), t.named(5, 46, u"c")));
  // The component follows the same rule as a link name: an empty string gives c161, a number gives
  // c200, and a string with content or a constant is expected. The last subject has no component
  // and passes.
  EXPECT_EQ(
      check({unit(1, b.mk_IncludeCompilerDirective(t.named(1, 10, u"file"))),
             unit(2, b.mk_IncludeCompilerDirective(t.str(2, 10, u""))),
             unit(3, b.mk_OptionsCompilerDirective(t.integer(3, 10, u"3"))),
             unit(4, b.mk_ExportCompilerDirective(t.at(4, 1, 7), t.list({t.scope(4, 9, u"s")}))),
             unit(5, b.mk_ExternallyCompilerDirective(
                         t.at(5, 1, 11), t.list({subject(t.str(5, 20, u"")), subject(t.named(5, 30, u"k")),
                                                 subject(qualified), subject(t.integer(5, 50, u"7")),
                                                 b.mk_DirectiveExternallySubject(t.scope(5, 60, u"z"))})))}),
      (Lines{"1,10 c200 String literal is expected", "3,10 c200 String literal is expected",
             "5,20 c161 Syntax error: 'not empty string literal or constant name' is expected",
             "5,50 c200 String literal or constant is expected"}));
}

TEST_F(ScopeCheck, EmptyGoalAndConditionalUnitConditions) {
  auto goal = [&](unsigned line, const yTerm* term) {
    return b.mk_GoalUnit(t.at(line, 1, 6), term, b.mk_EndClause(t.at(line, 20)));
  };
  auto conditional = [&](unsigned line, const yConditionalUnitExpression* condition, yList<yUnit> thenUnits) {
    return b.mk_ConditionalUnit(t.at(line, 1, 3), condition, thenUnits, {});
  };
  EXPECT_EQ(
      check(
          {goal(1, t.none()), goal(2, t.named(2, 6, u"run")),
           conditional(
               3, b.mk_ifDirectiveConditionalUnitExpression(b.mk_ExportCompilerDirective(t.at(3, 5), {})),
               t.list({goal(4, t.none())})),
           conditional(
               5, b.mk_ifDirectiveConditionalUnitExpression(b.mk_IncludeCompilerDirective(t.str(5, 5, u"x"))),
               {}),
           conditional(6, b.mk_ifFormulaConditionalUnitExpression(t.none()), {})}),
      (Lines{"1,1 c172 Empty Goal clause is not allowed", "4,1 c172 Empty Goal clause is not allowed",
             "5,5 c161 Syntax error: '#export' is expected"}));
}

} // namespace
} // namespace cvx::compiler::yTree::testing
