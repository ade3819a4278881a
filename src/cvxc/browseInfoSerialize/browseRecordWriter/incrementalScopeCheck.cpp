#include "cvxc/browseInfoSerialize/browseRecordWriter/incrementalScopeCheck.h"

#include "cvxc/browseInfoSerialize/browseRecord/browseRecordCodec.h"
#include "cvxc/browseInfoSerialize/browseRecord/fileGuard.h"
#include "cvxc/browseInfoSerialize/browseRecord/scopeFileNames.h"
#include "platform/fileInPlace.h"
#include "platform/paths.h"

namespace cvx::compiler::browseInfoSerialize {

namespace {

// The header of a scope file and its first record fit well within this many bytes; the rest of
// the file is never read.
constexpr std::size_t headBytes = 512;

} // namespace

bool incrementalScopeCheck::isHeadChanged(const std::vector<std::uint8_t>& head, std::uint64_t timeStamp,
                                          std::uint32_t fingerprint) {
  try {
    recordStreaming::recordStreamReader reader(head);
    recordStreaming::recordStreamVersion version = reader.readVersion();
    if (version.name != u"Corvex Scope Info" || version.firstVersion != 17 || version.secondVersion != 1)
      return true;
    auto [first, identifier] = readValueRecord(reader, reader.readKind());
    const auto* info = std::get_if<scopeFileInfo>(&first);
    return !info || info->timeStamp != timeStamp || info->fingerprint != fingerprint;
  } catch (const std::exception&) {
    return true;
  }
}

incrementalScopeCheck::incrementalScopeCheck(std::u16string outputPath)
    : outputPath_(std::move(outputPath)), directory_(outputPath_),
      tableName_(_getScopeInfoFileName(outputPath_)), tablePath_(directory_.hostPathOf(tableName_)) {}

browseScopesInfoFile::result incrementalScopeCheck::checkInScopesTable(const std::u16string& scopeName,
                                                                       std::uint8_t scopeKind,
                                                                       std::uint64_t timeStamp,
                                                                       std::uint32_t fingerprint) {
  if (!table_) {
    if (!tablePath_ || !platform::isRegularFile(*tablePath_)) return browseScopesInfoFile::result::noinfo;
    guardFileOperation_dt(tableName_, [&] {
      try {
        table_ = browseScopesInfoFile::readHostFile(*tablePath_);
        return true;
      } catch (const std::exception&) {
        return false;
      }
    });
    if (!table_) return browseScopesInfoFile::result::noinfo;
  }
  return table_->_checkScopeInfo(scopeName, scopeKind, timeStamp, fingerprint);
}

bool incrementalScopeCheck::isScopeChanged(const std::u16string& scopeFileName,
                                           const std::u16string& scopeName, std::uint8_t scopeKind,
                                           std::uint64_t timeStamp, std::uint32_t fingerprint) {
  if (scopeKind == classImplementationScope) return true;
  // A file that cannot be opened for reading is written again, so no stale file survives.
  // Opening the file is also the test that it exists: an unchanged scope costs no separate look-up.
  const platform::fileForReading file(directory_.hostPathOf(scopeFileName));
  if (!file.isOpen()) return true;
  switch (checkInScopesTable(scopeName, scopeKind, timeStamp, fingerprint)) {
  case browseScopesInfoFile::result::changedinfo:
    return true;
  case browseScopesInfoFile::result::sameinfo:
    return false;
  case browseScopesInfoFile::result::noinfo:
    break;
  }
  // The file was opened before its guard was taken; what is read under the guard is whole all the
  // same, because a writer holds the guard until its file is complete.
  std::optional<std::vector<std::uint8_t>> head;
  guardFileOperation(scopeFileName, [&] { head = file.readHead(headBytes); });
  return !head || isHeadChanged(*head, timeStamp, fingerprint);
}

} // namespace cvx::compiler::browseInfoSerialize
