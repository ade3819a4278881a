// The host memory profiler (see memoryProfile.h): records built as words, written through a
// binary file stream; a failed write ends profiling and is reported when the file is closed.
#include "cvxc/compiler/memoryProfile.h"

#include "platform/paths.h"
#include "platform/textEncoding.h"
#include "platform/textFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>

namespace cvx::compiler::memProf {
namespace {

struct openProfile {
  std::u16string name;
  std::ofstream file;
};
std::unique_ptr<openProfile> profile;

// The contexts that the kernel defines in every profile, without field names.
constexpr std::pair<std::uint32_t, std::u16string_view> predefinedContexts[] = {
    {5, u"ToString"},
    {6, u"FromString"},
    {7, u"ToBinary"},
    {8, u"FromBinary"},
    {9, u"InputStream"},
    {10, u"String"},
    {11, u"Binary"},
    {13, u"ODBC5x"},
    {14, u"XGI"},
    {15, u"XGIEditor"},
    {16, u"XGIDDE"},
    {17, u"XGIRes"},
    {18, u"ExtDB"},
    {20, u"BinaryNonAtomic"},
    {50, u"cvxkern.dll"},
    {51, u"memory profile"},
    {52, u"findAll"},
    {55, u"C/C++ alloc"},
    {56, u"Error management"},
    {59, u"Term copying from DLL"},
    {60, u"CVXDebugger"},
    {62, u"List allocations"},
};

void write(const std::vector<std::uint32_t>& words) {
  if (!profile) return;
  std::string bytes;
  bytes.reserve(words.size() * 4);
  for (std::uint32_t w : words)
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((w >> shift) & 0xFF);
  profile->file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::u16string systemText() {
  return platform::utf8ToUtf16(errno ? std::strerror(errno) : "Input/output error");
}

} // namespace

std::vector<std::uint32_t> recordWords(std::uint16_t type, std::uint32_t id,
                                       const std::vector<std::u16string_view>& texts, bool withId) {
  std::vector<std::uint16_t> units;
  for (std::u16string_view text : texts) {
    units.insert(units.end(), text.begin(), text.end());
    units.push_back(0);
  }
  if (units.size() % 2) units.push_back(0);
  std::vector<std::uint32_t> words;
  std::size_t count = (withId ? 1 : 0) + units.size() / 2;
  words.push_back(static_cast<std::uint32_t>(type) << 16 | static_cast<std::uint32_t>(count));
  if (withId) words.push_back(id);
  for (std::size_t i = 0; i < units.size(); i += 2)
    words.push_back(units[i] | static_cast<std::uint32_t>(units[i + 1]) << 16);
  return words;
}

void memProf_Open(std::u16string_view fileName) {
  if (profile) return;
  std::optional<std::string> native = platform::hostPath(fileName);
  auto opened = std::make_unique<openProfile>();
  opened->name = std::u16string(fileName);
  errno = 0;
  if (native) opened->file.open(*native, std::ios::binary | std::ios::out | std::ios::trunc);
  if (!opened->file.is_open())
    throw platform::fileError(std::u16string(fileName), u"Statistics::CreateFile", systemText());
  profile = std::move(opened);
  write({0x00FF0001u, 6});
  for (const auto& [id, name] : predefinedContexts) write(recordWords(4, id, {name}));
}

void memProf_WriteContextDefine(std::uint32_t id, std::u16string_view name,
                                const std::vector<std::u16string>& fieldNames,
                                const std::vector<contextEntry>& entries) {
  if (!profile) return;
  std::vector<std::u16string_view> texts{name};
  texts.insert(texts.end(), fieldNames.begin(), fieldNames.end());
  write(recordWords(4, id, texts));
  for (const contextEntry& entry : entries) {
    std::vector<std::uint32_t> words = recordWords(5, id, {entry.texts.begin(), entry.texts.end()});
    // The key follows the id: one more word.
    words.insert(words.begin() + 2, entry.key);
    words[0] += 1;
    write(words);
  }
}

void memProf_WriteBookMark(std::u16string_view text) {
  if (profile) write(recordWords(3, 0, {text}, false));
}

void memProf_Close() {
  if (!profile) return;
  std::unique_ptr<openProfile> closing = std::move(profile);
  errno = 0;
  closing->file.flush();
  bool failed = closing->file.fail();
  closing->file.close();
  if (failed || closing->file.fail())
    throw platform::fileError(closing->name, u"Statistics::CloseHandle", systemText());
}

bool IsMemoryProfilingON() {
  return profile != nullptr;
}

} // namespace cvx::compiler::memProf
