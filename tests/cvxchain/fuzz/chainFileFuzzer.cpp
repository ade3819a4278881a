// libFuzzer entry over database files: every input is a file that is opened, walked, changed and
// closed by both engines; anything but success or an allowed error stops the fuzzer. Built as the
// target chainFile of fuzz/ (fuzz/run-all).
#include "../core/hostileFile.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = "/tmp/cvxchain-fuzz-" + std::to_string(::getpid());
  std::vector<std::uint8_t> bytes(data, data + size);
  for (auto kind : {cvx::chain::engineKind::wide, cvx::chain::engineKind::narrow}) {
    std::uint32_t code = cvx::chain::test::exerciseFile(bytes, kind, path);
    if (!cvx::chain::test::isAllowedForHostileFiles(code)) {
      std::fprintf(stderr, "%s engine: error %u is not allowed for a damaged file\n",
                   kind == cvx::chain::engineKind::wide ? "wide" : "narrow", code);
      std::abort();
    }
  }
  return 0;
}
