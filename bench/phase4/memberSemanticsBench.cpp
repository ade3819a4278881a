// The member semantics' share of phase 4 and phase 5 against phase 3, and the growth of fact
// initialisation. The main rows take the phase-4 benchmark's valid generated program (500,000
// lines by default); the passes phase 4 hands to the member
// semantics are timed through a forwarding implementation installed for the run. The fact rows
// compile one class with 100,000 and 1,000,000 clauses of one fact and print phase 4's time per
// clause and its ratio between the sizes (flat when the work grows linearly), best of three runs
// each (a single run mostly measures the fresh memory the system hands out). Processor seconds,
// best of the runs; the clock's own cost is taken off the passes' sum (clockCost). Not a test: it
// reports, it does not judge.
#include "benchCompilerInputs.h"
#include "benchSource.h"
#include "cvxc/BoxDeclaration/boxDeclaration.h"
#include "cvxc/Semantics/memberSemantics.h"
#include "cvxc/Semantics/semanticsAnalysis.h"
#include "cvxc/Support/compilerOptions/compilerOptions.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/y2eTranslator/y2eTranslator.h"
#include "cvxc/yTree/yTreeParse.h"
#include "freshRun.h"
#include "phase4Source.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

using namespace cvx;
using namespace cvx::compiler;
using bench::secondsOf;

// Forwards every call to the member semantics in force and adds the time of the passes.
class timedMemberSemantics final : public memberSemantics {
public:
  double seconds = 0;
  long calls = 0; // the timed calls, each of which adds the clock's own cost to `seconds`

  void interfaceSupports(eCompilationUnit& unit) override {
    timed([&] { inner().interfaceSupports(unit); });
  }
  void objectConstruction(eCompilationUnit& unit, bool run) override {
    timed([&] { inner().objectConstruction(unit, run); });
  }
  void addGenericSubobjectArgumentsInfoAll(eCompilationUnit& unit) override {
    timed([&] { inner().addGenericSubobjectArgumentsInfoAll(unit); });
  }
  void linkClauses(eCompilationUnit& unit) override {
    timed([&] { inner().linkClauses(unit); });
  }
  void initFacts(eCompilationUnit& unit) override {
    timed([&] { inner().initFacts(unit); });
  }
  void initMonitorSupportAll(eCompilationUnit& unit) override {
    timed([&] { inner().initMonitorSupportAll(unit); });
  }
  void checkPredicateDeclaration(const eMemberDeclaration* member) override {
    timed([&] { inner().checkPredicateDeclaration(member); });
  }
  void checkPredicateClausesAndPropertyImplementationsAll(eClassImplementation* implementation) override {
    timed([&] { inner().checkPredicateClausesAndPropertyImplementationsAll(implementation); });
  }
  void checkProperty(eTree::ePropertyInfo& property, eTree::eSymbol name, eTree::eMemberKind kind) override {
    timed([&] { inner().checkProperty(property, name, kind); });
  }
  void checkIfFactVariableImplementsPropertyAll(eTree::eFactInfo& fact, eTree::eSymbol name,
                                                eTree::eMemberKind kind) override {
    timed([&] { inner().checkIfFactVariableImplementsPropertyAll(fact, name, kind); });
  }
  void checkMonitorIfAny(eClassDeclaration* declaration) override { inner().checkMonitorIfAny(declaration); }
  void checkMonitorInterfaceSupportIfAny(eScope* scope, const eScopeExpr* supported) override {
    inner().checkMonitorInterfaceSupportIfAny(scope, supported);
  }
  void checkInheritFromMonitorIfAny(const eScopeExpr* inherited) override {
    inner().checkInheritFromMonitorIfAny(inherited);
  }
  void checkPredicatesOrPropertiesFrom(eScope* scope, const eScopeExpr* from) override {
    inner().checkPredicatesOrPropertiesFrom(scope, from);
  }
  void initialMonitorEntryCheck(const eMemberDeclaration* member) override {
    inner().initialMonitorEntryCheck(member);
  }
  void getSupportedScopeAll_nd(eScope* scope, eTree::eYield<eScope*> yield) override {
    inner().getSupportedScopeAll_nd(scope, yield);
  }
  void getSupportedScopeAll_Class_nd(eClassDeclaration* declaration, eTree::eYield<eScope*> yield) override {
    inner().getSupportedScopeAll_Class_nd(declaration, yield);
  }
  void getSupportedScopeAll_Impl_nd(eClassImplementation* implementation,
                                    eTree::eYield<eScope*> yield) override {
    inner().getSupportedScopeAll_Impl_nd(implementation, yield);
  }
  std::vector<eScope*> getSupportedScopeList(eClassImplementation* implementation) override {
    return inner().getSupportedScopeList(implementation);
  }
  memberList
  getPredicatesOrPropertiesForPredicateResolution_Interface(eInterfaceDefinition* interface,
                                                            const ePredicateResolution* resolution,
                                                            predicatesResolutionContext context) override {
    return inner().getPredicatesOrPropertiesForPredicateResolution_Interface(interface, resolution, context);
  }
  memberList getPredicatesOrPropertiesForPredicateResolution_Implementation(
      eClassImplementation* implementation, const ePredicateResolution* resolution,
      predicatesResolutionContext context) override {
    return inner().getPredicatesOrPropertiesForPredicateResolution_Implementation(implementation, resolution,
                                                                                  context);
  }
  eTree::eList<eScopeExpr> boxScopeExprList(eTree::eList<eScopeExpr> scopes) override {
    return inner().boxScopeExprList(scopes);
  }

private:
  static memberSemantics& inner() { return memberSemanticsInForce(); }
  void timed(const auto& run) {
    seconds += secondsOf(run);
    ++calls;
  }
};

