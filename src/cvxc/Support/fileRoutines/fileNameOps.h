// Pure operations on compiler-form file names (drive letters, backslashes, letter case that does
// not matter): joining with "." and ".." resolved, the relative form of a name against a
// directory, and the parts of a name. Nothing here touches the file system.
#pragma once

#include <string>
#include <string_view>

namespace cvx::compiler::fileNameOps {

// The name with "/" turned into "\", empty components and "." dropped, and each ".." removing
// the component before it (at a root it is dropped; at the start of a relative name it stays).
// Keeps a drive prefix ("C:"), the root backslash and a network prefix ("\\").
std::u16string normalizePath(std::u16string_view name);
// Directory and name joined by a backslash, then normalised; an empty directory gives the name.
// A name with a drive or network prefix is taken alone, one rooted without a drive ("\a" or "/a")
// on the directory's drive.
std::u16string joinPath(std::u16string_view directory, std::u16string_view name);
// fullName relative to the directory: the leading components both share (ignoring case) are
// dropped, one "..\" stands for each remaining directory component; on another drive or network
// share fullName is returned normalised.
std::u16string reducePath(std::u16string_view fullName, std::u16string_view directory);
// The text after the last "\", "/" or drive colon.
std::u16string nameWithExtension(std::u16string_view name);
// nameWithExtension without the text from its last full stop on.
std::u16string nameWithoutExtension(std::u16string_view name);

} // namespace cvx::compiler::fileNameOps
