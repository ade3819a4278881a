// Phase 17, "Browse Info Generation": the entry the compiler driver calls. Syntax trees of
// included files are registered as they are parsed; in phase 17 the driver flushes the
// compilation unit when it has a semantic tree, else its syntax tree, then clears.
#pragma once

#include "cvxc/eTree/eTreeForward.h"

#include <cstdint>
#include <functional>
#include <string>

namespace cvx::compiler::yTree {
struct ySyntaxTree;
}

namespace cvx::compiler::browse {

// What the browse file records about the run that the driver keeps: the time stamp each source
// file had when it was read (0 for a name never read), and the compiler's fingerprint.
struct runStamps {
  std::function<std::uint64_t(const std::u16string& fileName)> fileTimeStamp;
  std::function<std::uint32_t()> fingerprint;
};

void register_YTree(const yTree::ySyntaxTree* tree);
void flush_eTree(eTree::eCompilationUnit* unit, const runStamps& stamps);
void flush_yTree(const yTree::ySyntaxTree* tree, const runStamps& stamps);
void clear();

} // namespace cvx::compiler::browse
