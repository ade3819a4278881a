// The installed run-time data generation.
#include "cvxc/Generation/runTimeDataSeam.h"

namespace cvx::compiler::Generation {

namespace {
runTimeDataSeam* installed = nullptr;
}

runTimeDataSeam& runTimeData() {
  return installed ? *installed : runTimeDataGenerator();
}
void installRunTimeData(runTimeDataSeam* data) {
  installed = data;
}

} // namespace cvx::compiler::Generation
