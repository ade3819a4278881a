#include "cvxc/browseInfoSerialize/browseRecordWriter/incrementalScopeCheck.h"

#include "cvxc/browseInfoSerialize/browseRecord/browseRecordCodec.h"
#include "cvxc/browseInfoSerialize/browseRecord/fileGuard.h"
#include "cvxc/browseInfoSerialize/browseRecord/scopeFileNames.h"
#include "platform/paths.h"

#include <fstream>

namespace cvx::compiler::browseInfoSerialize {

namespace {

// The header of a scope file and its first record fit well within this many bytes; the rest of
// the file is never read.
constexpr std::size_t headBytes = 512;

std::optional<std::vector<std::uint8_t>> readHead(const std::optional<std::string>& path) {
  if (!path) return std::nullopt;
  std::ifstream file(*path, std::ios::binary);
  if (!file) return std::nullopt;
  std::vector<std::uint8_t> head(headBytes);
  file.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  if (file.bad()) return std::nullopt;
  head.resize(static_cast<std::size_t>(file.gcount()));
  return head;
}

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

browseScopesInfoFile::result incrementalScopeCheck::checkInScopesTable(const std::u16string& scopeName,
                                                                       std::uint8_t scopeKind,
                                                                       std::uint64_t timeStamp,
                                                                       std::uint32_t fingerprint) {
  if (!table_) {
    const std::u16string tableName = _getScopeInfoFileName(outputPath_);
    if (!directory_.isRegularFile(tableName)) return browseScopesInfoFile::result::noinfo;
    guardFileOperation_dt(tableName, [&] {
      try {
        std::optional<std::string> path = directory_.hostPathOf(tableName);
        if (!path) return false;
        table_ = browseScopesInfoFile::readHostFile(*path);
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
  if (!directory_.isRegularFile(scopeFileName)) return true;
  switch (checkInScopesTable(scopeName, scopeKind, timeStamp, fingerprint)) {
  case browseScopesInfoFile::result::changedinfo:
    return true;
  case browseScopesInfoFile::result::sameinfo:
    return false;
  case browseScopesInfoFile::result::noinfo:
    break;
  }
  // A file that cannot be opened for reading is written again, so no stale file survives.
  std::optional<std::vector<std::uint8_t>> head;
  guardFileOperation(scopeFileName, [&] { head = readHead(directory_.hostPathOf(scopeFileName)); });
  return !head || isHeadChanged(*head, timeStamp, fingerprint);
}

} // namespace cvx::compiler::browseInfoSerialize
