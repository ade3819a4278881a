// The services type analysis gives the rest of the compiler: equality without binding and the
// subtype test, installed into the tree tools at start-up.
#pragma once

namespace cvx::compiler::typeAnalysis {

void installTypeAnalysisServices();

} // namespace cvx::compiler::typeAnalysis
