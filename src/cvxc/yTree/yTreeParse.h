// Phase 1's work on one source text: the parser builds the syntax tree through a fresh builder
// whose nodes go to the run-wide tree arena, and reports its errors to the message manager
// (through cMessageMgr). The driver's phase step reads the file and calls _parseSourceText.
#pragma once

#include "cvxc/yTree/yTree.h"
#include "cvxcgen/parser/inputSourceFile_interface.h"

#include <string>

namespace cvx::compiler::yTree {

// Parses the whole text (which may hold NUL characters; each is reported). Returns the tree, or
// nullptr when the parse was abandoned after reported errors. Exceptions of the builder pass.
const ySyntaxTree* _parseSourceText(const cgen::inputSourceFile_interface* source, std::u16string text);

// A tree with the cursor of `tree` and no units: what phase 1 keeps of a file with new errors
// when none of its units may declare an interface or a class.
const ySyntaxTree* _withoutUnits(const ySyntaxTree* tree);

} // namespace cvx::compiler::yTree
