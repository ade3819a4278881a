#include "cvxrtool/tool/toolFiles.h"

#include "platform/textEncoding.h"
#include "platform/textFile.h"

#include <fstream>

namespace cvx::rtool {

std::optional<std::vector<std::uint8_t>> readToolFile(std::u16string_view name) {
  try {
    return platform::readWholeFile(platform::utf16ToUtf8(name));
  } catch (const platform::fileError&) {
    return std::nullopt;
  }
}

bool writeToolFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  std::ofstream file(name, std::ios::binary | std::ios::trunc);
  if (!file) return false;
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  file.close();
  return !file.fail();
}

} // namespace cvx::rtool
