// Saving a generated header: the file is written in the ANSI code page with CR LF line ends, and
// only when its text differs from what the file holds already, so an unchanged header keeps its
// time stamp.
#pragma once

#include "compilerCommon/sourceTypes.h"

#include <string>

namespace cvx::compiler::cvx2c {

// Writes the text (lines ended by LF) to the file named in the compiler's form unless the file
// holds that text already (read as ANSI or UTF-16, CR LF folded). A failure to read, convert or
// write is reported as fatal error c025 at the position, and the function returns normally; a
// failed write leaves no partial file behind.
void saveHeader(const std::u16string& fileName, const std::u16string& text,
                const basicTypes::cursor& position);

} // namespace cvx::compiler::cvx2c
