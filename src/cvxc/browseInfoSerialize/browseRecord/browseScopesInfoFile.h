// The all-scopes table "timeAndFingerPrint.ScopeInfo" that the development environment keeps in
// the debug directory: which time stamp and fingerprint each scope's file was last written for.
// Layout (little-endian, texts UTF-16 with a terminating 0): the name "Corvex Info for All
// Scopes", the numbers 17, 1 and 0 (4 bytes each); then up to the end of the file entries of
// scope name, scope kind (1 byte), time stamp (8 bytes, low half first), fingerprint (4 bytes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cvx::compiler::browseInfoSerialize {

class browseScopesInfoFile {
public:
  enum class result { sameinfo = 1, noinfo = 2, changedinfo = 3 };
  struct entry {
    std::u16string scopeName;
    std::uint8_t scopeKind = 0;
    std::uint64_t timeStamp = 0;
    std::uint32_t fingerprint = 0;
  };

  // Reads a table image. A header of another kind or version gives an empty table; a table
  // without entries is valid; a truncated entry raises std::runtime_error.
  static browseScopesInfoFile fromBytes(const std::vector<std::uint8_t>& bytes);
  // Reads the table at a file name of the compiler's form; raises when it cannot be read.
  static browseScopesInfoFile _read(const std::u16string& fileName);
  // The same at a host path.
  static browseScopesInfoFile readHostFile(const std::string& hostPath);
  // The image of a table with these entries (what the development environment writes).
  static std::vector<std::uint8_t> toBytes(const std::vector<entry>& entries);

  // The first entry of this name and kind decides: equal time stamp and fingerprint give
  // sameinfo, any difference changedinfo; no entry gives noinfo. Names compare exactly.
  result _checkScopeInfo(const std::u16string& scopeName, std::uint8_t scopeKind, std::uint64_t timeStamp,
                         std::uint32_t fingerprint) const;

  const std::vector<entry>& entries() const { return entries_; }

private:
  std::vector<entry> entries_;
};

} // namespace cvx::compiler::browseInfoSerialize
