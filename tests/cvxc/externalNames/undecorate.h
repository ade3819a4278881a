// Reads decorated names back with llvm's undecorator, an outside check of the names we write:
// for each name the C++ signature it prints, or "Invalid mangled name" when it refuses the name.
#pragma once

#include <string>
#include <vector>

namespace cvx::testing {

// One run of the tool for all names (it starts slowly); results in the order of the names.
std::vector<std::string> undecorate(const std::vector<std::string>& decoratedNames);

} // namespace cvx::testing
