// A source file as the parser library sees it: the compiler's `inputSourceFile` object. The
// parser calls none of these operations itself; it stores the object in every cursor it makes
// (as the cursor's source file), and the compiler's diagnostics ask it for the names to print.
#pragma once

#include "compilerCommon/sourceTypes.h"

#include <string>

namespace cvx::cgen {

// Operations in declaration order: _getFileName (the name under which the file is read) and
// _getFileNameForErrorMessage (the name diagnostics print) come from the cursor's source-file
// interface; _read adds the file's whole text.
class inputSourceFile_interface : public cvx::compiler::basicTypes::sourceFile {
public:
  // The whole text of the file (UTF-16, CR LF already turned into LF).
  virtual std::u16string _read() const = 0;
};

} // namespace cvx::cgen