// What one processor-time interval measures when nothing runs in it: reading the process clock is a
// system call, and the per-member checks are timed one call at a time, so their sum holds this
// cost once per call (on a virtual machine about as much as the checks themselves). Best of three
// rounds.
double clockCost() {
  constexpr int samples = 100000;
  double best = 1e100;
  for (int round = 0; round < 3; ++round) {
    double sum = 0;
    for (int i = 0; i < samples; ++i) sum += secondsOf([] {});
    best = std::min(best, sum / samples);
  }
  return best;
}

struct figures {
  int lines = 0;
  double translate = 1e100, analyse = 1e100, members = 1e100, box = 1e100;
  bool clean = true;
};

figures measureSource(const std::u16string& source, int lines, int runs) {
  figures f;
  f.lines = lines;
  bench::benchSourceFile file;
  std::u16string text = source;
  const yTree::ySyntaxTree* tree = yTree::_parseSourceText(&file, std::move(text));
  if (!tree) return f;
  compilerOptions options;
  const cvx::bench::benchTreeServices treeServices(semanticsAnalysis::addTreeServices);
  timedMemberSemantics timed;
  memberSemantics* previous = installMemberSemantics(&timed);
  const double clockCost = ::clockCost();
  for (int run = 0; run < runs; ++run) {
    bench::startFreshRun();
    timed.seconds = 0;
    timed.calls = 0;
    eTree::eCompilationUnit* unit = nullptr;
    f.translate = std::min(f.translate,
                           secondsOf([&] { unit = y2eTranslator::_y2e_CreateAndTranslate(tree, options); }));
    const std::uint32_t errorsBefore = messageMgr::_getErrorCount();
    double box = 0;
    f.analyse = std::min(f.analyse, secondsOf([&] {
                                      semanticsAnalysis::semanticAnalyser(unit, false);
                                      box += secondsOf([&] { boxDeclaration::boxDeclaration(*unit, false); });
                                      unit->actualizeImplementationsTable();
                                      semanticsAnalysis::semanticAnalyser(unit, true);
                                      box += secondsOf([&] { boxDeclaration::boxDeclaration(*unit, true); });
                                    }) - box);
    f.box = std::min(f.box, box);
    f.members = std::min(f.members, timed.seconds - double(timed.calls) * clockCost);
    f.clean = f.clean && messageMgr::_getErrorCount() == errorsBefore;
    delete unit;
  }
  installMemberSemantics(previous);
  bench::startFreshRun();
  return f;
}

figures measureMain(int wanted) {
  int lines = 0;
  const std::u16string source = bench::phase4Source(wanted, lines);
  return measureSource(source, lines, 3);
}

figures measureFacts(int count) {
  std::u16string s =
      u"class many\nend class many\nimplement many\n  class facts\n    item : (integer).\n  clauses\n";
  for (int k = 0; k < count; ++k) s += u"    item(" + bench::decimalText(k) + u").\n";
  s += u"end implement many\n";
  return measureSource(s, count + 7, 3);
}

} // namespace

int main(int argc, char** argv) {
  const int wanted = argc > 1 ? std::atoi(argv[1]) : 500000;
  bool clean = true;
  const figures f = measureMain(wanted);
  clean = clean && f.clean;
  std::printf("%d lines%s\n", f.lines, f.clean ? "" : " (phase 4 reported errors)");
  std::printf("  phase 3: %7.3f s\n", f.translate);
  std::printf("  member semantics in phase 4: %7.3f s, %.2f of phase 3's time\n", f.members,
              f.members / f.translate);
  std::printf("  phase 5: %7.3f s, %.2f of phase 3's time\n", f.box, f.box / f.translate);
  std::fflush(stdout);
  double firstPerClause = 0;
  double firstMembersPerClause = 0;
  for (int count : {100000, 1000000}) {
    const figures facts = measureFacts(count);
    clean = clean && facts.clean;
    const double perClause = facts.analyse / count;
    const double membersPerClause = facts.members / count;
    if (firstPerClause == 0) firstPerClause = perClause;
    if (firstMembersPerClause == 0) firstMembersPerClause = membersPerClause;
    std::printf("%d fact clauses%s: phase 4 %.3f s, %.0f ns per clause (%.2f of the first size's); "
                "member semantics %.0f ns per clause (%.2f)\n",
                count, facts.clean ? "" : " (phase 4 reported errors)", facts.analyse, 1e9 * perClause,
                perClause / firstPerClause, 1e9 * membersPerClause, membersPerClause / firstMembersPerClause);
    std::fflush(stdout);
  }
  return clean ? 0 : 1;
}
