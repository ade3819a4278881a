// A plain-text dump of a syntax tree, one node per line, indented by depth: the alternative's
// name, its cursor as @line:column-line:column, its texts and flags, then its parts. List fields
// appear as a labelled line ("units:", "arguments:" ...) over their elements, and are left out
// when empty. Lines deeper than 50 levels keep the indentation of level 50 and start with their
// depth as "[N] ", and the walk does not recurse, so any tree dumps in size linear in its nodes.
// Used for golden tree dumps in tests, the compiler's diagnostic log and while debugging.
#pragma once

#include "cvxc/yTree/yTree.h"
#include "platform/textOutput.h"

#include <string>

namespace cvx::compiler::yTreeDump {

std::u16string _dumpSyntaxTree(const yTree::ySyntaxTree* tree);
// The same text written to `out` as the walk goes, never held whole.
void _dumpSyntaxTree(const yTree::ySyntaxTree* tree, platform::textOutput& out);
std::u16string _dumpTerm(const yTree::yTerm* term);
std::u16string _dumpTypeExpression(const yTree::yTypeExpression* type);

} // namespace cvx::compiler::yTreeDump
