// Benchmark of the operation schemas (a host tool, never a test). Clauses of ten goals each over
// 32-bit, 64-bit and real numbers (sums, products, the division family, a comparison of each
// kind, numeric conversions with and without a range check) go through the whole phase into an
// object file. Prints the schemas' processor time for the bodies as a share of the back end's
// translation of the instructions they emit, goal at most 0.5.
//   bench_operation_schemas [clauses=20000]
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "eTreeTestSupport.h"
#include "generationFixture.h"
#include "platform/console.h"
#include "termBuilders.h"
#include "timedCodeSchemas.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using namespace cvx::compiler;
using namespace cvx::compiler::Generation;
using namespace cvx::compiler::Generation::testing;
using namespace cvx::compiler::eTree;
using cvx::compiler::Generation::bench::timedSchemas;
using shp = basicTypes::speciallyHandledPredicates;

namespace {

// Makes the typed terms that the goals in main are put together from. Each method that makes nodes
// holds a regionGuard on the file region while it does so. The fixture is borrowed by reference
// and must outlive the builder.
class operationBuilder {
public:
  explicit operationBuilder(generationFixture& f) : f_(f) {}

  // A built-in operator over two operands of `type` with a result (none for a relation).
  const eMemberDeclaration* op(std::u16string_view name, shp special, const eTypeExpression* type,
                               const eTypeExpression* result) {
    // Both operands get the same type, so operands of different types need a convert first. The
    // 32-bit and 64-bit sums in main share name and tag and differ only in this arrow.
    const eTypeExpression* arrow = f_.arrow({{type}, {type}}, eCallingConvention::cc_c, false, result);
    regionGuard guard(eTree::fileRegion());
    // The name arrives as a view, so the info is given a copy made in the file region instead of
    // the caller's text.
    ePredicateInfo* info = ePredicateInfo::_new_SpecialPredicate(
        f_.at(5), 2, eTree::fileRegion().copyText(name), &f_.scope(), arrow, special);
    return mkMemberDeclaration::predicate(info, mk_eMemberName(mkName(name)), eMemberKind::classmember,
                                          mkTerm::noterm());
  }
  // Builds a call in two layers: a named term whose selector already points to the member
  // declaration, then the application of that term to the arguments. Nothing is looked up by name
  // here. A relation passes a null type, and its application info is then left without one.
  const eTerm* apply(const eMemberDeclaration* member, std::initializer_list<const eTerm*> arguments,
                     const eTypeExpression* type) {
    regionGuard guard(eTree::fileRegion());
    eNamedTermInfo* selector = eNamedTermInfo::_new(f_.at(10));
    selector->setMemberDeclaration(member);
    const eTerm* applied = mkTerm::namedterm(eTermInfo::_new(f_.at(10)), mkScopeExprOpt::noscope(),
                                             mk_eSelector(selector, mkName(member->name->name.text)));
    eApplicationInfo* info = eApplicationInfo::_new(f_.at(10));
    if (type) info->setTypeAndContextType(type);
    return mkTerm::termapplication(info, applied, mkList<eTerm>(arguments));
  }
  // The target type goes in twice, as the type of the term's info and as the operand of the
  // conversion node. The source type is not passed, because the operand term carries it.
  const eTerm* convert(const eTypeExpression* target, const eTerm* operand) {
    regionGuard guard(eTree::fileRegion());
    eConversionInfo* info = eConversionInfo::_new_Convert(f_.at(25));
    info->setTypeAndContextType(target);
    return mkTerm::conversionoperation(info, target, operand);
  }
  // The value of a variable, typed.
  const eTerm* use(variableInfo* v, const eTypeExpression* type) {
    regionGuard guard(eTree::fileRegion());
    // Each use gets an occurrence info of its own, while all of them point to the one
    // variableInfo. In a clause of main, V occurs three times this way: bound in the first goal,
    // read in the next two.
    eVariableInfo* occurrence = eVariableInfo::_new(f_.at(7));
    occurrence->setVariableInfo(v);
    return mkTerm::location(eTermInfo::_new(f_.at(7), type, type),
                            mkLocation::variablename(occurrence, mkName(v->name())));
  }
  const eTerm* realNumber(double value, const eTypeExpression* type) {
    regionGuard guard(eTree::fileRegion());
    return mkTerm::constant(eTermInfo::_new(f_.at(9), type, type), mkLiteral::float_(value));
  }

private:
  generationFixture& f_;
};

} // namespace

