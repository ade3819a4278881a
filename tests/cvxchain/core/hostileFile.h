// Exercises one database file of unknown content: opens it, walks every chain and tree with
// bounded steps, runs the checker, makes changes and closes it. Whatever the bytes, the result must
// be success or one of the errors that hostile files are allowed to give.
#pragma once

#include "cvxchain/core/engineTraits.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cvx::chain::test {

// The error code that ended the exercise (0 for none; a tree's refusal to delete a missing item
// counts as invalidDb when the checker had found the file damaged).
std::uint32_t exerciseFile(const std::vector<std::uint8_t>& bytes, engineKind kind, const std::string& path);
bool isAllowedForHostileFiles(std::uint32_t code);
// A small database with chains, paged refs and trees: the seed of the mutations.
std::vector<std::uint8_t> seedFile(engineKind kind, const std::string& path);

} // namespace cvx::chain::test
