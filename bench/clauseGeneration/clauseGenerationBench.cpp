// Benchmark of phase 16 (a host tool, never a test). Clauses of 30 variables bound in 8
// two-way disjunctions (each alternative binds its variables; a scripted schema stands for the
// code schemas, registering the bindings and assigning constants) go through the whole phase into
// an object file. Prints the phase's own processor time (everything but the back end's
// translation and writing) as a share of the back end's, goal at most 1.0; and the frame layout's
// time for 60 variables against 30, goal at most 2.2, judged with the cost of the clock readings
// taken off (each clause's layout is timed alone, and takes about a microsecond).
//   bench_clause_generation [clauses=20000]
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Generation/codeSchemaSeam.h"
#include "cvxcgen/backend/viBuffer.h"
#include "eTreeTestSupport.h"
#include "generationFixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <span>
#include <unistd.h>

using namespace cvx::compiler;
using namespace cvx::compiler::Generation;
using namespace cvx::compiler::Generation::testing;

namespace {

constexpr std::uint32_t disjunctions = 8;

const genTools::basisType* word = nullptr;
// Clauses and, per clause, a location of each of its variables in the clause's order, made with
// the clauses: the timed phase allocates no tree, and the body neither collects the variables nor
// looks their locations up (a schema has each location at hand in the term it codes). The
// locations lie in one array in the clauses' order and the body takes the next clause's share, so
// that the bench's own bookkeeping reads no cold memory that the phase would not.
struct clauseSet {
  std::vector<const eTree::eClause*> clauses;
  std::vector<const eTree::eLocation*> locations; // perClause of each clause, one after another
  std::size_t perClause = 0;
  std::size_t next = 0; // the clause the phase is expected to code next
};
clauseSet* coded = nullptr;

std::span<const eTree::eLocation* const> locationsOf(const eTree::eClause* clause) {
  clauseSet& set = *coded;
  if (set.next >= set.clauses.size() || set.clauses[set.next] != clause) {
    // Not the expected order (another pass over the clauses): find the clause.
    auto found = std::find(set.clauses.begin(), set.clauses.end(), clause);
    if (found == set.clauses.end()) {
      std::fprintf(stderr, "bench_clause_generation: a clause that the bench did not make\n");
      std::exit(1);
    }
    set.next = static_cast<std::size_t>(found - set.clauses.begin());
  }
  return {set.locations.data() + set.next++ * set.perClause, set.perClause};
}

// Binds every variable: 8 of every 15 spread evenly over the 16 alternatives (16 of 30, 32 of 60),
// the rest at the clause's level, so that doubling the variables doubles each part and keeps the
// clause's shape (a share rounded per alternative would put three times as many into the branches).
void bindAll(std::span<const eTree::eLocation* const> all) {
  std::size_t perAlternative = all.size() * 8 / 15 / (2 * disjunctions);
  std::size_t next = 0;
  auto bind = [&](const eTree::eLocation* where) {
    cvx::cgen::VI_Code_Constant(virType::_mk_CVal_CompileTimeInt(static_cast<std::int64_t>(next), word));
    virType::code_AssignVar(word, where);
    variables().registerVariableBindingInCurrentBranch(where);
  };
  for (std::uint32_t d = 0; d < disjunctions; ++d) {
    variables().enterRootBranch();
    for (int alternative = 0; alternative < 2; ++alternative) {
      variables().enterBranch();
      for (std::size_t k = 0; k < perAlternative && next < all.size(); ++k) bind(all[next++]);
      variables().leaveBranch();
    }
    variables().leaveBranch();
  }
  while (next < all.size()) bind(all[next++]);
}

// Registers and assigns every variable of the clause, as the body of a clause would.
void generateBody(const eTree::eClause* clause) {
  variables().startClause(clause->info);
  bindAll(locationsOf(clause)); // once per clause
  variables().stopClause();
}

class benchSchema final : public codeSchemaSeam {
public:
  clauseReturnKind _code_ClauseBody(const eTree::eClause* clause, const genTools::calledTypeProperties&,
                                    std::uint32_t, eTree::eClassImplementation*) override {
    generateBody(clause);
    return clauseReturnKind::ofContinuedMode(basicTypes::continuedMode::cm_continued);
  }
  bool areLocalSubroutinePresent() override { return false; }
  void code_LocalSubroutineAll() override {}
  void reset() override {}
  void clear() override {}
};

double seconds(std::clock_t from) {
  return double(std::clock() - from) / CLOCKS_PER_SEC;
}

clauseSet makeClauses(generationFixture& f, std::uint32_t count, std::uint32_t perClause,
                      const eTree::eTypeExpression* type) {
  clauseSet made;
  made.perClause = perClause;
  for (std::uint32_t c = 0; c < count; ++c) {
    std::u16string name = u"p" + std::u16string(1, char16_t(u'a' + c % 26)) + u"_";
    for (char digit : std::to_string(c)) name += char16_t(digit);
    const eTree::eTypeExpression* arrow = f.arrow({}, eTree::eCallingConvention::cc_ravave);
    const eTree::eMemberDeclaration* member = f.predicateOf(f.region().copyText(name), arrow);
    // As the normalisation leaves it, so that the predicate's object-file name is its full form.
    static_cast<eTree::ePredicateInfo*>(member->info)->setNormalizedType(arrow);
    f.beginClauseOf(member, 10 + c);
    for (std::uint32_t v = 0; v < perClause; ++v)
      made.locations.push_back(eTree::as<eTree::eTerm::location>(f.use(f.variable(u"V", type))).where);
    made.clauses.push_back(f.clauseOf({}, f.succeed()));
  }
  return made;
}

// The thread's processor time, to the nanosecond: a clause's frame layout takes about a
// microsecond, which the microsecond steps of std::clock cannot tell apart.
double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The processor time one reading of the clock costs: each timed stretch holds about one reading,
// a fifth or more of a clause's frame layout, so the figures are also given without it.
double clockReadingSeconds() {
  constexpr int readings = 20000;
  double start = threadSeconds();
  for (int i = 0; i < readings; ++i) (void)threadSeconds();
  return (threadSeconds() - start) / readings;
}

constexpr std::uint32_t frameLayoutClauses = 10000;

// The frame layout alone, over clauses whose bodies registered their bindings.
double frameLayoutSeconds(generationFixture& f, std::uint32_t perClause, const eTree::eTypeExpression* type) {
  clauseSet set = makeClauses(f, frameLayoutClauses, perClause, type);
  coded = &set;
  auto properties = genTools::_getCalledTypeProperties(f.arrow({}, eTree::eCallingConvention::cc_ravave));
  double total = 0;
  for (const eTree::eClause* clause : set.clauses) {
    generateBody(clause);
    double start = threadSeconds();
    variables().calculateVariables(*clause->info, properties, 0);
    total += threadSeconds() - start;
    variables().clear();
    cvx::cgen::VI_Clear();
  }
  coded = nullptr;
  return total;
}

} // namespace

