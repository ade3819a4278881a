// The code schemas timed as a seam of the generation phase, for the benchmarks that compare the
// schemas' processor time for clause bodies with the back end's translation of what they emit.
#pragma once

#include "cvxc/Generation/CodesGeneration/CodeSchemas/codeSchemas.h"
#include "cvxc/Generation/codeSchemaSeam.h"

#include <cstdint>
#include <cstdio>
#include <ctime>

namespace cvx::compiler::Generation::bench {

inline double seconds(std::clock_t from) {
  return double(std::clock() - from) / CLOCKS_PER_SEC;
}

// The processor time one reading of the clock costs (a system call): each timed stretch holds about
// one reading's worth, which for stretches of a few microseconds is a sizeable share of both
// figures, so the benchmarks take it off both.
inline double clockReadingSeconds() {
  constexpr int readings = 20000;
  std::clock_t start = std::clock();
  for (int i = 0; i < readings; ++i) (void)std::clock();
  return seconds(start) / readings;
}

// Prints both figures as read and with one clock reading taken off each timed stretch, and the
// schemas' share of the translation.
inline void printSchemasShare(double bodySeconds, std::uint64_t bodies, double translationSeconds,
                              std::uint64_t translations) {
  double reading = clockReadingSeconds();
  double schemas = bodySeconds - reading * double(bodies);
  double translation = translationSeconds - reading * double(translations);
  std::printf("  code schemas: %.3f s; back end's translation: %.3f s (as read)\n", bodySeconds,
              translationSeconds);
  std::printf("  one clock reading: %.2f us, taken off each timed stretch: %.3f s and %.3f s\n",
              reading * 1e6, schemas, translation);
  std::printf("  schemas / translation = %.2f (goal at most 0.5; %.2f as read)\n", schemas / translation,
              bodySeconds / translationSeconds);
}

// The real schemas, timed.
class timedSchemas final : public codeSchemaSeam {
public:
  double bodySeconds = 0;
  std::uint64_t bodies = 0; // clause bodies coded, each timed by one pair of clock readings
  clauseReturnKind _code_ClauseBody(const eTree::eClause* clause,
                                    const genTools::calledTypeProperties& properties,
                                    std::uint32_t argumentsSize,
                                    eTree::eClassImplementation* implementation) override {
    std::clock_t start = std::clock();
    clauseReturnKind kind =
        realCodeSchemas()._code_ClauseBody(clause, properties, argumentsSize, implementation);
    bodySeconds += seconds(start);
    ++bodies;
    return kind;
  }
  bool areLocalSubroutinePresent() override { return realCodeSchemas().areLocalSubroutinePresent(); }
  void code_LocalSubroutineAll() override { realCodeSchemas().code_LocalSubroutineAll(); }
  void reset() override { realCodeSchemas().reset(); }
  void clear() override { realCodeSchemas().clear(); }
};

} // namespace cvx::compiler::Generation::bench
