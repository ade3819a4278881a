// A clause body that holds a term of every kind (and the literals, matches and locations inside
// them), for the walker tests: an identity walk must give it back with the same shape and the
// same information objects.
#pragma once

#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "entityFixture.h"

#include <vector>

namespace cvx::compiler::eTree::testing {

// Builds terms from the entity fixture it is given, starting from small pieces such as locations,
// names, calls and types. terms() combines the pieces into one flat list, and body() folds that
// list into a single conjunction for a whole-tree walk. The pieces are also used alone, by tests
// that need only a small term. terms() also sets the two fields about the shared term, so they
// have a value only after terms() or body() has run. The tests set up a regionGuard before they
// use it, since most constructors called here are passed no region.
struct everyKind {
  entityFixture& fx;
  // The one shared term that two references stand for.
  const eTerm* shared = nullptr;
  // Null until terms() runs. Each run, including the one inside body(), replaces this and the
  // shared term, so both belong to the latest list only.
  eTermReferenceInfo* reference = nullptr;

  const eLocation* where(std::u16string_view name = u"X") {
    return mkLocation::variablename(eVariableInfo::_new(fx.at(2)), mkName(name));
  }
  const eTerm* var(std::u16string_view name = u"X") {
    return mkTerm::location(eTermInfo::_new(fx.at(2)), where(name));
  }
  const eTerm* one() { return mkTerm::constant(eTermInfo::_new(fx.at(3)), mkLiteral::integral({1, true})); }
  const eSelector* selector(std::u16string_view name = u"p") {
    return mk_eSelector(eNamedTermInfo::_new(fx.at(4)), mkName(name));
  }
  const eFunctor* functor() { return mk_eFunctor(eNamedTermInfo::_new(fx.at(4)), mkName(u"f")); }
  const eTerm* name(std::u16string_view text = u"p") {
    return mkTerm::namedterm(eTermInfo::_new(fx.at(4)), mkScopeExprOpt::noscope(), selector(text));
  }
  // The called term is itself a named term, so a walker that notes names meets the text of the
  // call as well. An empty argument list still gives an application, not a plain name.
  const eTerm* call(std::u16string_view text, std::initializer_list<const eTerm*> arguments) {
    return mkTerm::termapplication(eApplicationInfo::_new(fx.at(5)), name(text), mkList<eTerm>(arguments));
  }
  const eTypeExpression* type() {
    return mkTypeExpression::typename_(
        mk_eTypeName(eTypeNameInfo::_new(fx.at(6)), mkScopeExprOpt::noscope(), mkName(u"integer")));
  }
  // Called anew for each connective, so that no two of them are handed the same information
  // object.
  eFormulaInfo* formula() { return eFormulaInfo::_new(fx.at(7)); }
  eTermInfo* info() { return eTermInfo::_new(fx.at(8)); }

