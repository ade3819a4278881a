// Unification: the pair table (outcome and the bindings it leaves), the undo-free tests, arrow
// types with free argument lists and ellipses, flow-pattern and ellipsis acceptance, the
// diagnostics, and that a failed trial leaves no binding behind.
#include "cvxc/TypeAnalysis/typeUnification.h"

#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eValidityInfo.h"
#include "typeAnalysisTestSupport.h"

#include <functional>
#include <vector>

namespace cvx::compiler::eTree::testing {
namespace {

namespace tu = typeUnification;
using FP = eFlowPattern;

// Builders for flows, flow patterns and arrow types, on top of the shared fixture. They are public
// because the row lambdas below reach them through a typeUnificationTest&, while the test bodies
// belong to classes that TEST_F derives from this one; C++ forbids a derived class to use
// protected members through a reference to its base.
class typeUnificationTest : public typeAnalysisTest {
public:
  // A call makes a new flow with its own info, so two in() flows are different objects. The rows
  // that accept (i,o) against (i,o) therefore depend on comparing flows by structure, not by
  // address.
  const eFlow* in() { return mkFlow::input(eBaseInfo::_new(cursor{})); }
  const eFlow* out() { return mkFlow::output(eBaseInfo::_new(cursor{})); }
  // A functor flow: compound(u"f", {in()}) stands for f(i).
  const eFlow* compound(std::u16string_view functor, std::initializer_list<const eFlow*> flows) {
    return mkFlow::compound(eBaseInfo::_new(cursor{}),
                            mk_eFunctor(eNamedTermInfo::_new(cursor{}), mkName(functor)),
                            mkList<eFlow>(flows));
  }
  // A pattern with exactly the listed flows, in contrast to flowsEllipsis(), whose pattern leaves
  // room for more flows after them.
  const FP* flows(std::initializer_list<const eFlow*> list) {
    return mkFlowPattern::flowpattern(mkList<eFlow>(list));
  }
  const FP* flowsEllipsis(std::initializer_list<const eFlow*> list) {
    return mkFlowPattern::flowpatternwithellipsis(mkList<eFlow>(list));
  }

