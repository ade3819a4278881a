// Benchmark of the code schemas (a host tool, never a test). Clauses of ten goals each (bindings
// of an output argument and of variables, disjunctions, cuts, a list cell and a compound term) go
// through the whole phase into an object file. Prints the schemas' processor time for the bodies
// as a share of the back end's translation of the instructions they emit, goal at most 0.5.
// Each timed stretch (one per body, one per translation) is read with the processor-time clock, a
// system call; the cost of one reading is measured and taken off each stretch.
//   bench_code_schemas [clauses=20000]
#include "eTreeTestSupport.h"
#include "generationFixture.h"
#include "termBuilders.h"
#include "timedCodeSchemas.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <unistd.h>

using namespace cvx::compiler;
using namespace cvx::compiler::Generation;
using namespace cvx::compiler::Generation::testing;
using cvx::compiler::Generation::bench::timedSchemas;

int main(int argc, char** argv) {
  std::uint32_t count = argc > 1 ? static_cast<std::uint32_t>(std::atoi(argv[1])) : 20000;
  messageMgr::reset();
  eTree::resetRunContext();
  generationFixture::startRun(u"/DEBUG:OFF bench.cvx");
  generationFixture f(eTree::fileRegion());
  const eTree::eTypeExpression* word = f.integral(u"int32", 32, true);
  compoundDomain list = domainOf(f, u"intList", {functorOf(f, u"[]", {}), functorOf(f, u"|", {word, word})});
  compoundDomain pairs =
      domainOf(f, u"pairs", {functorOf(f, u"g", {word, word}), functorOf(f, u"k", {word})});
  const eTree::eTypeExpression* arrow =
      f.arrow({{word, true}, {word, true}, {list.type, true}, {pairs.type, true}},
              eTree::eCallingConvention::cc_ravave, false, nullptr, basicTypes::predicateMode::pm_nondeterm);

  std::vector<const eTree::eClause*> clauses;
  for (std::uint32_t c = 0; c < count; ++c) {
    std::u16string name = u"p";
    for (char digit : std::to_string(c)) name += char16_t(digit);
    f.beginClauseOf(f.predicateOf(f.region().copyText(name), arrow, f.region().copyText(name)), 10 + c);
    const eTree::eTerm* x = f.argument(0);
    const eTree::eTerm* y = f.argument(1);
    const eTree::eTerm* l = f.argument(2);
    const eTree::eTerm* g = f.argument(3);
    variableInfo* v = f.variable(u"V", word);
    auto number = [&](std::int64_t value) { return f.constant(value, word); };
    // A use of a variable typed as type analysis leaves every term: a term without a context type
    // would get a new type variable when the schemas first ask for it, which a real clause never
    // does.
    auto use = [&](variableInfo* variable) {
      const eTree::eTerm* term = f.use(variable);
      regionGuard guard(f.region());
      eTree::as<eTree::eTerm::location>(term).info->setTypeAndContextType(variable->_getType());
      return term;
    };
    const eTree::eTerm* goals[] = {
        bindTerm(f, use(v), number(c)),
        orTerm(f, bindTerm(f, x, number(1)), bindTerm(f, x, number(2))),
        cutTerm(f),
        cutScopeTerm(f, f.conj(orTerm(f, bindTerm(f, y, number(3)), bindTerm(f, y, number(4))), cutTerm(f))),
        bindTerm(f, l,
                 applyFunctor(f, list.functors[1], list.type,
                              {use(v), applyFunctor(f, list.functors[0], list.type, {})})),
        bindTerm(f, g, applyFunctor(f, pairs.functors[0], pairs.type, {use(v), number(5)})),
        orTerm(f, f.succeed(), f.fail()),
        bindTerm(f, use(f.variable(u"W", word)), use(v)),
        cutTerm(f),
        f.succeed(),
    };
    const eTree::eTerm* body = goals[9];
    for (int k = 8; k >= 0; --k) body = f.conj(goals[k], body);
    clauses.push_back(f.clauseOf({x, y, l, g}, body));
  }

  timedSchemas schemas;
  installCodeSchemas(&schemas);
  std::filesystem::path directory =
      std::filesystem::temp_directory_path() / ("cvxSchemaBench" + std::to_string(::getpid()));
  std::filesystem::create_directories(directory);
  generation::startMeasuringBackEndTime();
  bool written =
      generation::generateClauses(clauses, &f.scope(), false, (directory / "bench.obj").u16string());
  const generation::backEndTimes& backEnd = generation::backEndTime();
  std::printf("%u clauses of ten goals, object %s\n", count, written ? "written" : "NOT written");
  // Each timed stretch holds about one reading of the processor-time clock (a system call of the
  // order of a microsecond, against some ten microseconds of schemas per body): taken off both.
  cvx::compiler::Generation::bench::printSchemasShare(schemas.bodySeconds, schemas.bodies,
                                                      backEnd.translationSeconds, backEnd.translations);
  installCodeSchemas(nullptr);
  std::filesystem::remove_all(directory);
  return written ? 0 : 1;
}
