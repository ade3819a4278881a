// The host memory profiler (see memoryProfile.h): records built as words, written through a
// binary file stream; a failed write ends profiling and is reported when the file is closed.
#include "cvxc/compiler/memoryProfile.h"

#include "platform/paths.h"
#include "platform/textEncoding.h"
#include "platform/textFile.h"
#include "runtimeCore/memoryProfileFormat.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>

namespace cvx::compiler::memProf {
namespace {

// Writes a binary profile as a sequence of word records to the one file that can be open at a
// time. Opening stores the file in a shared pointer and writes the header and the predefined
// contexts; context definitions and bookmarks then add records, and closing takes the pointer
// back. While it is null the writing functions return without effect, so callers need not ask
// first whether profiling is on.
struct openProfile {
  std::u16string name;
  std::ofstream file;
};
std::unique_ptr<openProfile> profile;

void write(const std::vector<std::uint32_t>& words) {
  if (!profile) return;
  std::string bytes;
  bytes.reserve(words.size() * 4);
  for (std::uint32_t w : words)
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((w >> shift) & 0xFF);
  // A failure only sets the stream's error state, which turns later writes into no-ops and is
  // still there for memProf_Close to find.
  profile->file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::u16string systemText() {
  // Callers set errno to 0 before their file operations, so that an older error is not reported
  // here; if it is still 0, the general text stands in.
  return platform::utf8ToUtf16(errno ? std::strerror(errno) : "Input/output error");
}

} // namespace

namespace format = runtime::memoryProfile;

void memProf_Open(std::u16string_view fileName) {
  if (profile) return;
  std::optional<std::string> native = platform::hostPath(fileName);
  auto opened = std::make_unique<openProfile>();
  opened->name = std::u16string(fileName);
  errno = 0;
  if (native) opened->file.open(*native, std::ios::binary | std::ios::out | std::ios::trunc);
  if (!opened->file.is_open())
    throw platform::fileError(std::u16string(fileName), u"Statistics::CreateFile", systemText());
  // Must come before the first write, which drops its words while profile is null. A failed open
  // has already thrown and leaves profile null.
  profile = std::move(opened);
  format::record header(format::headerRecord);
  header.word(format::formatVersion);
  write(header.finish());
  for (const auto& context : format::predefinedContexts()) {
    format::record definition(format::definitionRecord);
    definition.word(context.id);
    definition.text(context.name);
    write(definition.finish());
  }
}

void memProf_WriteContextDefine(std::uint32_t id, std::u16string_view name,
                                const std::vector<std::u16string>& fieldNames,
                                const std::vector<contextEntry>& entries) {
  if (!profile) return;
  format::record definition(format::definitionRecord);
  definition.word(id);
  definition.text(name);
  for (const std::u16string& field : fieldNames) definition.text(field);
  write(definition.finish());
  for (const contextEntry& entry : entries) {
    format::record record(format::entryRecord);
    // Each entry repeats the id of its context, which ties it to the definition record written
    // before it.
    record.word(id);
    record.word(entry.key);
    for (const std::u16string& text : entry.texts) record.text(text);
    write(record.finish());
  }
}

void memProf_WriteBookMark(std::u16string_view text) {
  if (!profile) return;
  format::record bookmark(format::bookmarkRecord);
  bookmark.text(text);
  write(bookmark.finish());
}

void memProf_Close() {
  if (!profile) return;
  // Taken out before anything can fail: profiling is off even when this function throws, and a new
  // file can then be opened.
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