int main(int argc, char** argv) {
  std::uint32_t count = argc > 1 ? static_cast<std::uint32_t>(std::atoi(argv[1])) : 20000;
  messageMgr::reset();
  eTree::resetRunContext();
  generationFixture::startRun(u"/DEBUG:OFF bench.cvx");
  generationFixture f(eTree::fileRegion());
  const eTree::eTypeExpression* type = f.integral(u"word32", 32, true);
  benchSchema schema;
  installCodeSchemas(&schema);
  std::filesystem::path directory =
      std::filesystem::temp_directory_path() / ("cvxBench" + std::to_string(::getpid()));
  std::filesystem::create_directories(directory);

  clauseSet set = makeClauses(f, count, 30, type);
  coded = &set;
  word = genTools::_createBasisType__Integral(32, true);
  generation::startMeasuringBackEndTime();
  std::clock_t start = std::clock();
  bool written =
      generation::generateClauses(set.clauses, &f.scope(), false, (directory / "bench.obj").u16string());
  double total = seconds(start);
  const generation::backEndTimes& backEnd = generation::backEndTime();
  double backEndSeconds = backEnd.translationSeconds + backEnd.writingSeconds;
  std::printf("%u clauses of 30 variables and %u disjunctions, object %s\n", count, disjunctions,
              written ? "written" : "NOT written");
  std::printf("  back end: translation %.3f s, writing %.3f s\n", backEnd.translationSeconds,
              backEnd.writingSeconds);
  std::printf("  phase 16's own work: %.3f s = %.2f x the back end's (goal at most 1.0)\n",
              total - backEndSeconds, (total - backEndSeconds) / backEndSeconds);

  double thirty = frameLayoutSeconds(f, 30, type);
  double sixty = frameLayoutSeconds(f, 60, type);
  double readings = clockReadingSeconds() * frameLayoutClauses;
  std::printf("  frame layout of %u clauses: 30 variables %.4f s, 60 variables %.4f s (as read)\n",
              frameLayoutClauses, thirty, sixty);
  std::printf("  one clock reading per clause taken off: %.4f s and %.4f s = %.2f x (goal at most 2.2; "
              "%.2f as read)\n",
              thirty - readings, sixty - readings, (sixty - readings) / (thirty - readings), sixty / thirty);
  installCodeSchemas(nullptr);
  std::filesystem::remove_all(directory);
  return 0;
}
