// Where the flattener base puts pre-terms, kind by kind: in front of each operand of every
// formula boundary, out of every other kind to the nearest enclosing boundary, the first part of
// the state before the second, fact operations with a location keeping their second term's
// pre-terms inside, closures flattening only their captured terms, and references flattened at
// each occurrence. Each row is a term written by hand and the shape the flattening must give.
#include "cvxc/eTree/eTermWalkers/eTermFlattenerSupport.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "eTreeTestSupport.h"
#include "everyKind.h"
#include "termShape.h"

#include <functional>

namespace cvx::compiler::eTree::testing {
namespace {

class preTermPlacementTest : public entityTest {};

// A named term whose name begins with "x" puts the call pre_<name>() into the first part of the
// state; one beginning with "y" puts post_<name>() into the second part.
class placingPass : public eTermFlattenerSupport {
public:
  explicit placingPass(everyKind& k) : k_(k) {}
  result<const eTerm*> _visit_namedTerm(eTermInfo* info, const eScopeExprOpt* scope,
                                        const eSelector* selector, state s) override {
    const std::u16string_view name = selector->name.text;
    if (name.starts_with(u"x")) s = _addPreTerm(call(u"pre_", name), s);
    if (name.starts_with(u"y")) s.second = eTools::_mk_andTerm(call(u"post_", name), s.second);
    return {s, mkTerm::namedterm(info, scope, selector)};
  }

private:
  const eTerm* call(std::u16string_view prefix, std::u16string_view name) {
    return k_.call(k_.fx.region().copyText(std::u16string(prefix) + std::u16string(name)), {});
  }
  everyKind& k_;
};

struct placementRow {
  const char* what;
  std::function<const eTerm*(everyKind&)> term;
  const char* expected;
};

TEST_F(preTermPlacementTest, eachKindPlacesItsPreTermsAtTheNearestBoundary) {
  entityFixture fx(fileRegion());
  regionGuard guard(fileRegion());
  everyKind k{fx};
  const placementRow rows[] = {
      // Boundaries: every operand gets its own pre-terms in front of it.
      {"or", [](everyKind& k) { return mkTerm::orterm(k.formula(), k.name(u"xa"), k.name(u"xb")); },
       "or(and(pre_xa(),xa),and(pre_xb(),xb))"},
      {"if-then-else",
       [](everyKind& k) {
         return mkTerm::ifthenelseterm(k.formula(), k.name(u"xc"), k.name(u"xt"), k.name(u"xe"));
       },
       "if(and(pre_xc(),xc),and(pre_xt(),xt),and(pre_xe(),xe))"},
      {"foreach", [](everyKind& k) { return mkTerm::foreachterm(k.formula(), k.name(u"xg"), k.name(u"xb")); },
       "foreach(and(pre_xg(),xg),and(pre_xb(),xb))"},
      {"finally", [](everyKind& k) { return mkTerm::finallyterm(k.formula(), k.name(u"xa"), k.name(u"xb")); },
       "finally(and(pre_xa(),xa),and(pre_xb(),xb))"},
      {"trap",
       [](everyKind& k) {
         return mkTerm::trapterm(k.formula(), k.name(u"xa"), k.where(u"E"), k.name(u"xb"));
       },
       "trap(and(pre_xa(),xa),E,and(pre_xb(),xb))"},
      {"not", [](everyKind& k) { return mkTerm::notterm(k.formula(), k.name(u"xa")); },
       "not(and(pre_xa(),xa))"},
      {"toBoolean", [](everyKind& k) { return mkTerm::tobooleanoperation(k.info(), k.name(u"xa")); },
       "toBoolean(and(pre_xa(),xa))"},
      {"cut scope", [](everyKind& k) { return mkTerm::cutscope(k.formula(), k.name(u"xa")); },
       "cutscope(and(pre_xa(),xa))"},
      {"case: each case body and the continuation",
       [](everyKind& k) {
         return mkTerm::commoncase(
             eBaseInfo::_new(k.fx.at(1)), k.where(u"V"),
             mkList<eCaseMatch>(
                 {mk_eCaseMatch(mkMatch::matchliteral(mkLiteral::integral({1, true})), k.name(u"xb"))}),
             k.name(u"xd"));
       },
       "case(V;and(pre_xb(),xb);and(pre_xd(),xd))"},
      // Not boundaries: the pre-terms travel out, later components' in front of earlier ones.
      {"bind",
       [](everyKind& k) { return mkTerm::bind(eBaseInfo::_new(k.fx.at(1)), k.where(u"V"), k.name(u"xv")); },
       "and(pre_xv(),bind(V,xv))"},
      {"findall",
       [](everyKind& k) { return mkTerm::findalloperation(k.info(), k.name(u"xa"), k.name(u"xb")); },
       "and(and(pre_xb(),pre_xa()),findall(xa,xb))"},
      {"box of an unbox",
       [](everyKind& k) { return mkTerm::box(k.info(), mkTerm::unbox(k.info(), k.name(u"xa"))); },
       "and(pre_xa(),box(unbox(xa)))"},
      {"conversion",
       [](everyKind& k) {
         return mkTerm::conversionoperation(eConversionInfo::_new_Convert(k.fx.at(1)), k.type(),
                                            k.name(u"xa"));
       },
       "and(pre_xa(),convert(xa))"},
      {"has domain", [](everyKind& k) { return mkTerm::hasdomainterm(k.formula(), k.type(), k.name(u"xa")); },
       "and(pre_xa(),hasDomain(xa))"},
      {"object selector",
       [](everyKind& k) {
         return mkTerm::objectselectorapplication(k.info(), k.name(u"xo"), k.selector(u"m"));
       },
       "and(pre_xo(),xo:m)"},
      {"fact operation without location: the second term's pre-terms first",
       [](everyKind& k) {
         return mkTerm::factoperation(k.info(), k.name(u"xf"), mkFactLocation::nolocation(), k.name(u"xs"),
                                      eFactOperationKind::assertionz);
       },
       "and(and(pre_xs(),pre_xf()),fact(xf,_,xs))"},
      {"fact operation with location: the second term keeps its pre-terms inside",
       [](everyKind& k) {
         return mkTerm::factoperation(k.info(), k.name(u"xf"), mkFactLocation::location(k.where(u"F")),
                                      k.name(u"xs"), eFactOperationKind::retraction);
       },
       "and(pre_xf(),fact(xf,F,and(pre_xs(),xs)))"},
      {"anonymous predicate: parameters out, result and body each inside",
       [](everyKind& k) {
         return mkTerm::anonymouspredicateterm(
             eAnonymousPredicateTermInfo::_new(k.fx.at(1), u"lambda"),
             k.fx.region().make<eList<eTerm>>(mkList<eTerm>({k.name(u"xp")})), k.name(u"xr"), k.name(u"xb"));
       },
       "and(pre_xp(),lambda(xp;and(pre_xr(),xr);and(pre_xb(),xb)))"},
      // Reached by no operation of the pass: a constant's literal and a library's arguments.
      {"constant with a predicate literal",
       [](everyKind& k) {
         return mkTerm::constant(k.info(), mkLiteral::predicate(k.name(u"xo"), k.selector(u"q")));
       },
       "constant"},
      {"type library",
       [](everyKind& k) {
         return mkTerm::typelib(
             k.info(), mk_eTypeName(eTypeNameInfo::_new(k.fx.at(6)), mkScopeExprOpt::noscope(), mkName(u"t")),
             mkList<eTerm>({k.name(u"xl")}));
       },
       "typelib"},
      // The state's first part, then its second part, then the term.
      {"both parts of the state",
       [](everyKind& k) {
         return mkTerm::termapplication(eApplicationInfo::_new(k.fx.at(1)), k.name(u"f"),
                                        mkList<eTerm>({k.name(u"ya"), k.name(u"xa")}));
       },
       "and(pre_xa(),and(post_ya(),f(ya,xa)))"},
      {"nested boundaries: the inner operand keeps its own",
       [](everyKind& k) {
         return mkTerm::andterm(
             k.formula(), k.name(u"xa"),
             mkTerm::notterm(k.formula(), mkTerm::unify(eUnifyTermInfo::_new(k.fx.at(1), false),
                                                        k.name(u"xl"), k.name(u"xr"))));
       },
       "and(and(pre_xa(),xa),not(and(and(pre_xr(),pre_xl()),unify(xl,xr))))"},
  };
  for (const placementRow& row : rows) {
    placingPass pass(k);
    EXPECT_EQ(shapeOf(pass._visit_eTerm(row.term(k))), row.expected) << row.what;
  }
}

TEST_F(preTermPlacementTest, aClosureFlattensOnlyItsCapturedTermsAndTheirPreTermsRunFirst) {
  entityFixture fx(fileRegion());
  regionGuard guard(fileRegion());
  everyKind k{fx};
  eAnonymousPredicateTermInfo* info = eAnonymousPredicateTermInfo::_new(fx.at(1), u"closure");
  info->capturedTerms(mkList<eTerm>({k.name(u"xa"), k.name(u"xb")}));
  info->predicateDeclaration(fx.predicate(u"closure", fx.predicateType({})));
  const eList<eTerm>* parameters = fx.region().make<eList<eTerm>>(mkList<eTerm>({k.name(u"xp")}));
  placingPass pass(k);
  const eTerm* flattened =
      pass._visit_eTerm(mkTerm::anonymouspredicateterm(info, parameters, k.name(u"xr"), k.name(u"xbody")));
  // The captured terms' pre-terms in source order before the closure; its parameters, result
  // and body are not entered.
  EXPECT_EQ(shapeOf(flattened), "and(and(pre_xa(),pre_xb()),closure(xa,xb))");
  const auto& rebuilt = as<eTerm::anonymouspredicateterm>(as<eTerm::andterm>(flattened).right);
  EXPECT_EQ(rebuilt.info, info);
  EXPECT_EQ(rebuilt.arguments, parameters);
  EXPECT_EQ(shapeOf(rebuilt.body), "xbody");
}

TEST_F(preTermPlacementTest, aReferenceIsFlattenedAtEachOccurrenceIntoThatOccurrencesState) {
  entityFixture fx(fileRegion());
  regionGuard guard(fileRegion());
  everyKind k{fx};
  const eTerm* shared = eTermReferenceInfo::_mk_termReference(k.name(u"xs"));
  placingPass pass(k);
  EXPECT_EQ(shapeOf(pass._visit_eTerm(mkTerm::andterm(k.formula(), shared, shared))),
            "and(and(pre_xs(),ref),and(pre_xs(),ref))");
}

} // namespace
} // namespace cvx::compiler::eTree::testing
