// The code generator's settings as it reads them through the back end's options interface, for
// the command-line options that set them (including the options that set several at once).
#include "cvxcgen/backend/compilerOptions_interface.h"
#include "optionTestSupport.h"

#include <gtest/gtest.h>

namespace cvx::compiler {
namespace {

// Each case parses one command line, copies six settings out of the resulting options object and
// compares them with the expected set in one step. The values are listed by position, so the field
// order here, the order in read() and the order in the case table must stay the same; all six are
// bool, and a swap would still compile.
struct backendSettings {
  bool checkCCCC, debugFull, debugLineNo, optimizeBackTracking, optimizeSize, coffExtension;
  bool operator==(const backendSettings&) const = default;
};

// Taking the interface rather than the concrete options class makes the getters run as the code
// generator calls them.
backendSettings read(const cgen::compilerOptions_interface& options) {
  return {options.get_IsCheckCCCC(),    options.get_IsDebugFull(),
          options.get_IsDebugLineNo(),  options.get_IsOptimizeBackTracking(),
          options.get_IsOptimizeSize(), options.get_CoffExtension()};
}

struct settingsCase {
  std::u16string_view commandLine;
  backendSettings expected;
};

// Line numbers and size optimization are on by default. Options apply from left to right:
// /debug:full adds full information, and a later /debug:none clears both debug settings.
TEST(backendOptions, commandLineReachesTheCodeGenerator) {
  const settingsCase cases[] = {
      {u"", {false, false, true, false, true, false}},
      {u"/check:variables", {true, false, true, false, true, false}},
      {u"/check:variables /nocheck", {false, false, true, false, true, false}},
      {u"/debug:full", {false, true, true, false, true, false}},
      {u"/debug:full /debug:none", {false, false, false, false, true, false}},
      {u"/nodebug", {false, false, false, false, true, false}},
      {u"/debug:lineno-", {false, false, false, false, true, false}},
      {u"/optimize:backtracking", {false, false, true, true, true, false}},
      {u"/optimize:size-", {false, false, true, false, false, false}},
      {u"/coffextension", {false, false, true, false, true, true}},
      {u"/coffextension /coffextension:off", {false, false, true, false, true, false}},
  };
  for (const settingsCase& c : cases) {
    SCOPED_TRACE(std::string(c.commandLine.begin(), c.commandLine.end()));
    testing::parsed p = testing::parse(c.commandLine);
    // Some rows, such as /coffextension followed by /coffextension:off, expect exactly the
    // defaults. Without this check they would also pass if the options were refused.
    EXPECT_TRUE(p.reports.empty());
    EXPECT_EQ(read(*p.options), c.expected);
  }
}

} // namespace
} // namespace cvx::compiler
