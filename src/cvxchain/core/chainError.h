// Errors of the chain database engine. The engine raises C++ exceptions carrying the library's
// error code (and, for operating-system failures, the Windows error code); the exported layer turns
// them into run-time errors. Failures that are not errors (nothing found) are results, not throws.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace cvx::chain {

enum errorCode : std::uint32_t {
  readWrongNumberBytes = 1111,
  writeWrongNumberBytes = 1112,
  dbAlreadyOpen = 1302,
  invalidDbFileName = 1303,
  notOpenDb = 1304,
  existsBTree = 1306,
  existsDbInPlace = 1308,
  invalidOrderValue = 1310,
  invalidKeyValue = 1311,
  unableOpenDb = 1315,
  invalidDb = 1317,
  unableDeleteDb = 1318,
  invalidRefVal = 1319,
  absentChain = 1320,
  absentBTree = 1321,
  invalidBTreeSel = 1322,
  deleteOpenBTree = 1323,
  notFoundKeyAndRef = 1324,
  incorrectDbVersion = 1326,
  notInTransaction = 1327,
  writeRoTransaction = 1328,
  alreadyOpenTransaction = 1330,
  updatingRoTransaction = 1331,
  timeOutTransaction = 1332,
  duplicateKey = 1333,
  wrongChainToDeleteTerm = 1334,
  osNativeError = 1336,
  copyFailed = 777,
};

class chainError : public std::runtime_error {
public:
  // `osCode` is the Windows error code of a 1336 error, 0 otherwise.
  chainError(std::uint32_t code, std::uint32_t osCode = 0);
  std::uint32_t code() const { return code_; }
  std::uint32_t osCode() const { return osCode_; }
  // The text the error carries: "OS error: N" for 1336, "Unknown Error" for the others.
  std::string text() const;

private:
  std::uint32_t code_;
  std::uint32_t osCode_;
};

// The Windows error of a character that the code page cannot hold.
inline constexpr std::uint32_t noUnicodeTranslation = 1113;

[[noreturn]] void raise(std::uint32_t code);
// Raises the library's error for a Windows error code: 2 is 1315, 32 is 1302, others 1336.
[[noreturn]] void raiseOsError(std::uint32_t windowsCode);

} // namespace cvx::chain
