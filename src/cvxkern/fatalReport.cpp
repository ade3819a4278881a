// The fatal report of an error that reached the outermost handler: "Exception in module: <exe>",
// the source position when one is known, and "error rNNN: <description>", written in light red
// to the standard error (this system has no message boxes; the report is also logged).
#include "cvxkern/errorInternals.h"
#include "cvxkern/lineLookup.h"
#include "platform/i386/memoryAccess.h"
#include "platform/i386/threadBlock.h"
#include "platform/paths.h"
#include "platform/processServices.h"

#include <atomic>
#include <string>

namespace cvx::kernel {
namespace {

constexpr std::size_t kMaximumReport = 2046;
std::atomic<bool> messageBoxDisabled{false};

bool scanStackForPosition(std::uint32_t* line, std::u16string* file);

// Appends as much of the piece as fits in the report.
void appendLimited(std::u16string& text, std::u16string_view piece) {
  if (text.size() >= kMaximumReport) return;
  text.append(piece.substr(0, kMaximumReport - text.size()));
}

std::u16string baseName(const std::u16string& path) {
  std::size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

bool isKernelBlock(std::uint32_t address) {
  return (address & 0xFF000000u) == 0x14000000u;
}

bool endsWithIgnoringCase(const std::u16string& text, std::u16string_view suffix) {
  if (text.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    char16_t c = text[text.size() - suffix.size() + i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

// The last resort: the first frame on this thread's stack whose return address lies in a
// program's own source (not a C or C++ file of a library).
bool scanStackForPosition(std::uint32_t* line, std::u16string* file) {
  constexpr std::uint32_t kMaximumWords = 10000;
  const platform::ThreadBlock* block = platform::currentThreadBlock();
  if (!block || block->stackBase == 0) return false;
  const auto low = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)));
  std::uint32_t high = block->stackBase;
  if (high - low > 4 * kMaximumWords) high = low + 4 * kMaximumWords;
  for (std::uint32_t at = low; at + 8 <= high; at += 4) {
    const auto* pair = reinterpret_cast<const std::uint32_t*>(at);
    std::uint32_t framePointer = pair[0], returnAddress = pair[1];
    if (returnAddress <= 0x10000 || returnAddress >= 0xFFFF0000u || returnAddress == 0xCCCCCCCCu) continue;
    // Code never runs on the stack: a word that points into it is data.
    if (returnAddress >= low && returnAddress < high) continue;
    if (returnAddress >= block->stackLimit && returnAddress < block->stackBase) continue;
    if ((framePointer & 3) != 0 || framePointer == 0xCCCCCCCCu || framePointer < low || framePointer >= high)
      continue;
    if (!platform::isReadable(reinterpret_cast<const void*>(returnAddress), 1)) continue;
    if (!platform::isWritable(reinterpret_cast<void*>(framePointer), 8)) continue;
    std::uint32_t foundLine = 0;
    std::u16string foundFile;
    if (!detail::lookUpLine(returnAddress, &foundLine, &foundFile)) continue;
    if (endsWithIgnoringCase(foundFile, u".cpp") || endsWithIgnoringCase(foundFile, u".h") ||
        endsWithIgnoringCase(foundFile, u".c"))
      continue;
    *line = foundLine;
    *file = foundFile;
    return true;
  }
  return false;
}

bool findPosition(const trapInfo_interface* error, std::uint32_t* line, std::u16string* file) {
  if (const TFullCursor* cursor = error->getCursor()) {
    if (!cursor->fileName) return false;
    *file = cursor->fileName;
    *line = cursor->packedPosition >> 12;
    return true;
  }
  std::uint32_t code = error->getErrorCode();
  std::uint32_t adjust = (code >= 201 && code <= 399) ? 1 : 0;
  auto address = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(error->getErrorAddress()));
  if (address && detail::lookUpLine(address - adjust, line, file)) return true;
  const void* stack = error->getCallStack();
  if (reinterpret_cast<std::uintptr_t>(stack) == 4) return scanStackForPosition(line, file);
  const auto* entries = static_cast<const std::uint32_t*>(stack);
  for (std::uint32_t i = 0; i < detail::kCallStackEntries; ++i) {
    if (entries[i] == 0 || isKernelBlock(entries[i])) continue;
    if (detail::lookUpLine(entries[i] - adjust, line, file)) return true;
  }
  return scanStackForPosition(line, file);
}

} // namespace

void CVX_STDCALL DisableErrorMessageBox() {
  messageBoxDisabled = true;
}

namespace detail {

std::u16string fatalReportText(const trapInfo_interface* error) {
  std::u16string text;
  appendLimited(text, u"Exception in module: ");
  appendLimited(text, baseName(platform::runningExecutableName()));
  appendLimited(text, u"\r\n");
  std::uint32_t line = 0;
  std::u16string file;
  if (findPosition(error, &line, &file)) {
    appendLimited(text, file);
    if (line != 0) {
      std::string number = "(" + std::to_string(line) + ")";
      appendLimited(text, std::u16string(number.begin(), number.end()));
    }
    appendLimited(text, u" : ");
  }
  std::string code = std::to_string(error->getErrorCode());
  if (code.size() < 3) code.insert(0, 3 - code.size(), '0');
  code = "error r" + code;
  appendLimited(text, std::u16string(code.begin(), code.end()));
  if (const char16_t* description = error->getDescription()) {
    appendLimited(text, u": ");
    appendLimited(text, description);
  }
  return text;
}

void showFatalReport(const trapInfo_interface* error) {
  std::u16string text = fatalReportText(error);
  CVXLogW(1, text.c_str());
  // Without a console the original shows a message box; this system has none to show.
  if (platform::writeErrorConsole(u"\r\n", false) && platform::writeErrorConsole(text, true))
    platform::writeErrorConsole(u"\r\n", false);
}

} // namespace detail
} // namespace cvx::kernel
