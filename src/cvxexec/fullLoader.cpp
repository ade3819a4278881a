// The full loader (cvxexec-full) runs every command line itself: the libraries of the system that
// are not linked into it are opened on demand as shared libraries (systemLibraries.h).
#include "cvxexec/loaderForm.h"

namespace cvx::exec {

void prepareLoader(int, char**) {}

} // namespace cvx::exec
