// Stand-in for the platform's symbol-handling library, which reads the program databases that
// other tool chains write beside their modules: this platform has none, and nothing here writes
// program databases, so none is ever opened. Initialising it reports "c998" (not implemented) on
// the error output and fails, so that modules without their own line tables get no lines rather
// than made-up ones.
#include "cvxdebug/core/lineSource.h"

#include <cstdio>

namespace cvx::debug {

namespace {
class noSymbolHandler : public symbolHandler {
public:
  bool initialize(std::uintptr_t) override {
    std::fprintf(stderr, "c998 program-database line reader: not implemented\n");
    return false;
  }
  bool loadModule(const std::string&, std::uint32_t) override { return false; }
  std::optional<std::string> firstModuleName() override { return {}; }
  std::optional<std::vector<std::string>> sourceFiles(const std::string&) override { return {}; }
  std::optional<lineAnswer> lineFromName(const std::string&, const std::string&, std::uint32_t) override {
    return {};
  }
  void unloadModule(std::uint32_t) override {}
  void cleanup() override {}
};
} // namespace

symbolHandler& platformSymbolHandler() {
  static noSymbolHandler handler;
  return handler;
}

} // namespace cvx::debug
