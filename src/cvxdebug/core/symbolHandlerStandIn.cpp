// Stand-in for the platform's symbol-handling library: this platform has none, so no program
// database is ever opened and modules without their own line tables get no lines.
#include "cvxdebug/core/lineSource.h"

namespace cvx::debug {

namespace {
class noSymbolHandler : public symbolHandler {
public:
  bool initialize(std::uintptr_t) override { return false; }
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
