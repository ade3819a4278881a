// Phases 12 and 13 on generated clause bodies in normal form: one clause of N conjuncts against
// N/1,000 clauses of 1,000, where nothing can move (each construction reads what the call before
// it binds, and the call after it reads the construction). The goal: the long clause takes at most 12 times
// the time of the short ones together, so no work grows with the square of a chain. Processor seconds, best
// of three runs; N on the command line (default 10,000). Not a test: it reports, it does not judge.
#include "cvxc/ModeAnalysis/modeAnalysis.h"
#include "cvxc/Optimizations/optimization1.h"
#include "cvxc/Support/compilerOptions/compilerOptions.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/TailCallAnalysis/tailCallAnalysis.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/treeServices.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"
#include "entityFixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

using namespace cvx;
using namespace cvx::compiler;
using namespace cvx::compiler::eTree;
using testing::entityFixture;

class generator {
public:
  explicit generator(entityFixture& fx) : fx_(fx) {
    eFunctorInfo* info = eFunctorInfo::_new(fx.at(2), 1, u"f", &fx.scope(), fx.predicateType({}));
    f_ = mkMemberDeclaration::functor(info, mk_eMemberName(mkName(u"f")));
  }

  // run() :- get(W0, V1), W1 = f(V1), get(W1, V2), W2 = f(V2), ... with `pairs` pairs.
  const eClause* clause(int pairs) {
    eClauseInfo* info = fx_.beginClause(1);
    variables_.clear();
    std::vector<const eTerm*> conjuncts;
    for (int i = 1; i <= pairs; ++i) {
      const std::u16string v = u"V" + number(i);
      conjuncts.push_back(call(u"get", use(u"W" + number(i - 1)),
                               mkTerm::location(eTermInfo::_new(fx_.at(4)), occurrence(v, true))));
      const eTerm* construction =
          mkTerm::termapplication(eApplicationInfo::_new(fx_.at(3)), typed(f_), mkList<eTerm>({use(v)}));
      conjuncts.push_back(
          mkTerm::bind(eBaseInfo::_new(fx_.at(3)), occurrence(u"W" + number(i), true), construction));
    }
    (void)info;
    return fx_.clause(u"run", {}, nullptr, eTools::_mk_andTerm_list(mkList<eTerm>(conjuncts)));
  }

private:
  static std::u16string number(int value) {
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
  }
  const eLocation* occurrence(const std::u16string& name, bool binding) {
    eVariableInfo* info = eVariableInfo::_new(fx_.at(4));
    variableInfo*& shared = variables_[name];
    if (!shared) shared = variableInfo::_newUserVariable(runtime::InsertSymbol(name), *fx_.clauseInfo());
    info->setVariableInfo(shared);
    info->setBindingTransition(binding ? eVariableInfo::bindingTransition::beingbound
                                       : eVariableInfo::bindingTransition::boundtobound);
    return mkLocation::variablename(info, eName{runtime::InsertSymbol(name), fx_.region().copyText(name)});
  }
  const eTerm* use(const std::u16string& name) {
    return mkTerm::location(eTermInfo::_new(fx_.at(4)), occurrence(name, false));
  }
  const eTerm* typed(const eMemberDeclaration* member) {
    eNamedTermInfo* selector = eNamedTermInfo::_new(fx_.at(5));
    selector->setMemberDeclaration(member);
    eTermInfo* info = eTermInfo::_new(fx_.at(5));
    info->setType(member->info->_getType());
    return mkTerm::namedterm(info, mkScopeExprOpt::noscope(), mk_eSelector(selector, member->name->name));
  }
  const eTerm* call(std::u16string_view name, const eTerm* input, const eTerm* output) {
    eTermInfo* info = eTermInfo::_new(fx_.at(6));
    info->setType(fx_.predicateType({}));
    const eTerm* callee = mkTerm::namedterm(info, mkScopeExprOpt::noscope(),
                                            mk_eSelector(eNamedTermInfo::_new(fx_.at(6)), mkName(name)));
    return mkTerm::termapplication(eApplicationInfo::_new(fx_.at(6)), callee, mkList<eTerm>({input, output}));
  }

  entityFixture& fx_;
  const eMemberDeclaration* f_;
  std::map<std::u16string, variableInfo*> variables_;
};

double processorSeconds() {
  return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// Phases 12 and 13 over the clauses, in processor seconds (best of three).
double latePasses(const std::vector<const eClause*>& clauses) {
  double best = 1e300;
  for (int run = 0; run < 3; ++run) {
    const double start = processorSeconds();
    for (const eClause* clause : clauses) tailCallAnalysis::_tca_clause(optimization1::_rewriter(clause));
    best = std::min(best, processorSeconds() - start);
  }
  return best;
}

} // namespace

int main(int argc, char** argv) {
  const int conjuncts = argc > 1 ? std::atoi(argv[1]) : 10000;
  // "long" or "short" as a second argument runs only that side, so that an instruction counter
  // can take each side in a run of its own.
  const std::string side = argc > 2 ? argv[2] : "";
  if (conjuncts < 2000 || (!side.empty() && side != "long" && side != "short")) {
    std::fprintf(stderr, "usage: late_passes_bench [conjuncts >= 2000 [long|short]]\n");
    return 2;
  }
  compilerState::initiate(compilerOptions::_parseCommandLine(u"a.cvx"));
  treeServices modes;
  modeAnalysis::addTreeServices(modes);
  treeServicesInForce inForce(modes);
  regionGuard guard(fileRegion());
  entityFixture fx(fileRegion());
  generator make(fx);

  const std::vector<const eClause*> oneLong{make.clause(conjuncts / 2)};
  std::vector<const eClause*> shortOnes;
  for (int i = 0; i < conjuncts / 1000; ++i) shortOnes.push_back(make.clause(500));
  const double longTime = side == "short" ? 0.0 : latePasses(oneLong);
  const double shortTime = side == "long" ? 0.0 : latePasses(shortOnes);
  std::printf("phases 12-13, one clause of %d conjuncts: %.3f s\n", conjuncts, longTime);
  std::printf("phases 12-13, %d clauses of 1000 conjuncts: %.3f s\n", conjuncts / 1000, shortTime);
  if (side.empty())
    std::printf("ratio (goal at most 12): %.2f\n", shortTime > 0 ? longTime / shortTime : 0.0);
  return 0;
}
