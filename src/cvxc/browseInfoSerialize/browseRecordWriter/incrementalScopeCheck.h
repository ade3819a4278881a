// Decides whether a scope's file must be written again, from the cheapest test to the dearest:
// an implementation always is; a missing file is; the all-scopes table (loaded once, under the
// file guard) answers when it lists the scope's name and kind; otherwise the head of the existing
// file decides: its header and first record, read under the file guard, must be "Corvex Scope
// Info" 17 1 and a `scopeFileInfo` with the current time stamp and fingerprint. A file or table
// that cannot be read or is damaged counts as changed (table: as not listing the scope).
#pragma once

#include "cvxc/browseInfoSerialize/browseRecord/browseScopesInfoFile.h"
#include "cvxc/browseInfoSerialize/browseRecord/scopeDirectory.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cvx::compiler::browseInfoSerialize {

class incrementalScopeCheck {
public:
  explicit incrementalScopeCheck(std::u16string outputPath);

  const scopeDirectory& directory() const { return directory_; }

  bool isScopeChanged(const std::u16string& scopeFileName, const std::u16string& scopeName,
                      std::uint8_t scopeKind, std::uint64_t timeStamp, std::uint32_t fingerprint);

  // The answer of a scope file's head (its first bytes) alone.
  static bool isHeadChanged(const std::vector<std::uint8_t>& head, std::uint64_t timeStamp,
                            std::uint32_t fingerprint);

private:
  browseScopesInfoFile::result checkInScopesTable(const std::u16string& scopeName, std::uint8_t scopeKind,
                                                  std::uint64_t timeStamp, std::uint32_t fingerprint);

  std::u16string outputPath_;
  scopeDirectory directory_;
  // The all-scopes table's name and host path, made once: until the table is read, every
  // interface and class scope looks for it again.
  std::u16string tableName_;
  std::optional<std::string> tablePath_;
  std::optional<browseScopesInfoFile> table_;
};

} // namespace cvx::compiler::browseInfoSerialize