  // The tests fill this struct by position, as in {{v}, false, false, false, nullptr, u}. Three
  // neighbouring members are bool, so changing their order would still compile and quietly build
  // other arrow types.
  struct arrowSpec {
    std::vector<const eTypeExpression*> arguments;
    // When set, arrow() makes an open argument list and ignores `arguments`.
    bool freeArguments = false;
    bool ellipsis = false;
    // Chooses the info of a use instead of that of a declared procedure type. This decides whether
    // an ellipsis accepts extra arguments; see the flow-pattern rows.
    bool instance = false;
    const FP* pattern = nullptr; // nullptr: allin
    // nullptr gives the arrow type without a result.
    const eTypeExpression* result = nullptr;
  };
  // Builds the arrow type node directly from its parts. Free argument lists, ellipses, instances
  // and chosen flow patterns can so be combined freely, which the fixture's procedure() does not
  // offer.
  const eTypeExpression* arrow(const arrowSpec& s) {
    eArrowTypeInfo* i = s.instance ? eArrowTypeInfo::_new_instance(cursor{}, eCallingConvention::cc_ravave)
                                   : eArrowTypeInfo::_new(cursor{}, basicTypes::predicateMode::pm_procedure,
                                                          eCallingConvention::cc_ravave);
    // A free list starts open and can be bound later by unification; a fixed one holds its types
    // from the start, and an empty `arguments` then means no arguments rather than unknown ones.
    eTypeExpressionList* list =
        s.freeArguments
            ? eTypeExpressionList::_free()
            : eTypeExpressionList::_fixed(mkList<eTypeExpression>(
                  std::span<const eTypeExpression* const>(s.arguments.data(), s.arguments.size())));
    return mkTypeExpression::arrowtype(i, list,
                                       s.ellipsis ? mkEllipsisType::ellipsis(eBaseInfo::_new(cursor{}))
                                                  : mkEllipsisType::noellipsis(),
                                       s.result ? s.result : mkTypeExpression::notypeexpression(),
                                       s.pattern ? s.pattern : mkFlowPattern::allin(cursor{}));
  }
};

// Each row unifies a pair made fresh for it and checks the outcome and what the named
// meta-variables are bound to afterwards (nullptr: unbound).
TEST_F(typeUnificationTest, pairTableWithTheBindingsLeft) {
  // The domains have no defining type and no declared parameter count, so the rows may apply list
  // to one argument or to two.
  const eMemberDeclaration* list = domain(u"list", mkTypeExpression::notypeexpression());
  const eMemberDeclaration* tree = domain(u"tree", mkTypeExpression::notypeexpression());
  struct row {
    const char* name;
    std::function<void(typeUnificationTest&, const eTypeExpression* v, const eTypeExpression* u,
                       const eTypeExpression*& a, const eTypeExpression*& b)>
        pair;
    bool unifies;
    std::function<const eTypeExpression*(typeUnificationTest&)> vBinding; // nullptr: V stays unbound
    // Records just whether U is bound afterwards, not to what.
    bool uBound;
  };
  using T = typeUnificationTest;
  // The box rows come in pairs. A box around integer is dropped: box(integer) unifies with
  // integer, and V against box(integer) becomes plain integer. A box around integer64 counts: it
  // does not unify with integer64 from either side, and V keeps box(integer64). The row with
  // box(box(V)) shows that a doubled box equals a single one without binding V.
  const row rows[] = {
      {"V with itself", [](T&, auto v, auto, auto& a, auto& b) { a = v, b = v; }, true, nullptr, false},
      {"V with U binds V to U", [](T&, auto v, auto u, auto& a, auto& b) { a = v, b = u; }, true,
       [](T&) -> const eTypeExpression* { return nullptr; }, false},
      {"integer with V binds V", [](T& x, auto v, auto, auto& a, auto& b) { a = x.t(u"integer"), b = v; },
       true, [](T& x) { return x.t(u"integer"); }, false},
      {"integer with string",
       [](T& x, auto, auto, auto& a, auto& b) { a = x.t(u"integer"), b = x.t(u"string"); }, false, nullptr,
       false},
      {"box(integer) with integer",
       [](T& x, auto, auto, auto& a, auto& b) { a = x.box(x.t(u"integer")), b = x.t(u"integer"); }, true,
       nullptr, false},
      {"box(integer64) with integer64",
       [](T& x, auto, auto, auto& a, auto& b) { a = x.box(x.t(u"integer64")), b = x.t(u"integer64"); }, false,
       nullptr, false},
      {"integer64 with box(integer64)",
       [](T& x, auto, auto, auto& a, auto& b) { a = x.t(u"integer64"), b = x.box(x.t(u"integer64")); }, false,
       nullptr, false},
      {"box(box(V)) with box(V)",
       [](T& x, auto v, auto, auto& a, auto& b) { a = x.box(x.box(v)), b = x.box(v); }, true, nullptr, false},
      {"V with box(integer64) keeps the box",
       [](T& x, auto v, auto, auto& a, auto& b) { a = v, b = x.box(x.t(u"integer64")); }, true,
       [](T& x) { return x.box(x.t(u"integer64")); }, false},
      {"V with box(integer) drops the box",
       [](T& x, auto v, auto, auto& a, auto& b) { a = v, b = x.box(x.t(u"integer")); }, true,
       [](T& x) { return x.t(u"integer"); }, false},
      {"myInt (synonym) with integer",
       [](T& x, auto, auto, auto& a, auto& b) { a = x.t(u"myInt"), b = x.t(u"integer"); }, true, nullptr,
       false},
      {"list(V) with list(string)",
       [list](T& x, auto v, auto, auto& a, auto& b) {
         // The domains agree, so the arguments are unified pairwise and V takes string.
         a = x.application(list, {v}), b = x.application(list, {x.t(u"string")});
       },
       true, [](T& x) { return x.t(u"string"); }, false},
      {"list(V) with tree(string) fails before the arguments",
       [list, tree](T& x, auto v, auto, auto& a, auto& b) {
         // Both applications have one argument and V could take string, so the different domains
         // alone make this pair fail.
         a = x.application(list, {v}), b = x.application(tree, {x.t(u"string")});
       },
       false, nullptr, false},
      {"list(V, U) with list(integer): lengths differ",
       [list](T& x, auto v, auto u, auto& a, auto& b) {
         // V would fit integer; the second argument has no partner, and neither V nor U may be
         // left bound.
         a = x.application(list, {v, u}), b = x.application(list, {x.t(u"integer")});
       },
       false, nullptr, false},
      {"V with list(V): occurs check",
       [list](T& x, auto v, auto, auto& a, auto& b) { a = v, b = x.application(list, {v}); }, false, nullptr,
       false},
      {"list(V, V) with list(integer, string) leaves V unbound",
       [list](T& x, auto v, auto, auto& a, auto& b) {
         // The first pair binds V to integer. The second then compares integer with string and
         // fails, so the binding already made must be taken back.
         a = x.application(list, {v, v}), b = x.application(list, {x.t(u"integer"), x.t(u"string")});
       },
       false, nullptr, false},
      {"no type with no type",
       [](T&, auto, auto, auto& a, auto& b) {
         a = mkTypeExpression::notypeexpression(), b = mkTypeExpression::notypeexpression();
       },
       true, nullptr, false},
      {"named type variables @A and @A",
       [](T& x, auto, auto, auto& a, auto& b) {
         a = x.w().fx.typeVariable(u"A", true), b = x.w().fx.typeVariable(u"A", true);
       },
       true, nullptr, false},
      {"named type variables with other flags",
       [](T& x, auto, auto, auto& a, auto& b) {
         // Same name as in the row before, but another flag: the flag is part of a named type
         // variable's identity.
         a = x.w().fx.typeVariable(u"A", true), b = x.w().fx.typeVariable(u"A", false);
       },
       false, nullptr, false},
      {"object types of one scope",
       [](T& x, auto, auto, auto& a, auto& b) {
         a = mkTypeExpression::objecttype(&x.w().fx.scope(), {}),
         b = mkTypeExpression::objecttype(&x.w().fx.scope(), {});
       },
       true, nullptr, false},
      {"integral types of two domains",
       [](T& x, auto, auto, auto& a, auto& b) { a = x.w().integralType(), b = x.w().integralType(); }, false,
       nullptr, false},
      {"the predicate type (V) with (integer)",
       [](T& x, auto v, auto, auto& a, auto& b) { a = x.arrow({{v}}), b = x.arrow({{x.t(u"integer")}}); },
       true, [](T& x) { return x.t(u"integer"); }, false},
      {"the predicate types (V) -> U and (integer) -> string",
       [](T& x, auto v, auto u, auto& a, auto& b) {
         // V is bound through the argument and U through the result. This is the one row that
         // expects U to be bound.
         a = x.arrow({{v}, false, false, false, nullptr, u}),
         b = x.arrow({{x.t(u"integer")}, false, false, false, nullptr, x.t(u"string")});
       },
       true, [](T& x) { return x.t(u"integer"); }, true},
      {"the predicate types (V, integer) and (string)",
       [](T& x, auto v, auto, auto& a, auto& b) {
         // The first pair would bind V to string, but integer has no partner on the right, so V
         // must end unbound.
         a = x.arrow({{v, x.t(u"integer")}}), b = x.arrow({{x.t(u"string")}});
       },
       false, nullptr, false},
  };
  for (const row& r : rows) {
    // Fresh variables per row are needed because the two-argument tryUnify keeps its bindings
    // after a success; a shared V would carry integer into the following rows.
    const eTypeExpression* v = meta(u"V");
    const eTypeExpression* u = meta(u"U");
    const eTypeExpression *a = nullptr, *b = nullptr;
    // The lambda has to set both a and b, which are null until then.
    r.pair(*this, v, u, a, b);
    EXPECT_EQ(tu::tryUnify(a, b), r.unifies) << r.name;
    const eTypeExpression* expected = r.vBinding ? r.vBinding(*this) : nullptr;
    // The expected binding here is this row's own U, which vBinding cannot reach since it gets
    // just the fixture. The row is therefore picked out by its name, and U is compared by address.
    // Renaming the row sends it to the last branch, which expects V unbound, and the test fails.
    if (std::string(r.name) == "V with U binds V to U")
      EXPECT_EQ(binding(v), u) << r.name;
    else if (expected)
      EXPECT_TRUE(binding(v) && eTools::isEqual_eTypeExpression(binding(v), expected))
          << r.name << ": " << text(binding(v));
    else
      EXPECT_EQ(binding(v), nullptr) << r.name << ": " << text(binding(v));
    // For V with U this also fixes the direction: the left variable is bound to the right one, and
    // U itself stays free.
    EXPECT_EQ(binding(u) != nullptr, r.uBound) << r.name;
  }
}

// Binding V refuses a type that holds V at any kind of place, directly or through a bound
// meta-variable, and takes one that does not; a refused binding leaves V unbound.
TEST_F(typeUnificationTest, bindingRefusesATypeThatHoldsTheVariable) {
  const eMemberDeclaration* list = domain(u"list", mkTypeExpression::notypeexpression());
  struct row {
    const char* name;
    // The lambda may bind U through `undo` before it returns the type, so that V is hidden behind
    // another variable.
    std::function<const eTypeExpression*(typeUnificationTest&, eUndoSource& undo, const eTypeExpression* v,
                                         const eTypeExpression* u)>
        type;
    bool holdsV;
  };
  using T = typeUnificationTest;
  // The rows with a bound U use the comma operator: they bind U first and then return U itself.
  // The search for V must follow that binding, as the returned type does not mention V directly.
  const row rows[] = {
      {"V", [](T&, auto&, auto v, auto) { return v; }, true},
      {"U bound to V", [](T&, auto& undo, auto v, auto u) { return info(u)->trySetType(undo, v), u; }, true},
      {"U bound to list(V)",
       [list](T& x, auto& undo, auto v, auto u) {
         // V lies two steps away here: from U to list(V), and from there to V.
         return info(u)->trySetType(undo, x.application(list, {v})), u;
       },
       true},
      {"box(V)", [](T& x, auto&, auto v, auto) { return x.box(v); }, true},
      {"formally named V",
       [](T&, auto&, auto v, auto) { return mkTypeExpression::formallynamedtype(v, u"Count"); }, true},
      {"type library of V", [](T&, auto&, auto v, auto) { return mkTypeExpression::typelibtype(v); }, true},
      {"list(integer, V)",
       [list](T& x, auto&, auto v, auto) {
         // V is the second argument, so a search that stopped after the first would miss it.
         return x.application(list, {x.t(u"integer"), v});
       },
       true},
      {"object type of V",
       [](T& x, auto&, auto v, auto) {
         return mkTypeExpression::objecttype(&x.w().fx.scope(), mkList<eTypeExpression>({v}));
       },
       true},
      {"(integer, V)",
       [](T& x, auto&, auto v, auto) {
         return x.arrow({{x.t(u"integer"), v}});
       },
       true},
      {"() -> V",
       [](T& x, auto&, auto v, auto) {
         // The argument list is empty, which leaves the result as the one place where V can be
         // found.
         return x.arrow({{}, false, false, false, nullptr, v});
       },
       true},
      {"integer", [](T& x, auto&, auto, auto) { return x.t(u"integer"); }, false},
      {"no type", [](T&, auto&, auto, auto) { return mkTypeExpression::notypeexpression(); }, false},
      {"unbound U", [](T&, auto&, auto, auto u) { return u; }, false},
      {"U bound to integer",
       [](T& x, auto& undo, auto, auto u) { return info(u)->trySetType(undo, x.t(u"integer")), u; }, false},
      {"box(U)", [](T& x, auto&, auto, auto u) { return x.box(u); }, false},
      {"list(U)", [list](T& x, auto&, auto, auto u) { return x.application(list, {u}); }, false},
      {"(U) -> integer",
       [](T& x, auto&, auto, auto u) {
         // Holding an unbound variable is no reason to refuse; it has to be V itself.
         return x.arrow({{u}, false, false, false, nullptr, x.t(u"integer")});
       },
       false},
  };
  for (const row& r : rows) {
    const eTypeExpression* v = meta(u"V");
    eUndoSource undo;
    // This must come before the attempt to bind V, because it may set up U's binding.
    const eTypeExpression* type = r.type(*this, undo, v, meta(u"U"));
    EXPECT_EQ(info(v)->trySetType(undo, type), !r.holdsV) << r.name;
    // The comparison is by address: V holds the very type it was given. For U bound to integer
    // that is U, not integer.
    EXPECT_EQ(binding(v), r.holdsV ? nullptr : type) << r.name;
  }
}

TEST_F(typeUnificationTest, theBoundListNamesEachVariableOnceTheLatestFirst) {
  const eMemberDeclaration* list = domain(u"list", mkTypeExpression::notypeexpression());
  const eTypeExpression* v = meta(u"V");
  const eTypeExpression* u = meta(u"U");
  eUndoSource source;
  // The pairs are V with integer, U with string, then V with integer again. In the third, V
  // already stands for integer, so the pair matches and adds no second entry for V; the list is U,
  // V.
  const auto bound = tu::tryUnify(source, application(list, {v, u, v}),
                                  application(list, {t(u"integer"), t(u"string"), t(u"integer")}));
  ASSERT_TRUE(bound);
  EXPECT_EQ(*bound, (tu::boundVariables{info(u), info(v)}));
  // One type against itself binds nothing more and hands back the list it was given.
  const eTypeExpression* pair = application(list, {v, meta(u"W")});
  // The earlier list goes in as the starting point. W is unbound but is met by itself, so it gains
  // no binding and no entry.
  const auto again = tu::tryUnify(source, pair, pair, *bound);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *bound);
  // Running the collected undo actions takes both bindings back, although they were made by a
  // successful call.
  source.sendAction();
  EXPECT_EQ(binding(v), nullptr);
  EXPECT_EQ(binding(u), nullptr);
}

TEST_F(typeUnificationTest, wideArgumentListsAreUnifiedFirstPairFirst) {
  // More pairs than a unification keeps in place: they are still taken first to last, and a
  // mismatch in the last pair takes every binding back.
  const eMemberDeclaration* list = domain(u"list", mkTypeExpression::notypeexpression());
  for (const bool lastFits : {true, false}) {
    SCOPED_TRACE(lastFits ? "all fit" : "the last does not fit");
    std::vector<const eTypeExpression*> left, right;
    // Built by inserting at the front, so the variable of pair 39 comes first and that of pair 0
    // last.
    tu::boundVariables latestFirst;
    for (int k = 0; k < 40; ++k) {
      // The 40 variables share the name V and differ just as objects, so results are checked by
      // info address and not by name.
      left.push_back(meta(u"V"));
      right.push_back(t(u"integer"));
      latestFirst.insert(latestFirst.begin(), info(left.back()));
    }
    left.push_back(t(u"integer"));
    // The pair at index 40 holds no variable. Its mismatch therefore shows up after 40 bindings
    // have been made.
    right.push_back(t(lastFits ? u"integer" : u"string"));
    eUndoSource source;
    const auto wide = [&](const std::vector<const eTypeExpression*>& arguments) {
      return mkTypeExpression::typeapplication(
          named(list), mkList<eTypeExpression>(std::span<const eTypeExpression* const>(arguments)));
    };
    const auto bound = tu::tryUnify(source, wide(left), wide(right));
    if (lastFits) {
      ASSERT_TRUE(bound);
      EXPECT_EQ(*bound, latestFirst);
      // One binding from the middle of the list is looked at as a sample.
      EXPECT_EQ(text(binding(left[17])), "integer");
    } else {
      EXPECT_FALSE(bound);
      // The first and the last variable bound are both checked, so undoing just one end of the
      // list would be noticed.
      EXPECT_EQ(binding(left[0]), nullptr);
      EXPECT_EQ(binding(left[39]), nullptr);
    }
    source.sendAction();
  }
}

TEST_F(typeUnificationTest, undoFreeTestsLeaveNoBinding) {
  const eTypeExpression* v = meta(u"V");
  const eTypeExpression* u = meta(u"U");
  // The test succeeds by binding V to integer, yet V is free again when the call returns.
  EXPECT_TRUE(tu::tryUnifyAndUndo(v, t(u"integer")));
  EXPECT_EQ(binding(v), nullptr);
  EXPECT_TRUE(tu::isEqualWithoutBinding(v, v));
  // tryUnify would accept this pair by binding V to U; here, needing a binding already means not
  // equal.
  EXPECT_FALSE(tu::isEqualWithoutBinding(v, u));
  EXPECT_EQ(binding(v), nullptr);
  EXPECT_EQ(binding(u), nullptr);
  // A synonym equals the type it stands for, as this needs no binding.
  EXPECT_TRUE(tu::isEqualWithoutBinding(t(u"integer"), t(u"myInt")));
  EXPECT_FALSE(tu::isEqualWithoutBinding(t(u"integer"), t(u"string")));
}

// A failure after a binding was made takes the binding back, with every form of the call.
TEST_F(typeUnificationTest, aFailedTrialLeavesNoBinding) {
  const eMemberDeclaration* list = domain(u"list", mkTypeExpression::notypeexpression());
  const eTypeExpression* v = meta(u"V");
  // Against `other`, V first takes integer, then string meets integer and the trial fails halfway.
  const eTypeExpression* halfway = application(list, {v, t(u"string")});
  const eTypeExpression* other = application(list, {t(u"integer"), t(u"integer")});
  EXPECT_FALSE(tu::tryUnify(halfway, other));
  EXPECT_EQ(binding(v), nullptr);
  eUndoSource source;
  EXPECT_FALSE(tu::tryUnify(source, halfway, other));
  EXPECT_EQ(binding(v), nullptr);
  // The failed trial must also withdraw its undo actions from the caller's source, not just reset
  // V. Otherwise a later sendAction() would run actions for bindings that no longer exist.
  EXPECT_FALSE(source.hasActionListener());
  EXPECT_FALSE(tu::tryUnifyAndUndo(halfway, other));
  EXPECT_EQ(binding(v), nullptr);
}

TEST_F(typeUnificationTest, aFreeArgumentListIsBoundUndoably) {
  // The empty braces are ignored here, since the second value asks for a free list.
  const eTypeExpression* open = arrow({{}, true});
  const eTypeExpression* fixed = arrow({{t(u"integer"), t(u"string")}});
  eUndoSource source;
  ASSERT_TRUE(tu::tryUnify(source, open, fixed));
  eList<eTypeExpression> types;
  // Reads the types through the open arrow's own list: unification filled that list in place
  // rather than making a new arrow type.
  ASSERT_TRUE(as<eTypeExpression::arrowtype>(open).arguments->_tryGetList(types));
  EXPECT_EQ(types.size(), 2u);
  // Undoing must turn the list back into an open one, not into a fixed empty one.
  source.sendAction();
  EXPECT_TRUE(as<eTypeExpression::arrowtype>(open).arguments->isOpen());
  // The other way round binds the free list on the right.
  const eTypeExpression* open2 = arrow({{}, true});
  // Without an undo source the binding stays after the call.
  ASSERT_TRUE(tu::tryUnify(fixed, open2));
  EXPECT_FALSE(as<eTypeExpression::arrowtype>(open2).arguments->isOpen());
}

TEST_F(typeUnificationTest, anEllipsisTakesExtraArgumentsAsBoxesOfFreshVariables) {
  // Stands for a procedure with one integer and an ellipsis, with flow pattern (i ...).
  const eTypeExpression* declared = arrow({{t(u"integer")}, false, true, false, flowsEllipsis({in()})});
  // A use with three inputs. The integer meets the declared argument; string and unsigned fall to
  // the ellipsis, one fresh variable for each.
  const eTypeExpression* use =
      arrow({{t(u"integer"), t(u"string"), t(u"unsigned")}, false, false, true, flows({in(), in(), in()})});
  eUndoSource source;
  const auto bound = tu::tryUnify(source, declared, use);
  ASSERT_TRUE(bound);
  // Two entries for the two extra arguments; integer against integer binds nothing.
  ASSERT_EQ(bound->size(), 2u);
  EXPECT_EQ((*bound)[0]->name(), u"InBox");
  EXPECT_EQ((*bound)[1]->name(), u"InBox");
  // The list has the latest binding first, so index 1 belongs to string, the first extra argument,
  // and index 0 to unsigned. The values are bound without a box because these types drop it, as
  // integer does in the pair table.
  EXPECT_EQ(text((*bound)[1]->_tryGetType()), "string");
  EXPECT_EQ(text((*bound)[0]->_tryGetType()), "unsigned");
  // A value that needs a box cannot pass through the ellipsis.
  EXPECT_FALSE(
      tu::tryUnify(declared, arrow({{t(u"integer"), t(u"real")}, false, false, true, flows({in(), in()})})));
  // A declared type without ellipsis does not take a use with more arguments than it has
  // flows for.
  EXPECT_FALSE(tu::tryUnify(arrow({{t(u"integer")}, false, false, false, flows({in()})}), use));
}

TEST_F(typeUnificationTest, flowPatternAcceptance) {
  // The two infos differ in being a declared type or an instance, and isSubFlowPattern and
  // subEllipsisType give different answers for them.
  eArrowTypeInfo* declared =
      eArrowTypeInfo::_new(cursor{}, basicTypes::predicateMode::pm_procedure, eCallingConvention::cc_ravave);
  eArrowTypeInfo* instance = eArrowTypeInfo::_new_instance(cursor{});
  eAnyflowInfo* anyInfo = nullptr;
  const FP* allin = mkFlowPattern::allin(cursor{});
  const FP* any = mkFlowPattern::anyflowpattern(anyInfo);
  struct row {
    const char* name;
    const FP* f1;
    const FP* f2;
    bool instance;
    bool accepted;
  };
  // f1 is the accepting side, and order matters: (i) takes (f(i)), but refuses (f(o)) because of
  // the output inside the functor. The allin pattern is stricter: it takes (i,i) but not (i,
  // f(i)), nor a pattern with an ellipsis. An ellipsis in f1 covers a further input just for an
  // instance, and not a further output.
  const row rows[] = {
      {"allin / allin", allin, allin, false, true},
      {"allin / anyflow", allin, any, false, true},
      {"allin / (i,i)", allin, flows({in(), in()}), false, true},
      {"allin / (i,o)", allin, flows({in(), out()}), false, false},
      {"allin / (i, f(i))", allin, flows({in(), compound(u"f", {in()})}), false, false},
      {"allin / (i ...)", allin, flowsEllipsis({in()}), false, false},
      {"anyflow / (o)", any, flows({out()}), false, true},
      {"anyflow / (o ...)", any, flowsEllipsis({out()}), false, true},
      {"(i,i) / allin", flows({in(), in()}), allin, false, true},
      {"(i,o) / allin", flows({in(), out()}), allin, false, false},
      {"(i,o) / (i,o)", flows({in(), out()}), flows({in(), out()}), false, true},
      {"(i) / (f(i))", flows({in()}), flows({compound(u"f", {in()})}), false, true},
      {"(i) / (f(o))", flows({in()}), flows({compound(u"f", {out()})}), false, false},
      {"(o) / (i)", flows({out()}), flows({in()}), false, false},
      {"(i) / (o)", flows({in()}), flows({out()}), false, false},
      {"(f(o)) / (f(o))", flows({compound(u"f", {out()})}), flows({compound(u"f", {out()})}), false, true},
      {"(f(o)) / (g(o))", flows({compound(u"f", {out()})}), flows({compound(u"g", {out()})}), false, false},
      {"(i) / (i ...)", flows({in()}), flowsEllipsis({in()}), false, false},
      {"(i ...) / allin", flowsEllipsis({in()}), allin, false, false},
      {"(i ...) / (i,i) declared", flowsEllipsis({in()}), flows({in(), in()}), false, false},
      {"(i ...) / (i,i) instance", flowsEllipsis({in()}), flows({in(), in()}), true, true},
      {"(i ...) / (i,o) instance", flowsEllipsis({in()}), flows({in(), out()}), true, false},
      {"(i ...) / (i ...)", flowsEllipsis({in()}), flowsEllipsis({in()}), false, true},
  };
  for (const row& r : rows)
    EXPECT_EQ(tu::isSubFlowPattern(r.f1, r.f2, r.instance ? *instance : *declared), r.accepted) << r.name;

  // The first list may be the shorter one when an ellipsis follows it; the extra input is then
  // covered.
  EXPECT_TRUE(tu::isSubFlow_eFlowList(mkList<eFlow>({in()}), mkList<eFlow>({in(), in()}),
                                      tu::maybeEllipsis::isellipsis));
  EXPECT_FALSE(
      tu::isSubFlow_eFlowList(mkList<eFlow>({in()}), mkList<eFlow>({in(), in()}), tu::maybeEllipsis::no));
  // An ellipsis adds room but does not make listed flows optional: the second input of the first
  // list finds no partner.
  EXPECT_FALSE(tu::isSubFlow_eFlowList(mkList<eFlow>({in(), in()}), mkList<eFlow>({in()}),
                                       tu::maybeEllipsis::isellipsis));

  const eEllipsisType* dots = mkEllipsisType::ellipsis(eBaseInfo::_new(cursor{}));
  const eEllipsisType* none = mkEllipsisType::noellipsis();
  EXPECT_TRUE(tu::subEllipsisType(dots, dots, *declared));
  // Even an instance cannot bring an ellipsis where the first type has none.
  EXPECT_FALSE(tu::subEllipsisType(none, dots, *instance));
  EXPECT_TRUE(tu::subEllipsisType(none, none, *declared));
  EXPECT_FALSE(tu::subEllipsisType(dots, none, *declared));
  // The info decides this combination: the same pair is refused for the declared type in the line
  // before.
  EXPECT_TRUE(tu::subEllipsisType(dots, none, *instance));
}

TEST_F(typeUnificationTest, reportsGoOnAfterTheirDiagnostic) {
  eValidityInfo* validity = eValidityInfo::_new(w().fx.at(30));
  tu::unify_cursor(*validity, w().fx.at(31, 5), t(u"integer"), t(u"string"));
  EXPECT_TRUE(validity->errorFlag());
  EXPECT_EQ(
      diagnostics(),
      (std::vector<std::string>{
          "c504 @31 The expression has type '::integer', which is incompatible with the type '::string'"}));

  // A new validity info is needed because the error flag of the first is already set.
  eValidityInfo* quiet = eValidityInfo::_new(w().fx.at(32));
  const eTypeExpression* v = meta(u"V");
  // An unbound variable is not an error: it is bound to the type of an expression without a value,
  // and no message is recorded.
  tu::expect_formula(*quiet, *quiet, v);
  EXPECT_FALSE(quiet->errorFlag());
  EXPECT_TRUE(is<eTypeExpression::notypeexpression>(binding(v)));
  tu::expect_formula(*quiet, *quiet, t(u"integer"));
  EXPECT_TRUE(quiet->errorFlag());
  // Recorded messages add up over the whole test. Two in total means the call with V added none,
  // and index 1 is the message for integer.
  ASSERT_EQ(diagnostics().size(), 2u);
  EXPECT_EQ(diagnostics()[1], "c502 @32 The expression does not produce a value");
}

} // namespace
} // namespace cvx::compiler::eTree::testing
