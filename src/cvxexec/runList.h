// `cvxexec --each LIST FOLDER`: many object runs from one start. Each line of LIST holds the
// arguments of one run in the --object/--call form (words separated by blanks). Every run is made
// in a copy of this process taken before anything is loaded, so it sees what a cvxexec of its own
// would see; what the emulator and the kernel's start cost is paid once for the whole list.
#pragma once

namespace cvx::exec {

// Run N (from 1) writes its standard output to FOLDER/N.out and its standard error to FOLDER/N.err;
// its exit code, the one `cvxexec ARGUMENTS` would end with, is printed as line N of the standard
// output. Returns 0 once every run has been made, 125 when the list cannot be read or a copy of the
// process cannot be made.
int runEachCommandLine(const char* listFile, const char* outputFolder);

} // namespace cvx::exec
