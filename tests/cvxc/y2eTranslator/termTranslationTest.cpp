// Term translation over parsed clause bodies: every syntax alternative, the special operators,
// the final-ellipsis rule in each term context, try terms, anonymous predicates, the information
// objects made, and the diagnostics with their positions.
#include "cvxc/y2eTranslator/y2eTerms.h"
#include "eTreeTestSupport.h"
#include "termText.h"

#include <gtest/gtest.h>

namespace cvx::compiler::y2eTranslator::testing {
namespace {

using Lines = std::vector<std::string>;
using yTree::testing::parsedText;
using yTree::testing::recordedLines;

// Translates clause bodies with _translateTerm and compares the rendered terms, the recorded
// diagnostics and, where the text does not show enough, information objects and cursors. The
// translate helper parses a body, sets the term context in the shared state() and returns text. It
// leaves the parsed source in the fixture, so a test can translate the same body once more to get
// the tree itself. Such a direct call works under whatever context state() holds at that moment.
// The last two tests build their syntax trees by hand instead of parsing them.
class TermTranslation : public eTree::testing::entityTest {
protected:
  void SetUp() override {
    entityTest::SetUp();
    // The translator state is reached through state() and not held by the fixture, and tests write
    // to it, for instance the family name in AnonymousPredicates, so it is reset before each test.
    resetState();
  }
  // The body of the clause "p() :- <body>." on line 2 (the body starts at column 8), translated
  // in the context.
  std::string translate(std::string_view body, termContext context = termContext::tc_clause) {
    // The prefix "p() :- " is seven characters long, so column 8 is the first character of the
    // body: in "q(X, ...)" a message at 2,13 points at the sixth character, the ellipsis.
    source_ = std::make_unique<parsedText>("implement c clauses\np() :- " + std::string(body) +
                                           ".\nend implement c\n");
    // Messages from parsing are dropped here, so recordedLines afterwards shows what the
    // translation reported.
    messageMgr::reset();
    // A body that does not parse yields a text that matches no expectation, and front() is not
    // called on an empty list.
    if (!source_->tree || clausesOf(source_->tree).empty()) return "<no parse>";
    state().termcontext = context;
    const eTerm* term = _translateTerm(clausesOf(source_->tree).front()->body);
    return termText(term);
  }
  // Kept after translate returns, because several tests walk the syntax tree again. The next call
  // to translate replaces it, so syntax nodes must then be fetched anew.
  std::unique_ptr<parsedText> source_;
};

// The expected texts also pin how syntax is rewritten: [1, 2] becomes nested "|" applications
// ending in "[]()", conditions and both parts of foreach are wrapped in a cut scope, and a missing
// else becomes succeed. A binary of constants turns into bytes, while one with a variable keeps
// its elements as terms.
TEST_F(TermTranslation, EachAlternative) {
  struct Case {
    std::string_view body;
    std::string term;
  } cases[] = {
      {"X = Y", "=(X,Y)"},
      {"X == Y", "==(X,Y)"},
      {"X < Y", "<(X,Y)"},
      {"p(1, \"s\", 'c', 2.5)", "p(int(1),str(s),char(c),real(2.5))"},
      {"q, r", "and(q,r)"},
      {"q ; r", "or(q,r)"},
      {"!", "!"},
      {"s::m(_)", "s::m(_)"},
      {"O:m(X)", "O:m(X)"},
      {"X = f(g(Y), [1, 2])", "=(X,f(g(Y),|(int(1),|(int(2),[]()))))"},
      {"if q then r else t end if", "if(cs(q),r,t)"},
      {"if q then r end if", "if(cs(q),r,succeed)"},
      {"foreach q do r end foreach", "foreach(cs(q),cs(r))"},
      {"X = $[1, 255, 0]", "=(X,bytes(1,255,0))"},
      {"X = $[]", "=(X,bytes())"},
      {"X = $[1, K]", "=(X,bin[int(1),K])"},
      {"X = 18446744073709551615", "=(X,int(18446744073709551615))"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(translate(c.body), c.term) << c.body;
    // An accepted body must also be silent; a right term with a stray message fails here.
    EXPECT_EQ(recordedLines(), Lines{}) << c.body;
  }
}

// The ellipsis is accepted as the last element in the clause context, in arguments and binaries
// alike. Elsewhere it is reported at its own position, but the term is still built with the
// ellipsis in place.
TEST_F(TermTranslation, FinalEllipsisOnlyInClauses) {
  struct Case {
    std::string_view body;
    termContext context;
    std::string term;
    Lines messages;
  } cases[] = {
      {"q(X, ...)", termContext::tc_clause, "q(X,...)", {}},
      {"q(..., X)", termContext::tc_clause, "q(...,X)", {"2,10 c279 Illegal usage of ellipsis"}},
      {"q(X, ...)", termContext::tc_factinitialization, "q(X,...)", {"2,13 c279 Illegal usage of ellipsis"}},
      {"q(X, ...)", termContext::tc_none, "q(X,...)", {"2,13 c279 Illegal usage of ellipsis"}},
      {"X = $[1, ...]", termContext::tc_clause, "=(X,bin[int(1),...])", {}},
      // In a fact's initial value the anonymous predicate's own parts are clause parts.
      {"X = { (A, ...) :- q(A, ...) }",
       termContext::tc_factinitialization,
       "=(X,{|(A,...)|noterm|q(A,...)})",
       {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(translate(c.body, c.context), c.term) << c.body;
    EXPECT_EQ(recordedLines(), c.messages) << c.body;
    // An anonymous predicate has its parts translated as clause parts, so the context changes on
    // the way; it must be back at its old value, or the terms that follow would be checked by the
    // wrong rule.
    EXPECT_EQ(state().termcontext, c.context) << c.body;
  }
}

// An assignment becomes an assertz operation whose fact is the target applied to the value: count
// := 5 gives count(int(5)). A variable as target is reported, yet the operation keeps the same
// shape.
TEST_F(TermTranslation, Assignments) {
  struct Case {
    std::string_view body;
    std::string term;
    Lines messages;
  } cases[] = {
      {"count := 5", "assertz(count(int(5));succeed)", {}},
      {"O:count := N + 1", "assertz(O:count(+(N,int(1)));succeed)", {}},
      {"V := 5",
       "assertz(V(int(5));succeed)",
       {"2,8 c161 Syntax error: 'fact variable or property name' is expected"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(translate(c.body), c.term) << c.body;
    EXPECT_EQ(recordedLines(), c.messages) << c.body;
  }
  translate("O:count := 1");
  // translate returns only text, so the body is translated a second time to reach the nodes; the
  // clause context set by translate still applies.
  const eTerm* body = _translateTerm(clausesOf(source_->tree).front()->body);
  const auto& operation = eTree::as<eTerm::factoperation>(body);
  const auto& target = eTree::as<eTerm::termapplication>(operation.fact).applied;
  // Neither this mark on the selector nor the operation kind checked below appears in the rendered
  // text.
  EXPECT_TRUE(
      eTree::as<eTerm::objectselectorapplication>(target).selector->info->isFactVariableOrPropertyAssign());
  EXPECT_EQ(operation.operation, eFactOperationKind::assertionz);
  EXPECT_TRUE(eTree::is<eFactLocation::nolocation>(operation.result));
}

// Handlers wrap from the inside out: the first catch is the innermost trap, later ones enclose it,
// and finally encloses them all. A wrong error variable is reported and replaced by an anonymous
// one. In a fact's initial value the whole try becomes succeed with a single message, so the
// ellipsis inside it is not reported as well.
TEST_F(TermTranslation, TryTerms) {
  struct Case {
    std::string_view body;
    termContext context;
    std::string term;
    Lines messages;
  } cases[] = {
      {"try q catch E do r end try", termContext::tc_clause, "trap(q,E,r)", {}},
      {"try q catch _ do r catch E2 do s finally t end try",
       termContext::tc_clause,
       "finally(trap(trap(q,_,r),E2,s),t)",
       {}},
      {"try q catch 1 do r end try",
       termContext::tc_clause,
       "trap(q,_,r)",
       {"2,20 c161 Syntax error: 'named or anonymous variable' is expected"}},
      {"try q(...) catch E do r end try",
       termContext::tc_factinitialization,
       "succeed",
       {"2,8 c150 Syntax error"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(translate(c.body, c.context), c.term) << c.body;
    EXPECT_EQ(recordedLines(), c.messages) << c.body;
  }
}

TEST_F(TermTranslation, HandlerSpans) {
  // Each trap spans the code it protects and its own handler; the last reaches the try's end.
  translate("try q catch A do r catch B do s end try");
  state().termcontext = termContext::tc_clause;
  const eTerm* outer = _translateTerm(clausesOf(source_->tree).front()->body);
  const eTerm* inner = eTree::as<eTerm::trapterm>(outer).goal;
  // q stands at column 12 and r at column 25, so the span leaves out the word try at column 8 and
  // ends one past r.
  EXPECT_EQ(span(eTools::_getCursor_eTerm(inner)), "2,12-2,26");
  // The outer trap also starts at q, since it protects the inner one, but it ends one past "end
  // try" at 47 and not after s at 39.
  EXPECT_EQ(span(eTools::_getCursor_eTerm(outer)), "2,12-2,47");
}

// Each absent part has its own mark: "none" for the arguments, noterm for the result and succeed
// for the body. A rejected predicate is replaced by succeed, so the surrounding unification
// survives.
TEST_F(TermTranslation, AnonymousPredicates) {
  struct Case {
    std::string_view body;
    termContext context;
    std::string term;
    Lines messages;
  } cases[] = {
      {"F = { (A, B) = A + B }", termContext::tc_clause, "=(F,{|(A,B)|+(A,B)|succeed})", {}},
      {"F = { (X) }", termContext::tc_clause, "=(F,{|(X)|noterm|succeed})", {}},
      {"F = { = 7 }", termContext::tc_clause, "=(F,{|none|int(7)|succeed})", {}},
      {"F = { :- q }", termContext::tc_clause, "=(F,{|none|noterm|q})", {}},
      {"F = { () }", termContext::tc_clause, "=(F,succeed)", {"2,12 c150 Syntax error"}},
      {"F = { :- q }",
       termContext::tc_none,
       "=(F,succeed)",
       {"2,12 c279 Illegal usage of anonymous predicate"}},
      // The context is checked first.
      {"F = { () }",
       termContext::tc_none,
       "=(F,succeed)",
       {"2,12 c279 Illegal usage of anonymous predicate"}},
      {"F = { :- try q catch E do r end try }",
       termContext::tc_factinitialization,
       "=(F,{|none|noterm|trap(q,E,r)})",
       {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(translate(c.body, c.context), c.term) << c.body;
    EXPECT_EQ(recordedLines(), c.messages) << c.body;
  }
  translate("F = { :- q }");
  // The cases above ran without a family name and print nothing before the first bar; with p and
  // arity 2 in the state the same source is named p/2.
  state().equitantFamilyName = runtime::InsertSymbol(u"p");
  state().equitantFamilyArity = 2;
  state().termcontext = termContext::tc_clause;
  EXPECT_EQ(termText(_translateTerm(clausesOf(source_->tree).front()->body)), "=(F,{p/2|none|noterm|q})");
}

TEST_F(TermTranslation, InformationObjects) {
  translate("X = Y, X = Z, if q then r end if");
  state().termcontext = termContext::tc_clause;
  const eTerm* body = _translateTerm(clausesOf(source_->tree).front()->body);
  // The casts below rely on exactly this shape, so a mismatch must stop the test here.
  ASSERT_EQ(termText(body), "and(and(=(X,Y),=(X,Z)),if(cs(q),r,succeed))");
  // Conjunctions nest to the left, so both unifications sit under the left side of the outer one
  // and the conditional is its right side.
  const auto& pair = eTree::as<eTerm::andterm>(eTree::as<eTerm::andterm>(body).left);
  const auto& first = eTree::as<eTerm::unify>(pair.left);
  const auto& second = eTree::as<eTerm::unify>(pair.right);
  // Every occurrence of X has its own variable information and the same name.
  const auto& x1 = eTree::as<eLocation::variablename>(eTree::as<eTerm::location>(first.left).where);
  const auto& x2 = eTree::as<eLocation::variablename>(eTree::as<eTerm::location>(second.left).where);
  EXPECT_NE(x1.info, x2.info);
  EXPECT_EQ(x1.name.symbol, x2.name.symbol);
  EXPECT_TRUE(first.info->isUserDefined());
  EXPECT_FALSE(first.info->isMustUnify());
  // The absent else part: a compiler-made succeed at the whole conditional.
  const auto& conditional = eTree::as<eTerm::ifthenelseterm>(eTree::as<eTerm::andterm>(body).right);
  EXPECT_EQ(span(eTools::_getCursor_eTerm(conditional.elsePart)), span(conditional.info->_getCursor()));
  EXPECT_EQ(span(conditional.info->_getCursor()), "2,22-2,40");
}

TEST_F(TermTranslation, BuiltDirectly) {
  yTree::testing::treeMaker t;
  state().termcontext = termContext::tc_clause;
  auto& b = t.b();
  // "=" applied to three arguments is an ordinary application.
  const yTerm* three = b.mk_TermApplication(
      t.at(1, 1), t.named(1, 1, u"="), t.list({t.var(1, 3, u"A"), t.var(1, 5, u"B"), t.var(1, 7, u"C")}));
  // This has the look of a unification in the text, but that form prints two operands; three show
  // that an application was kept.
  EXPECT_EQ(termText(_translateTerm(three)), "=(A,B,C)");
  EXPECT_EQ(termText(_translateTerm(b.mk_ErroneousTerm(t.at(1, 1)))), "erroneous");
  EXPECT_EQ(recordedLines(), Lines{});
  EXPECT_EQ(termText(_translateTerm(t.none())), "noterm");
  // A selector that is no name ends the compilation with an internal error.
  const yTerm* badQualified = b.mk_TermQualifiedTerm(t.at(2, 1), t.var(2, 1, u"O"), t.var(2, 3, u"M"));
  EXPECT_THROW(_translateTerm(badQualified), messageMgr::fatalException);
}

TEST_F(TermTranslation, DeepTerms) {
  // Conjunctions nest to the left and applications inside their arguments; both as deep as a
  // generated source may make them.
  yTree::testing::treeMaker t;
  state().termcontext = termContext::tc_clause;
  // At this depth a translation that recursed once per level would risk exhausting the call stack.
  constexpr int depth = 200000;
  const yTerm* chain = t.named(1, 1, u"q");
  const yTerm* nested = t.var(1, 1, u"X");
  for (int i = 0; i < depth; ++i) {
    chain = t.b().mk_AndTerm(t.at(1, 1), chain, t.named(1, 1, u"q"));
    nested = t.b().mk_TermApplication(t.at(1, 1), t.named(1, 1, u"f"), t.list({nested}));
  }
  const eTerm* conjunction = _translateTerm(chain);
  int conjunctions = 0;
  // The result is walked with a loop because termText recurses per level; only the innermost term
  // is rendered, at the end.
  for (; eTree::is<eTerm::andterm>(conjunction); ++conjunctions)
    conjunction = eTree::as<eTerm::andterm>(conjunction).left;
  EXPECT_EQ(conjunctions, depth);
  const eTerm* application = _translateTerm(nested);
  int applications = 0;
  for (; eTree::is<eTerm::termapplication>(application); ++applications)
    application = eTree::as<eTerm::termapplication>(application).arguments[0];
  EXPECT_EQ(applications, depth);
  EXPECT_EQ(termText(application), "X");
}

} // namespace
} // namespace cvx::compiler::y2eTranslator::testing
