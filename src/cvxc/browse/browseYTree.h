// Browse information straight from syntax trees: the fallback walk when a compilation has no
// semantic tree (phase 17 after /SYNTAXONLY, or when translation never started), and the
// registered syntax trees of included files that both walks write after their own unit. Each
// written scope gets its start, the extra information of its qualifier sections (supported
// interfaces 12, inherited classes 10, opened scopes 11, interfaces by delegation 12), the
// records of its declarations and clauses (browseYTreeDeclarations.h), the extra information of
// its construction interface (14, after the sections), and its end.
#pragma once

#include "cvxc/browse/browse.h"
#include "cvxc/browse/browseStream.h"

namespace cvx::compiler::yTree {
struct ySyntaxTree;
struct yTypeExpression;
} // namespace cvx::compiler::yTree

namespace cvx::compiler::browse::browseYTree {

// Keeps a tree to be written by the next flush (each registered tree is written once).
void register_YTree(const yTree::ySyntaxTree* tree);
// Writes the browse file of a compilation from its syntax tree, then the registered trees.
void flush(const yTree::ySyntaxTree* tree, const runStamps& stamps);
// Writes every registered tree into `stream` and forgets them.
void flush_RegisterdYTreeAll(browseStream& stream);
// Forgets the registered trees and the walk's state.
void clear();

// The type-parameter text of a scope's written argument: a type variable's name ("@" in front
// when it was written with one), "UNKNOWN" for anything else.
std::u16string typeParameterText(const yTree::yTypeExpression* argument);

} // namespace cvx::compiler::browse::browseYTree