int main(int argc, char** argv) {
  std::uint32_t count = argc > 1 ? static_cast<std::uint32_t>(std::atoi(argv[1])) : 20000;
  // The run context is reset before the run starts and before the fixture is tied to the file
  // region, since every term below is built there.
  messageMgr::reset();
  eTree::resetRunContext();
  generationFixture::startRun(u"/DEBUG:OFF /CHECK:INTEGRALOVERFLOW bench.cvx");
  generationFixture f(eTree::fileRegion());
  operationBuilder b(f);
  const eTypeExpression* word = f.integral(u"int32", 32, true);
  const eTypeExpression* small = f.integral(u"int16", 16, true);
  const eTypeExpression* wide = f.integral(u"int64", 64, true);
  declareRealDomain(f);
  const eTypeExpression* real = f.typeName(u"real");
  // One declaration per operator and operand type, made once and shared by the goals of all
  // clauses.
  const eMemberDeclaration* plus = b.op(u"+", shp::pluspredicate, word, word);
  const eMemberDeclaration* times = b.op(u"*", shp::mulpredicate, word, word);
  const eMemberDeclaration* div = b.op(u"div", shp::intdivpredicate, word, word);
  const eMemberDeclaration* mod = b.op(u"mod", shp::modpredicate, word, word);
  const eMemberDeclaration* plus64 = b.op(u"+", shp::pluspredicate, wide, wide);
  const eMemberDeclaration* timesReal = b.op(u"*", shp::mulpredicate, real, real);
  const eMemberDeclaration* less = b.op(u"<", shp::ltpredicate, word, nullptr);
  const eMemberDeclaration* less64 = b.op(u"<", shp::ltpredicate, wide, nullptr);
  const eMemberDeclaration* lessReal = b.op(u"<", shp::ltpredicate, real, nullptr);
  // Three inputs followed by the four outputs that the goals bind, marked true. The indices given
  // to f.argument below and the argument list given to clauseOf follow this order.
  const eTypeExpression* arrow =
      f.arrow({{word}, {wide}, {real}, {word, true}, {wide, true}, {real, true}, {small, true}},
              eCallingConvention::cc_ravave, false, nullptr, basicTypes::predicateMode::pm_nondeterm);

  std::vector<const eClause*> clauses;
  for (std::uint32_t c = 0; c < count; ++c) {
    std::u16string name = u"p";
    for (char digit : std::to_string(c)) name += char16_t(digit);
    // The local string ends with each round, but the clauses are read only after the loop, so the
    // name is copied into the region. Its number keeps the predicates apart: c = 12 gives p12.
    f.beginClauseOf(f.predicateOf(f.region().copyText(name), arrow, f.region().copyText(name)), 10 + c);
    const eTerm* a = f.argument(0);
    const eTerm* x = f.argument(1);
    const eTerm* r = f.argument(2);
    const eTerm* sum = f.argument(3);
    const eTerm* wideOut = f.argument(4);
    const eTerm* realOut = f.argument(5);
    const eTerm* smallOut = f.argument(6);
    variableInfo* v = f.variable(u"V", word);
    variableInfo* w = f.variable(u"W", word);
    auto number = [&](std::int64_t value, const eTypeExpression* type) { return f.constant(value, type); };
    // Traced for c = 5 and a = 1: V = 6, which is below 1000000; W = 18 div 7 = 2; the sum output
    // is 2 mod 11 = 2. The bound 4294967296 is 2 to the power 32, so that comparison needs 64-bit
    // operands. The last two goals narrow W to 16 bits and x to 32 bits.
    const eTerm* goals[] = {
        bindTerm(f, b.use(v, word), b.apply(plus, {a, number(c, word)}, word)),
        b.apply(less, {b.use(v, word), number(1000000, word)}, nullptr),
        bindTerm(
            f, b.use(w, word),
            b.apply(div, {b.apply(times, {b.use(v, word), number(3, word)}, word), number(7, word)}, word)),
        bindTerm(f, sum, b.apply(mod, {b.use(w, word), number(11, word)}, word)),
        bindTerm(f, wideOut, b.apply(plus64, {x, number(1, wide)}, wide)),
        b.apply(less64, {x, number(4294967296, wide)}, nullptr),
        bindTerm(f, realOut, b.apply(timesReal, {r, b.realNumber(2.5, real)}, real)),
        b.apply(lessReal, {r, b.realNumber(1e9, real)}, nullptr),
        bindTerm(f, smallOut, b.convert(small, b.use(w, word))),
        b.apply(less, {b.convert(word, x), number(7, word)}, nullptr),
    };
    // Nests the conjunction to the right, goal 0 outermost and goal 9 innermost, so the goals keep
    // their order. The 9 and the 8 depend on the array having ten entries, and k is signed so that
    // the loop can end below zero.
    const eTerm* body = goals[9];
    for (int k = 8; k >= 0; --k) body = f.conj(goals[k], body);
    clauses.push_back(f.clauseOf({a, x, r, sum, wideOut, realOut, smallOut}, body));
  }

  timedSchemas schemas;
  // The schemas are reached through an installed pointer to this local object, so it is installed
  // before the generation and taken out again before main returns.
  installCodeSchemas(&schemas);
  // The process id in the name keeps benchmarks that run at the same time out of each other's
  // directory.
  std::filesystem::path directory =
      std::filesystem::temp_directory_path() / ("cvxOperationBench" + std::to_string(::getpid()));
  std::filesystem::create_directories(directory);
  // Started only now, so that building the clauses above stays out of the figures.
  generation::startMeasuringBackEndTime();
  bool written =
      generation::generateClauses(clauses, &f.scope(), false, (directory / "bench.obj").u16string());
  const generation::backEndTimes& backEnd = generation::backEndTime();
  std::printf("%u clauses of ten arithmetic, comparison and conversion goals, object %s\n", count,
              written ? "written" : "NOT written");
  cvx::compiler::Generation::bench::printSchemasShare(schemas.bodySeconds, schemas.bodies,
                                                      backEnd.translationSeconds, backEnd.translations);
  // Messages are shown only when no object was written, and on standard error, apart from the
  // figures.
  if (!written) messageMgr::displayMessagesAndClear(cvx::platform::standardError());
  installCodeSchemas(nullptr);
  std::filesystem::remove_all(directory);
  // The status tells only whether the object was written; a share above the goal does not change
  // it.
  return written ? 0 : 1;
}
