// Prints nanoseconds per type-tool query over the tests' small type world (kind, size in memory,
// conversion allowed, equality, immediate super types), and the time of a default visitor walk,
// a copy and a text over lists of up to 100,000 elements, to show they grow linearly. An optional
// argument sets the rounds of the queries (fewer for runs under an instruction counter).
#include "cvxc/eTree/eRunContext.h"
#include "cvxc/eTree/eTermVisitor/eTermVisitorSupport.h"
#include "cvxc/eTree/eTools/eConversions.h"
#include "cvxc/eTree/eTools/eCopy.h"
#include "cvxc/eTree/eTools/eSubtypes.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeTools.h"
#include "typeWorld.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace cvx::compiler::eTree;
using clockType = std::chrono::steady_clock;

namespace {

template <class Body> double nanosecondsPer(std::uint32_t rounds, Body body) {
  const auto start = clockType::now();
  for (std::uint32_t i = 0; i < rounds; ++i) body(i);
  return std::chrono::duration<double, std::nano>(clockType::now() - start).count() / rounds;
}

std::uint64_t sink = 0;

// Keeps the results alive so the measured work is not optimised away.
void publish() {
  std::printf("(checksum %llu)\n", static_cast<unsigned long long>(sink));
}

} // namespace

int main(int argc, char** argv) {
  resetRunContext();
  regionGuard guard(fileRegion());
  testing::typeWorld w(fileRegion());
  w.fx.beginClause(1);
  const std::vector<const eTypeExpression*> types = {
      w.type(u"integer"), w.type(u"real"),  w.type(u"string"),      w.type(u"int8"),       w.type(u"myInt"),
      w.type(u"small"),   w.type(u"point"), w.box(w.type(u"real")), w.type(u"unsigned64"), w.type(u"char")};
  const std::uint32_t rounds =
      argc > 1 ? static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 1000000;
  const auto n = static_cast<std::uint32_t>(types.size());
  std::printf("kind:        %7.1f ns\n", nanosecondsPer(rounds, [&](std::uint32_t i) {
                sink += static_cast<std::uint32_t>(eTypeTools::_getTypeKind(types[i % n]));
              }));
  std::printf("size:        %7.1f ns\n", nanosecondsPer(rounds, [&](std::uint32_t i) {
                sink += eTypeTools::_getTypeSize_InMemory(types[i % n]);
              }));
  std::printf("conversion:  %7.1f ns\n", nanosecondsPer(rounds, [&](std::uint32_t i) {
                sink += eTypeTools::isConvertAllowed(types[i % n], types[(i / n) % n]);
              }));
  std::printf("equality:    %7.1f ns\n", nanosecondsPer(rounds, [&](std::uint32_t i) {
                sink += eTools::isEqual_eTypeExpression(types[i % n], types[(i / n) % n]);
              }));
  std::printf("super types: %7.1f ns (each new type name in region memory)\n",
              nanosecondsPer(rounds / 10, [&](std::uint32_t i) {
                eTypeTools::_getImmediateSuperType_nd(types[i % n], [&](const eTypeExpression*) {
                  ++sink;
                  return true;
                });
              }));
  for (std::uint32_t length : {25000u, 50000u, 100000u}) {
    const eTerm* list = w.fx.name(u"nil");
    for (std::uint32_t i = 0; i < length; ++i) list = w.fx.call(u"cons", {w.fx.integer(i), list});
    eTermVisitorSupport visitor;
    const auto start = clockType::now();
    visitor.visit_eTerm(list);
    const auto walked = clockType::now();
    sink += eTools::_term2Message(list).size();
    const auto written = clockType::now();
    sink += eTools::_copyTerm(list) != list;
    const auto copied = clockType::now();
    std::printf("list of %6u: walk %7.2f ms, text %7.2f ms, copy %7.2f ms\n", length,
                std::chrono::duration<double, std::milli>(walked - start).count(),
                std::chrono::duration<double, std::milli>(written - walked).count(),
                std::chrono::duration<double, std::milli>(copied - written).count());
  }
  publish();
  return sink == 0 ? 1 : 0;
}
