/*
 * Converts the all-scopes table between its byte image and a list of entries, and compares a
 * scope's time stamp and fingerprint with that list. Reading goes from _read, which turns the
 * compiler's file name into a host path, through readHostFile, which loads the bytes, to
 * fromBytes, which decodes them with a bounds-checked cursor. toBytes is the inverse of fromBytes,
 * so a change to the field order or widths in one must be made in the other.
 */
#include "cvxc/browseInfoSerialize/browseRecord/browseScopesInfoFile.h"

#include "cvxc/recordStreaming/recordByteSink.h"
#include "platform/paths.h"
#include "platform/textFile.h"

#include <stdexcept>

namespace cvx::compiler::browseInfoSerialize {

namespace {

constexpr char16_t tableName[] = u"Corvex Info for All Scopes";

// Bounds-checked little-endian reads over a table image.
class tableCursor {
public:
  explicit tableCursor(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  bool atEnd() const { return position_ >= bytes_.size(); }
  std::uint8_t byte() {
    if (atEnd()) throw std::runtime_error("browseScopesInfoFile: the table ends inside an entry");
    return bytes_[position_++];
  }
  std::uint16_t word() {
    // Read in its own statement because the operands of | have no fixed order of evaluation. Bytes
    // 0x34 0x12 give 0x1234.
    std::uint16_t low = byte();
    return static_cast<std::uint16_t>(low | (byte() << 8));
  }
  std::uint32_t dword() {
    std::uint32_t low = word();
    return low | (std::uint32_t{word()} << 16);
  }
  std::u16string text() {
    std::u16string value;
    // The terminating 0 is consumed but not stored. A text without one runs on to the end of the
    // table, where byte() raises.
    for (char16_t unit = static_cast<char16_t>(word()); unit != 0; unit = static_cast<char16_t>(word()))
      value.push_back(unit);
    return value;
  }

private:
  // Only a reference: the byte vector must outlive the cursor.
  const std::vector<std::uint8_t>& bytes_;
  std::size_t position_ = 0;
};

} // namespace

browseScopesInfoFile browseScopesInfoFile::fromBytes(const std::vector<std::uint8_t>& bytes) {
  browseScopesInfoFile table;
  tableCursor cursor(bytes);
  // The whole header is read before any of it is judged, so an image that ends inside the header
  // raises instead of giving an empty table.
  std::u16string name = cursor.text();
  std::uint32_t first = cursor.dword();
  std::uint32_t second = cursor.dword();
  // Read only to step over it to the first entry; its value is not checked.
  cursor.dword();
  if (name != tableName || first != 17 || second != 1) return table;
  // The end is tested before each entry, so a table without entries reads as empty.
  while (!cursor.atEnd()) {
    entry next;
    next.scopeName = cursor.text();
    next.scopeKind = cursor.byte();
    // The halves are taken in separate statements to keep low before high: low 1 and high 2 give
    // 0x200000001.
    std::uint64_t low = cursor.dword();
    next.timeStamp = low | (std::uint64_t{cursor.dword()} << 32);
    next.fingerprint = cursor.dword();
    table.entries_.push_back(std::move(next));
  }
  return table;
}

browseScopesInfoFile browseScopesInfoFile::_read(const std::u16string& fileName) {
  std::optional<std::string> path = platform::hostPath(fileName);
  if (!path) throw platform::fileError(fileName, u"Open", u"The file name cannot be used on this system");
  return readHostFile(*path);
}

browseScopesInfoFile browseScopesInfoFile::readHostFile(const std::string& hostPath) {
  return fromBytes(platform::readWholeFile(hostPath));
}

std::vector<std::uint8_t> browseScopesInfoFile::toBytes(const std::vector<entry>& entries) {
  recordStreaming::recordMemorySink sink;
  sink.writeTextZ(tableName);
  sink.writeDword(17);
  sink.writeDword(1);
  sink.writeDword(0);
  // No entry count is written; the reader goes on until the bytes run out, so nothing may follow
  // the last entry.
  for (const entry& each : entries) {
    sink.writeTextZ(each.scopeName);
    sink.writeByte(each.scopeKind);
    sink.writeDword(static_cast<std::uint32_t>(each.timeStamp & 0xFFFFFFFFu));
    sink.writeDword(static_cast<std::uint32_t>(each.timeStamp >> 32));
    sink.writeDword(each.fingerprint);
  }
  return sink.bytes();
}

browseScopesInfoFile::result browseScopesInfoFile::_checkScopeInfo(const std::u16string& scopeName,
                                                                   std::uint8_t scopeKind,
                                                                   std::uint64_t timeStamp,
                                                                   std::uint32_t fingerprint) const {
  // Entries are kept in file order, not sorted, so the search is linear.
  for (const entry& each : entries_)
    if (each.scopeName == scopeName && each.scopeKind == scopeKind)
      return each.timeStamp == timeStamp && each.fingerprint == fingerprint ? result::sameinfo
                                                                            : result::changedinfo;
  return result::noinfo;
}

} // namespace cvx::compiler::browseInfoSerialize
