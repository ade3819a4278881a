// Running a linked program: `cvxexec prog.exe args...` maps the image (peImage.h), records it as
// the executable module and the running executable (and as a mapped module whose resources the
// resource calls find), gives the thread its thread-local storage
// (threadLocalStorage.h) and calls its entry (stdcall, no arguments); the exit code is the
// program's, or eax when the entry returns. `cvxexec --print-def LIBRARY` prints the export table
// of a library of the system (systemLibraries.h) as a module-definition file, from which cvxlink
// writes the import library, so the two cannot drift apart.
#pragma once

#include "cvxexec/peImage.h"

#include <functional>

namespace cvx::exec {

// Called with each import of the image before it is bound, when no code of the program has run
// yet (not even a DLL's entry): the static loader hands the process over to the full loader there
// when the image needs what only the full loader has. It may throw loadError.
void setImportAdmission(std::function<void(std::string_view dll, const importedName& imported)> admit);

// nameAndArguments: the image and the program's arguments, ending with a null entry. Refusals
// print "cvxexec: FILE: reason" and give loadFailureExitCode.
int runImageCommandLine(char** nameAndArguments);
// Prints the definition file of a library of the system or of kernel32's services; 2 for another
// name, 125 when the library cannot be opened.
int printDefinitionFile(const char* library);

} // namespace cvx::exec
