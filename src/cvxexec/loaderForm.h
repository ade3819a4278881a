// What distinguishes the two loaders built from this folder: cvxexec-full runs every command line
// itself; cvxexec, the static loader, runs images that import only from the kernel, the run time
// and kernel32 and hands everything else to cvxexec-full (fullLoader.cpp, staticLoader.cpp).
#pragma once

namespace cvx::exec {

// Called by main before it dispatches the command line; the static loader may replace the process
// by the full loader here, or set up to do so once it has seen the image.
void prepareLoader(int argc, char** argv);

} // namespace cvx::exec
