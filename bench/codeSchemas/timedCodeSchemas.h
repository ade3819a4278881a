// The code schemas timed as a seam of the generation phase, for the benchmarks that compare the
// schemas' processor time for clause bodies with the back end's translation of what they emit.
#pragma once

#include "cvxc/Generation/CodesGeneration/CodeSchemas/codeSchemas.h"
#include "cvxc/Generation/codeSchemaSeam.h"

#include <ctime>

namespace cvx::compiler::Generation::bench {

inline double seconds(std::clock_t from) {
  return double(std::clock() - from) / CLOCKS_PER_SEC;
}

// The real schemas, timed.
class timedSchemas final : public codeSchemaSeam {
public:
  double bodySeconds = 0;
  clauseReturnKind _code_ClauseBody(const eTree::eClause* clause,
                                    const genTools::calledTypeProperties& properties,
                                    std::uint32_t argumentsSize,
                                    eTree::eClassImplementation* implementation) override {
    std::clock_t start = std::clock();
    clauseReturnKind kind =
        realCodeSchemas()._code_ClauseBody(clause, properties, argumentsSize, implementation);
    bodySeconds += seconds(start);
    return kind;
  }
  bool areLocalSubroutinePresent() override { return realCodeSchemas().areLocalSubroutinePresent(); }
  void code_LocalSubroutineAll() override { realCodeSchemas().code_LocalSubroutineAll(); }
  void reset() override { realCodeSchemas().reset(); }
  void clear() override { realCodeSchemas().clear(); }
};

} // namespace cvx::compiler::Generation::bench
