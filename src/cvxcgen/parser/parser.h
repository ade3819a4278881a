// The parser of Corvex source files: the entry that the compiler's phase 1 calls once per file,
// and the count of lines parsed so far for its statistics. Every node is made through the
// builder; every lexical and syntax error goes to the message object.
#pragma once

#include "cvxcgen/parser/cMessageMgr_interface.h"
#include "cvxcgen/parser/inputSourceFile_interface.h"
#include "cvxcgen/parser/yTreeBuilder_interface.h"

#include <cstddef>
#include <cstdint>

namespace cvx::cgen::syntax {

// Parses the zero-terminated text of `source` (the text ends at its first NUL). The buffer is
// read and overwritten: literals are decoded in place. Returns the tree, or nullptr when the parse
// was abandoned after reported errors. Keeps none of the objects after it returns; exceptions of
// the builder or the message object pass through.
const cvx::compiler::yTree::ySyntaxTree* Parser(const inputSourceFile_interface* source, char16_t* text,
                                                yTreeBuilder_interface* builder,
                                                cMessageMgr_interface* messages);

// The same for a text of known length, which may contain NUL characters (each is reported as an
// unexpected character and ends the text). text[length] must be a NUL.
const cvx::compiler::yTree::ySyntaxTree* ParseText(const inputSourceFile_interface* source, char16_t* text,
                                                   std::size_t length, yTreeBuilder_interface* builder,
                                                   cMessageMgr_interface* messages);

// The low 32 bits of the number of lines of all texts parsed in this process.
std::uint32_t getTotalLines();

} // namespace cvx::cgen::syntax
