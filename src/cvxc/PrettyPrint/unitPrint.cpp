// One printer per dump, made over the log's stream and dropped afterwards.
#include "cvxc/PrettyPrint/unitPrint.h"

#include "cvxc/PrettyPrint/eTreePPInternal.h"
#include "cvxc/PrettyPrint/eTreePPVariants.h"

namespace cvx::compiler::PrettyPrint {

void printUnit(eTree::eCompilationUnit& unit, UnitPrint kind, platform::textOutput& log) {
  switch (kind) {
  case UnitPrint::full:
    eTreePP(log).pp_eCompilationUnit(unit);
    return;
  case UnitPrint::withTypes:
    eTreePP_type(log).pp_eCompilationUnit(unit);
    return;
  case UnitPrint::internal:
    eTreePP_internal(log).pp_eCompilationUnit(unit);
    return;
  }
}

} // namespace cvx::compiler::PrettyPrint
