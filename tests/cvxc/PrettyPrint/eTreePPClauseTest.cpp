// Clauses and clause families of the semantic-tree printer and of its variants: each expected
// text worked out from the printing rules over small hand-made clauses (facts, function
// clauses, term references with their trailer, monitor entry guards), the typed blocks of the
// typed printer, the listing's anonymous type variables and the annotations of the internal
// printer (call modes, flow comments, meta-variable numbers, tables of variables).
#include "cvxc/PrettyPrint/eTreePPInternal.h"
#include "cvxc/PrettyPrint/eTreePPVariants.h"
#include "cvxc/PrettyPrint/stringOutput.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"
#include "eTreeTestSupport.h"
#include "entityFixture.h"
#include "smallStack.h"

#include <functional>

namespace cvx::compiler::eTree::testing {
namespace {

using namespace PrettyPrint;

std::string utf8(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// What `print` writes through a printer of the type P at the given starting level.
template <class P> std::string printed(const std::function<void(P&)>& print, std::uint32_t level = 0) {
  stringOutput out;
  P printer(out, level);
  print(printer);
  return utf8(out.take());
}

class clausePrintTest : public entityTest {
protected:
  void SetUp() override {
    entityTest::SetUp();
    guard_.emplace(fileRegion());
  }
  void TearDown() override {
    guard_.reset();
    entityTest::TearDown();
  }

  // A term of the given type (an undeclared type name prints as written).
  const eTypeExpression* type(std::u16string_view name) { return fx.typeName(name); }
  const eTerm* typedName(std::u16string_view text, std::u16string_view typeName) {
    return mkTerm::namedterm(eTermInfo::_new(fx.at(8), type(typeName), type(typeName)),
                             mkScopeExprOpt::noscope(),
                             mk_eSelector(eNamedTermInfo::_new(fx.at(8)), mkName(text)));
  }
  const eTerm* typedCall(const eTerm* applied, std::initializer_list<const eTerm*> arguments,
                         std::u16string_view typeName) {
    return mkTerm::termapplication(eApplicationInfo::_new(fx.at(10), type(typeName), type(typeName)), applied,
                                   mkList<eTerm>(arguments));
  }
  const eTerm* typedVar(std::u16string_view name, std::u16string_view typeName) {
    const eTerm* v = fx.var(name);
    as<eTerm::location>(v).info->setTypeAndContextType(type(typeName));
    return v;
  }
  const eTerm* typedInteger(std::int64_t value, std::u16string_view typeName) {
    return mkTerm::constant(eTermInfo::_new(fx.at(9), type(typeName), type(typeName)),
                            mkLiteral::integral(basicTypes::compileTimeInt_ex{value, true}));
  }
  const eTerm* reference(const eTerm* term) { return eTermReferenceInfo::_mk_termReference(term); }
  const eTerm* cut() { return mkTerm::cutterm(eBaseTermInfo::_new(fx.at(6))); }

  entityFixture fx{fileRegion()};
  std::optional<regionGuard> guard_;
};

TEST_F(clausePrintTest, ClausesOfThePlainPrinter) {
  fx.beginClause(20);
  const eClause* fact = fx.clause(u"p", {fx.integer(1)}, nullptr, mkTerm::noterm());
  fx.beginClause(21);
  const eTerm* x = fx.var(u"X");
  const eClause* function = fx.clause(u"f", {x}, fx.var(u"X"), fx.call(u"q", {fx.var(u"X")}));
  fx.beginClause(22);
  const eClause* withoutArguments = fx.clause(u"g", {}, fx.integer(3), mkTerm::noterm());

  struct row {
    const char* what;
    const eClause* clause;
    const char* expected;
  };
  const row rows[] = {
      {"a fact: no body, no result", fact, "\np(1)."},
      {"a function clause: result, then the body one level deeper", function, "\nf(X) = X :-\n    q(X)."},
      {"a function fact", withoutArguments, "\ng() = 3."},
  };
  for (const row& r : rows)
    EXPECT_EQ(printed<eTreePP>([&](eTreePP& p) { p.pp_eClause(r.clause); }), r.expected) << r.what;
  EXPECT_EQ(printed<eTreePP>([&](eTreePP& p) { p.pp_eClause(function); }, 2),
            "\n        f(X) = X :-\n            q(X).")
      << "a clause printed two levels deep";
}

TEST_F(clausePrintTest, TermReferencesPrintAfterTheBodyInTheOrderMet) {
  fx.beginClause(30);
  const eTerm* first = reference(fx.integer(1));
  const eTerm* inner = reference(fx.integer(3));
  const eTerm* second = reference(fx.call(u"r", {inner}));
  const eClause* clause =
      fx.clause(u"c", {}, nullptr, fx.conj(fx.call(u"p", {first}), fx.call(u"q", {first, second})));
  fx.beginClause(31);
  // The first reference again in a later clause: printed anew with the next number.
  const eClause* next = fx.clause(u"d", {}, nullptr, fx.call(u"p", {reference(fx.integer(4)), first}));

  EXPECT_EQ(printed<eTreePP>([&](eTreePP& p) {
              p.pp_eClause(clause);
              p.pp_eClause(next);
            }),
            "\nc() :-\n"
            "    p(termReference( >>> 1 <<< )),\n"
            "    q(termReference( >>> 1 <<< ), termReference( >>> 2 <<< ))\n"
            "termReference( <<< 1 >>> ) :- \t% use: 2\n"
            "1\n"
            "termReference( <<< 2 >>> ) :- \t% use: 1\n"
            "r(termReference( >>> 3 <<< ))\n"
            "termReference( <<< 3 >>> ) :- \t% use: 1\n"
            "3."
            // Numbers go on growing over the clauses of one printer.
            "\nd() :-\n"
            "    p(termReference( >>> 4 <<< ), termReference( >>> 5 <<< ))\n"
            "termReference( <<< 4 >>> ) :- \t% use: 1\n"
            "4\n"
            "termReference( <<< 5 >>> ) :- \t% use: 1\n"
            "1.");
}

// A reference met inside its own term (a loop of the tree) prints its number there and is not
// printed again, so the trailer ends.
TEST_F(clausePrintTest, AReferenceInsideItsOwnTermEndsTheTrailer) {
  fx.beginClause(35);
  const eTerm* loop = reference(fx.integer(0));
  as<eTerm::termreference>(loop).info->term(fx.call(u"again", {loop}));
  const eClause* clause = fx.clause(u"c", {}, nullptr, fx.call(u"p", {loop}));
  EXPECT_EQ(printed<eTreePP>([&](eTreePP& p) { p.pp_eClause(clause); }),
            "\nc() :-\n"
            "    p(termReference( >>> 1 <<< ))\n"
            "termReference( <<< 1 >>> ) :- \t% use: 1\n"
            "again(termReference( >>> 1 <<< )).");
}

TEST_F(clausePrintTest, ClauseFamilies) {
  fx.beginClause(40);
  const eClause* p1 = fx.clause(u"p", {fx.integer(1)}, nullptr, mkTerm::noterm());
  eClauseInfo* guarded = fx.clauseInfo();
  fx.beginClause(41);
  const eClause* p2 = fx.clause(u"p", {fx.integer(2)}, nullptr, mkTerm::noterm());
  const eClauseFamily family = mkList<eClause>({p1, p2});

  EXPECT_EQ(printed<eTreePP>([&](eTreePP& p) { p.pp_eClauseFamily({}); }), "") << "an empty family";
  EXPECT_EQ(printed<eTreePP>([&](eTreePP& p) { p.pp_eClauseFamily(family); }),
            "\nclauses\n    p(1).\n    p(2).");
  guarded->entryGuardInfoOpt(
      eClauseInfo::entryGuardInfo{fx.at(40), u"entry", u"Entry", fx.call(u"ready", {})});
  EXPECT_EQ(printed<eTreePP>([&](eTreePP& p) { p.pp_eClauseFamily(family); }),
            "\nclauses\n    Entry guard ready().\n\n    p(1).\n    p(2).")
      << "the guard of the first clause, ended by a full stop and a line feed";
}

TEST_F(clausePrintTest, TheListingPrintsAnonymousTypeVariablesWithoutTheirNumbers) {
  eAnonymousTypeVariableInfo* info = nullptr;
  for (int i = 0; i < 5; ++i) info = eAnonymousTypeVariableInfo::_new(fx.at(50));
  ASSERT_EQ(info->_getSequenceNumber(), 5u);
  const eTypeExpression* anonymous = mkTypeExpression::typevariable(mkTypeVariable::anonymous(info));
  const eTypeExpression* named = fx.typeVariable(u"Elem");
  EXPECT_EQ(printed<eTreePP>([&](eTreePP& p) { p.pp_eTypeExpression(anonymous); }), "_#5");
  EXPECT_EQ(printed<eTreePPlisting>([&](eTreePPlisting& p) { p.pp_eTypeExpression(anonymous); }), "_");
  EXPECT_EQ(printed<eTreePPlisting>([&](eTreePPlisting& p) { p.pp_eTypeExpression(named); }), "Elem");
}

TEST_F(clausePrintTest, TheTypedPrinterFollowsEachClauseByItsTypeBlock) {
  fx.beginClause(60);
  const eTerm* call = typedCall(typedName(u"p", u"pt"), {typedVar(u"X", u"t")}, u"u");
  const eClause* typed = fx.clause(u"c", {}, nullptr, fx.conj(call, cut()));
  fx.beginClause(61);
  const eClause* untyped = fx.clause(u"e", {}, nullptr, cut());
  fx.beginClause(62);
  const eClause* fact = fx.clause(u"p", {typedInteger(1, u"i")}, nullptr, mkTerm::noterm());

  // Children come before the term that holds them; the conjunction and the cut have no type.
  EXPECT_EQ(printed<eTreePP_type>([&](eTreePP_type& p) { p.pp_eClause(typed); }),
            "\nc() :-\n    p(X),\n    !.\n{\n    p : pt\n    X : t\n    p(X) : u\n}\n");
  EXPECT_EQ(printed<eTreePP_type>([&](eTreePP_type& p) { p.pp_eClause(untyped); }),
            "\ne() :-\n    !.\n{\n}\n");
  // An anonymous predicate's line names it by its predicate name, with the type of its information.
  eAnonymousPredicateTermInfo* lambdaInfo = eAnonymousPredicateTermInfo::_new(fx.at(63), u"c_lambda_1");
  lambdaInfo->setTypeAndContextType(type(u"lt"));
  fx.beginClause(63);
  const eClause* withLambda = fx.clause(
      u"h", {}, nullptr, mkTerm::anonymouspredicateterm(lambdaInfo, nullptr, mkTerm::noterm(), cut()));
  const std::string lambdaText = printed<eTreePP_type>([&](eTreePP_type& p) { p.pp_eClause(withLambda); });
  EXPECT_TRUE(lambdaText.ends_with(".\n{\n    c_lambda_1 : lt\n}\n")) << lambdaText;
  EXPECT_EQ(printed<eTreePP_type>([&](eTreePP_type& p) { p.pp_eTerm(call); }), "p(X)")
      << "a term printed on its own has no block";
  // The consistency check's dump starts two levels deep.
  EXPECT_EQ(printed<eTreePP_type>([&](eTreePP_type& p) { p.pp_eClauseFamily(mkList<eClause>({fact})); }, 2),
            "\n        clauses\n            p(1).\n            {\n                1 : i\n            }\n");
  EXPECT_EQ(printed<eTreePP>([&](eTreePP& p) { p.pp_eClause(typed); }), "\nc() :-\n    p(X),\n    !.")
      << "the plain printer adds no block";
}

// Each subterm of a deep clause has its line in the typed block, but a term's text stops a fixed
// depth below it ("...") and after a fixed length: the block grows with the clause, not with the
// square of its depth.
TEST_F(clausePrintTest, TheTypedBlockCutsDeepAndLongTermTexts) {
  constexpr int depth = 400;
  fx.beginClause(95);
  const eTerm* nested = typedInteger(1, u"i");
  for (int i = 0; i < depth; ++i) nested = typedCall(typedName(u"f", u"ft"), {nested}, u"t");
  std::vector<const eTerm*> ones;
  for (int i = 0; i < 400; ++i) ones.push_back(typedInteger(1, u"i"));
  const eTerm* wide = mkTerm::termapplication(eApplicationInfo::_new(fx.at(10), type(u"u"), type(u"u")),
                                              typedName(u"g", u"gt"), mkList<eTerm>(ones));
  const eClause* clause = fx.clause(u"c", {nested, wide}, nullptr, mkTerm::noterm());
  const std::string text = printed<eTreePP_type>([&](eTreePP_type& p) { p.pp_eClause(clause); });
  const auto level = [](int k) {
    std::string term;
    for (int i = 0; i < k; ++i) term += "f(";
    return term + "1" + std::string(k, ')');
  };
  // Nodes up to 32 levels below the line's term print; the 33rd level is "...".
  const std::string cut = level(31).substr(0, 62) + "...(...)" + std::string(31, ')');
  EXPECT_NE(text.find("\n    " + level(31) + " : t\n"), std::string::npos);
  EXPECT_NE(text.find("\n    " + cut + " : t\n"), std::string::npos) << cut;
  EXPECT_EQ(text.find("\n    " + level(32)), std::string::npos);
  // A wide term is cut after 1000 characters, its indentation counted.
  const std::string wideText = printed<eTreePP>([&](eTreePP& p) { p.pp_eTerm(wide); });
  ASSERT_GT(wideText.size(), eTreePP_type::maximalTypedTermText);
  EXPECT_NE(text.find("\n    " + wideText.substr(0, eTreePP_type::maximalTypedTermText - 4) + "... : u\n"),
            std::string::npos);
  EXPECT_LT(text.size(), std::size_t{200} * depth);
  EXPECT_TRUE(text.ends_with("\n}\n"));
}

// A predicate of the flow pattern given by "i"/"o" letters, as the normalized type says.
const eMemberDeclaration* predicateWithFlow(entityFixture& fx, std::u16string_view name,
                                            std::u16string_view flows) {
  std::vector<const eFlow*> list;
  std::vector<const eTypeExpression*> arguments;
  for (char16_t f : flows) {
    list.push_back(f == u'i' ? mkFlow::input(eBaseInfo::_new(fx.at(70)))
                             : mkFlow::output(eBaseInfo::_new(fx.at(70))));
    arguments.push_back(fx.typeName(u"t"));
  }
  eArrowTypeInfo* info =
      eArrowTypeInfo::_new(fx.at(70), basicTypes::predicateMode::pm_procedure, eCallingConvention::cc_ravave);
  const eTypeExpression* type = mkTypeExpression::arrowtype(
      info,
      eTypeExpressionList::_fixed(
          mkList<eTypeExpression>(std::span<const eTypeExpression* const>(arguments))),
      mkEllipsisType::noellipsis(), mkTypeExpression::notypeexpression(),
      mkFlowPattern::flowpattern(mkList<eFlow>(std::span<const eFlow* const>(list))));
  const eMemberDeclaration* d = fx.predicate(name, type);
  d->info->setNormalizedType(type);
  return d;
}

// A call of the declared predicate.
const eTerm* callOf(entityFixture& fx, const eMemberDeclaration* predicate, std::u16string_view name,
                    std::initializer_list<const eTerm*> arguments) {
  eNamedTermInfo* selector = eNamedTermInfo::_new(fx.at(71));
  selector->setMemberDeclaration(predicate);
  const eTerm* applied = mkTerm::namedterm(eNamedTermInfo::_new(fx.at(71)), mkScopeExprOpt::noscope(),
                                           mk_eSelector(selector, mkName(name)));
  return mkTerm::termapplication(eApplicationInfo::_new(fx.at(71)), applied, mkList<eTerm>(arguments));
}

TEST_F(clausePrintTest, TheInternalPrinterAnnotatesCallsAndListsTheVariables) {
  const eMemberDeclaration* q = predicateWithFlow(fx, u"q", u"io");
  fx.beginClause(80);
  const eTerm* tail = callOf(fx, q, u"q", {fx.integer(1), typedVar(u"X", u"t")});
  as<eTerm::termapplication>(tail).info->setLastCallOptimizationMode(
      eApplicationInfo::lastCallOptimizationMode::tailcall);
  const eTerm* final = fx.call(u"v", {});
  as<eTerm::termapplication>(final).info->setLastCallOptimizationMode(
      eApplicationInfo::lastCallOptimizationMode::finalcall);
  // Y is met first as an anonymous location at line 12, column 5, then as argument 1.
  eVariableInfo* anonymousY = eVariableInfo::_new(fx.at(12, 5));
  eVariableInfo* argumentY = eVariableInfo::_new(fx.at(13, 1));
  variableInfo* y = variableInfo::_newUserVariable(runtime::InsertSymbol(u"Y"), *fx.clauseInfo());
  anonymousY->setVariableInfo(y);
  argumentY->setVariableInfo(y);
  y->setType(fx.typeName(u"ty"));
  const eTerm* firstY = mkTerm::location(eTermInfo::_new(fx.at(12, 5)), mkLocation::anonymous(anonymousY));
  const eTerm* secondY = mkTerm::location(eTermInfo::_new(fx.at(13, 1)), mkLocation::argument(argumentY, 1));
  // Z is never printed: the table names it as its variable information does.
  variableInfo* z = variableInfo::_newUserVariable(runtime::InsertSymbol(u"Zed"), *fx.clauseInfo());
  z->setType(fx.typeName(u"tz"));
  fx.clauseInfo()->setMemberDeclaration(predicateWithFlow(fx, u"c", u"i"));
  const eTerm* body = fx.conj(fx.conj(fx.call(u"w", {firstY, secondY}), final), tail);
  const eClause* clause = fx.clause(u"c", {fx.var(u"X")}, nullptr, body);
  eTools::_getVariableInfo(as<eTerm::location>(clause->arguments[0]).where)->setType(fx.typeName(u"t"));

  EXPECT_EQ(printed<eTreePP_internal>([&](eTreePP_internal& p) { p.pp_eClause(clause); }),
            "\nc(X) :-\n"
            "    w(_, @1),\n"
            "    [FinalCall] v(),\n"
            "    [TailCall] q(1, X) /* (i,o) */.\n"
            ">>>>>>>>>>> Table of variables for clause: c - (i)\n"
            "X                   : t\n"
            "_(12,5)             : ty\n"
            "Zed                 : tz\n"
            "<<<<<<<<<<< end of table of variables\n");
  EXPECT_EQ(printed<eTreePP>([&](eTreePP& p) { p.pp_eClause(clause); }),
            "\nc(X) :-\n    w(_, @1),\n    v(),\n    q(1, X).")
      << "the plain printer shows no annotation";
}

// THIS and type libraries stand in front of the declared arguments, numbered below 1: the table
// names them with their sign, as the head does.
TEST_F(clausePrintTest, TheTableNamesArgumentsInFrontOfTheDeclaredOnesWithTheirSign) {
  fx.beginClause(90);
  eVariableInfo* occurrence = eVariableInfo::_new(fx.at(14, 1));
  variableInfo* self = variableInfo::_newUserVariable(runtime::InsertSymbol(u"This"), *fx.clauseInfo());
  occurrence->setVariableInfo(self);
  self->setType(fx.typeName(u"tt"));
  const eTerm* argument =
      mkTerm::location(eTermInfo::_new(fx.at(14, 1)), mkLocation::argument(occurrence, -1));
  fx.clauseInfo()->setMemberDeclaration(predicateWithFlow(fx, u"d", u"i"));
  const eClause* clause = fx.clause(u"d", {argument}, nullptr, fx.call(u"v", {}));
  EXPECT_EQ(printed<eTreePP_internal>([&](eTreePP_internal& p) { p.pp_eClause(clause); }),
            "\nd(@-1) :-\n"
            "    v().\n"
            ">>>>>>>>>>> Table of variables for clause: d - (i)\n"
            "@-1                 : tt\n"
            "<<<<<<<<<<< end of table of variables\n");
}

TEST_F(clausePrintTest, TheInternalPrinterShowsMetaVariablesByTheirOwnNumbers) {
  eTypeMetaVariableInfo* info = eTypeMetaVariableInfo::_new(u"T", 17);
  const eTypeExpression* meta = mkTypeExpression::typemetavariable(info, u"T", 17);
  eTreePP::resetPrintNumbers();
  EXPECT_EQ(printed<eTreePP_internal>([&](eTreePP_internal& p) { p.pp_eTypeExpression(meta); }), "T$17");
  EXPECT_EQ(printed<eTreePP>([&](eTreePP& p) { p.pp_eTypeExpression(meta); }), "T$")
      << "the base printer's count";
  EXPECT_EQ(printed<eTreePP_internal>([&](eTreePP_internal& p) { p.pp_eTypeExpression(meta); }), "T$17");
}

// The flow comment follows a call only when its callee names a declared predicate, by name or
// through an object; calls of variables, of undeclared names and of other members have none.
TEST_F(clausePrintTest, TheInternalPrinterCommentsTheFlowOfPredicateCallsOnly) {
  const eMemberDeclaration* q = predicateWithFlow(fx, u"q", u"io");
  fx.beginClause(72);
  auto selectorOf = [&](const eMemberDeclaration* member, std::u16string_view name) {
    eNamedTermInfo* info = eNamedTermInfo::_new(fx.at(72));
    info->setMemberDeclaration(member);
    return mk_eSelector(info, mkName(name));
  };
  const eTerm* throughObject = fx.apply(
      mkTerm::objectselectorapplication(eTermInfo::_new(fx.at(72)), fx.name(u"o"), selectorOf(q, u"q")),
      {fx.integer(1), fx.integer(2)});
  const eTerm* ofDomain = fx.apply(
      mkTerm::namedterm(eNamedTermInfo::_new(fx.at(73)), mkScopeExprOpt::noscope(),
                        selectorOf(fx.builtinDomain(u"t", 4, runtime::TypeKind::signedIntegralType), u"t")),
      {});
  struct row {
    const char* what;
    const eTerm* term;
    const char* expected;
  };
  const row rows[] = {
      {"a predicate by name", callOf(fx, q, u"q", {fx.integer(1), fx.integer(2)}), "q(1, 2) /* (i,o) */"},
      {"a predicate through an object", throughObject, "o:q(1, 2) /* (i,o) */"},
      {"a variable", fx.apply(fx.var(u"V"), {fx.integer(1)}), "V(1)"},
      {"an undeclared name", fx.call(u"r", {}), "r()"},
      {"a domain's name", ofDomain, "t()"},
      {"a call inside a call's arguments", fx.call(u"w", {callOf(fx, q, u"q", {})}), "w(q() /* (i,o) */)"},
  };
  for (const row& r : rows)
    EXPECT_EQ(printed<eTreePP_internal>([&](eTreePP_internal& p) { p.pp_eTerm(r.term); }), r.expected)
        << r.what;
}

// Every variant's hook runs at each level of a deep term; the deep body still prints whole.
TEST_F(clausePrintTest, DeepClausesPrintOnASmallStackInEveryVariant) {
  constexpr int depth = 50000;
  fx.beginClause(90);
  const eTerm* nested = fx.integer(0);
  for (int i = 0; i < depth; ++i) nested = fx.call(u"f", {nested});
  const eTerm* body = fx.call(u"q", {nested});
  for (int i = 0; i < depth; ++i) body = fx.conj(fx.call(u"p", {}), body);
  const eClause* clause = fx.clause(u"c", {}, nullptr, body);
  std::string expected = "\nc() :-\n";
  for (int i = 0; i < depth; ++i) expected += "    p(),\n";
  expected += "    q(";
  for (int i = 0; i < depth; ++i) expected += "f(";
  expected += "0" + std::string(depth + 1, ')') + ".";
  std::string plain, internal;
  onSmallStack([&] {
    plain = printed<eTreePP>([&](eTreePP& p) { p.pp_eClause(clause); });
    internal = printed<eTreePP_internal>([&](eTreePP_internal& p) { p.pp_eClause(clause); });
  });
  EXPECT_TRUE(plain == expected) << plain.size() << " characters, expected " << expected.size();
  EXPECT_TRUE(internal == expected) << internal.size() << " characters, expected " << expected.size();
}

} // namespace
} // namespace cvx::compiler::eTree::testing
