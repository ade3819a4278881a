// The file announcements to the development environment's window (see ideAnnouncement.h).
#include "cvxc/compiler/ideAnnouncement.h"

#include "cvxc/Support/compilerState/compilerState.h"
#include "platform/ideWindow.h"

namespace cvx::compiler {
namespace {

// Tells another program's window which source file is starting or finishing, by sending it a byte
// record. The window handle is kept between calls: while the listing option is on and a
// communication name is set, the first call looks the window up and returns, and later calls build
// the record and send it. A failed lookup clears the name, which ends further lookups.
platform::windowHandle comunicationWindow = platform::noWindow;

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  // Lowest byte first, whatever the host's byte order: 42 goes out as 2A 00 00 00.
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

} // namespace

std::vector<std::uint8_t> announcementRecord(bool isStart, std::u16string_view fileName) {
  constexpr std::uint32_t headerSize = 12;
  std::vector<std::uint8_t> record;
  record.reserve(headerSize + (fileName.size() + 1) * 2);
  put32(record, 40 + (isStart ? 2u : 1u));
  // For u"a.c" this is (3 + 1) * 2 = 8, so the whole record takes 12 + 8 = 20 bytes.
  put32(record, static_cast<std::uint32_t>((fileName.size() + 1) * 2));
  put32(record, headerSize);
  for (char16_t unit : fileName) {
    record.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    record.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  record.push_back(0);
  record.push_back(0);
  return record;
}

void ide_compilingFile(bool isStart, std::u16string_view fileName) {
  compilerOptions& options = compilerState::options();
  if (!options.isKoylisting()) return;
  if (comunicationWindow == platform::noWindow) {
    if (options.ideCommunication().empty()) return;
    comunicationWindow = platform::findWindow(u"IDECommunicationTube", options.ideCommunication());
    if (comunicationWindow == platform::noWindow) options.ideCommunication(u"");
    // The call that finds the window sends nothing: the environment learns the first file from
    // its end announcement.
    return;
  }
  platform::sendCopyData(comunicationWindow, announcementRecord(isStart, fileName));
}

void resetIdeWindowForTesting() {
  comunicationWindow = platform::noWindow;
}

} // namespace cvx::compiler
