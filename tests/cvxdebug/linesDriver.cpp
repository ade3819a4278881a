// cvxdbglines IMAGE CODE_START [--kernel]: maps a linked image into this process as cvxexec maps
// it, binds the debugger library's exports by decorated name, makes the session's provider over
// this process and loads the image's lines through it; prints one "file NAME" or "line NAME OFFSET
// LINE ADDRESS" row per call the browse information received, as cvxdbgtool lines prints them.
// With --kernel it asks the kernel's own line look-up about every address that received a line
// instead, and prints "kernel ADDRESS LINE FILE" (the last line given for the address is the one
// the look-up must answer) or "kernel ADDRESS none".
#include "cvxexec/importBinding.h"
#include "cvxexec/peImage.h"
#include "cvxkern/lineLookup.h"
#include "fakeEnvironment.h"
#include "platform/processMemory.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

using namespace cvx::debug::testing;

namespace {

template <class F> F* bound(const char* name) {
  return reinterpret_cast<F*>(const_cast<void*>(cvx::exec::libraryImportResolver(nullptr, nullptr)(name)));
}

} // namespace

int main(int argc, char** argv) {
  const bool kernelLines = argc == 4 && std::string(argv[3]) == "--kernel";
  if (argc != 3 && !kernelLines) {
    std::fprintf(stderr, "usage: cvxdbglines IMAGE CODE_START [--kernel]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cvxdbglines: %s: cannot be read\n", argv[1]);
    return 2;
  }
  std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
  cvx::exec::mappedImage image;
  try {
    image = cvx::exec::loadImage(bytes);
  } catch (const cvx::exec::loadError& error) {
    std::fprintf(stderr, "cvxdbglines: %s: %s\n", argv[1], error.what());
    return 2;
  }
  const auto base = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(image.base));
  const auto codeStart = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 16));

  fakeSession session;
  session.process = cvx::platform::currentProcessHandle();
  bound<void CVX_DEBUG_CALL(debugSession_interface*)>(
      "?dbg_CreateMemoryProvider@@YGXPAVdebugSession_interface@debug@ide@@@Z")(&session);
  if (!session.provider) {
    std::fprintf(stderr, "cvxdbglines: no memory provider\n");
    return 1;
  }
  recordingBrowse browse;
  bound<void CVX_DEBUG_CALL(debugSession_interface*, const char16_t*, void*, std::uint32_t, std::uint32_t,
                            std::uint32_t, browseInfo_interface*)>(
      "?dbg_LoadExecutableInfo@@YGXPAVdebugSession_interface@debug@ide@@PBGPAXKKKPAVbrowseInfo_interface@23@@"
      "Z")(&session, u"image.exe", nullptr, base, codeStart, 0, &browse);
  if (!kernelLines) {
    for (const std::string& call : browse.calls) std::printf("%s\n", call.c_str());
    return 0;
  }
  std::map<std::uint32_t, recordingBrowse::lineRow> lastAt;
  for (const recordingBrowse::lineRow& row : browse.lines) lastAt[row.address] = row;
  for (const auto& [address, row] : lastAt) {
    std::uint32_t line = 0;
    std::u16string file;
    if (cvx::kernel::detail::lookUpLine(address, &line, &file))
      std::printf("kernel %08X %u %s\n", address, line, std::string(file.begin(), file.end()).c_str());
    else
      std::printf("kernel %08X none\n", address);
  }
  return 0;
}
