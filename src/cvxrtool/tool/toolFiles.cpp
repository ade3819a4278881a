/*
 * Turns the platform layer's thrown file errors into results a command can test: an empty
 * optional, or false.
 */
#include "cvxrtool/tool/toolFiles.h"

#include "platform/textEncoding.h"
#include "platform/textFile.h"

namespace cvx::rtool {

std::optional<std::vector<std::uint8_t>> readToolFile(std::u16string_view name, std::string* reason) {
  try {
    return platform::readWholeFile(platform::utf16ToUtf8(name), largestToolFile);
  } catch (const platform::fileError& e) {
    // The system's message is fetched only for a caller that passed `reason`; a null `reason`
    // still gets the empty result.
    if (reason) *reason = platform::utf16ToUtf8(e.systemMessage());
    return std::nullopt;
  }
}

bool writeToolFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  try {
    platform::replaceWholeFile(name,
                               std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return true;
  } catch (const platform::fileError&) {
    return false;
  }
}

} // namespace cvx::rtool
