// Helpers of the chain database tests: a temporary folder per test, names in the API's form for
// host paths, reading whole files, and expecting a library error code.
#pragma once

#include "cvxchain/core/chainError.h"
#include "cvxchain/core/database.h"
#include "cvxchain/core/frontEnd.h"

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cvx::chain::test {

class scratchFolder {
public:
  scratchFolder();
  ~scratchFolder();
  std::string path(const std::string& file) const { return (root_ / file).string(); }
  // The API's name (Z:\...) of a file in the folder.
  std::u16string name(const std::string& file) const;

private:
  std::filesystem::path root_;
};

std::vector<std::uint8_t> readFile(const std::string& path);
void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
binary bytesOf(const std::string& text);
unitString units(const char* ascii);

// The code of the chainError that `f` raises, or 0 when it raises none.
template <typename F> std::uint32_t errorOf(F&& f) {
  try {
    f();
  } catch (const chainError& e) {
    return e.code();
  }
  return 0;
}

} // namespace cvx::chain::test