  // Every term kind, each once at least, as a list of conjuncts.
  std::vector<const eTerm*> terms() {
    // Must be made before the list below, because both reference entries there need its
    // information object.
    shared = call(u"shared", {var(u"S")});
    // The helper returns a finished reference term; its information object is taken out so that
    // two separate termreference terms can be built on the same one.
    reference = static_cast<eTermReferenceInfo*>(
        as<eTerm::termreference>(eTermReferenceInfo::_mk_termReference(shared)).info);
    // Terms sit inside this literal, so a walk reaches them only if it goes on from the constant
    // into its literal.
    const eTerm* binaryConstant =
        mkTerm::constant(info(), mkLiteral::binary(mkList<eTerm>({one(), call(u"byte", {})})));
    const eTerm* predicateConstant =
        mkTerm::constant(info(), mkLiteral::predicate(var(u"O"), selector(u"q")));
    // One match by literal and one by functor. The default branch is not in this list; commoncase
    // takes it as its own last argument.
    const eList<eCaseMatch> cases = mkList<eCaseMatch>(
        {mk_eCaseMatch(mkMatch::matchliteral(mkLiteral::integral({2, true})), call(u"two", {})),
         mk_eCaseMatch(mkMatch::matchfunctor(functor()), call(u"three", {}))});
    // The predicate term takes a pointer to its parameter list, so the list is made in the region;
    // a local one would be gone once terms() returns.
    const eList<eTerm>* parameters = fx.region().make<eList<eTerm>>(mkList<eTerm>({var(u"A")}));
    return {
        mkTerm::failterm(eBaseTermInfo::_new(fx.at(1))),
        mkTerm::succeedterm(eSucceedTermInfo::_new(fx.at(1))),
        mkTerm::cutterm(eBaseTermInfo::_new(fx.at(1))),
        mkTerm::erroneousvalue(eBaseInfo::_new(fx.at(1))),
        mkTerm::typeexpressionterm(eBaseInfo::_new(fx.at(1)), type()),
        mkTerm::literalmatch(eUnifyTermInfo::_new(fx.at(1), false), where(), mkLiteral::string(u"s")),
        mkTerm::commoncase(eBaseInfo::_new(fx.at(1)), where(), cases, call(u"other", {})),
        mkTerm::functormatch(eUnifyTermInfo::_new(fx.at(1), false), where(), functor()),
        mkTerm::bind(eBaseInfo::_new(fx.at(1)), where(), call(u"bound", {})),
        mkTerm::unify(eUnifyTermInfo::_new(fx.at(1), false), var(), one()),
        mkTerm::cutscope(formula(), call(u"scoped", {})),
        mkTerm::orterm(formula(), call(u"left", {}), call(u"right", {})),
        mkTerm::notterm(formula(), call(u"negated", {})),
        mkTerm::ifthenelseterm(formula(), call(u"c", {}), call(u"t", {}), call(u"e", {})),
        mkTerm::foreachterm(formula(), call(u"gen", {}), call(u"each", {})),
        mkTerm::hasdomainterm(formula(), type(), var()),
        mkTerm::trapterm(formula(), call(u"try", {}), where(u"E"), call(u"catch", {})),
        mkTerm::finallyterm(formula(), call(u"body", {}), call(u"always", {})),
        mkTerm::objectselectorapplication(info(), var(u"O"), selector(u"m")),
        mkTerm::box(info(), mkTerm::unbox(info(), var())),
        mkTerm::typelib(info(),
                        mk_eTypeName(eTypeNameInfo::_new(fx.at(6)), mkScopeExprOpt::noscope(), mkName(u"t")),
                        mkList<eTerm>({call(u"library", {})})),
        mkTerm::factoperation(info(), call(u"fact", {}), mkFactLocation::location(where(u"F")),
                              call(u"second", {}), eFactOperationKind::retraction),
        mkTerm::factoperation(info(), call(u"fact2", {}), mkFactLocation::nolocation(), mkTerm::noterm(),
                              eFactOperationKind::assertiona),
        mkTerm::childthis(info(), where(u"This")),
        mkTerm::findalloperation(info(), var(), call(u"goal", {})),
        mkTerm::tobooleanoperation(info(), call(u"test", {})),
        binaryConstant,
        predicateConstant,
        mkTerm::boundnessoperation(eBoundnessInfo::_new_bound(fx.at(1)), eVariableInfo::_new(fx.at(1)),
                                   mkName(u"B")),
        mkTerm::conversionoperation(eConversionInfo::_new_Convert(fx.at(1)), type(), call(u"converted", {})),
        mkTerm::termreference(reference),
        mkTerm::termreference(reference),
        mkTerm::anonymouspredicateterm(eAnonymousPredicateTermInfo::_new(fx.at(1), u"anon"), parameters,
                                       call(u"result", {}), call(u"anonymousBody", {})),
        call(u"applied", {var(), one(), mkTerm::noterm()}),
    };
  }
  // The conjunction of all of them, right-nested.
  const eTerm* body() {
    // Must not be empty: back() needs an element, and size() - 1 would wrap around at zero.
    std::vector<const eTerm*> all = terms();
    const eTerm* result = all.back();
    // Starts from the last term and goes backwards, so list order becomes left-to-right order.
    // With a, b, c the index starts at 2 and is lowered before use: i = 1 gives and(b, c), then i
    // = 0 gives and(a, and(b, c)). A single term would come back without any conjunction.
    for (std::size_t i = all.size() - 1; i-- > 0;) result = mkTerm::andterm(formula(), all[i], result);
    return result;
  }
};

} // namespace cvx::compiler::eTree::testing
