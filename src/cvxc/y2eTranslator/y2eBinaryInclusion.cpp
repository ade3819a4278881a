// Binary file inclusion: the file named by a string literal is found as include files are found,
// read whole and made a native binary constant. Each file is read once per source file; later
// inclusions share its literal, each with an information object of its own.
#include "cvxc/Support/compiledFileList/compiledFileList.h"
#include "cvxc/Support/fileRoutines/fileRoutines.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/y2eTranslator/y2eTerms.h"
#include "cvxc/yTree/yTreeDump.h"
#include "platform/fileIdentity.h"
#include "platform/paths.h"
#include "platform/textFile.h"

#include <cstring>
#include <exception>
#include <optional>

namespace cvx::compiler::y2eTranslator {

using namespace eTree;

namespace {

// The bytes of the file, or a file error naming it as the compiler knows it.
std::vector<std::uint8_t> readBinaryFile(const std::u16string& name) {
  const auto host = platform::hostPath(name);
  if (!host) throw platform::fileError(name, u"Open", u"The file cannot be reached on this host");
  const auto properties = platform::tryGetFileProperties(name);
  if (properties && !properties->isDirectory && !properties->isRegularFile) {
    // A device or pipe could block the compiler or never end.
    throw platform::fileError(name, u"Open", u"The name does not denote a regular file");
  }
  return platform::readWholeFile(*host);
}

std::optional<std::u16string> _tryGetFileName(const fileRoutines::inclusionFileExistCheckResult& result) {
  if (result.result == fileRoutines::inclusionFileExistCheckResult::kind::notexist) return std::nullopt;
  return result.fullName;
}

const eTerm* _loadBinary_FullFileName(const cursor& at, const std::u16string& fullName) {
  auto& cache = state().binincluderesulthash;
  for (const auto& [name, literal] : cache)
    if (name == fullName) return mkTerm::constant(eTermInfo::_new(at), literal);
  std::vector<std::uint8_t> bytes;
  try {
    bytes = readBinaryFile(fullName);
  } catch (...) {
    messageMgr::errorAndContinue(
        at,
        message::fileerror(fullName, u"Load binary", message::_getSystemMessage(std::current_exception())));
    return mkTerm::noterm();
  }
  eBinary binary;
  binary.size = static_cast<std::uint32_t>(bytes.size());
  if (!bytes.empty()) {
    auto* copy = static_cast<std::uint8_t*>(currentRegion().allocate(bytes.size(), 1));
    std::memcpy(copy, bytes.data(), bytes.size());
    binary.bytes = copy;
  }
  const eLiteral* literal = mkLiteral::nativebinary(binary);
  cache.emplace_back(fullName, literal);
  return mkTerm::constant(eTermInfo::_new(at), literal);
}

const eTerm* _loadBinary_FileName(const cursor& at, std::u16string_view name) {
  runtime::InsertSymbol(name);
  const fileRoutines::inclusionFileExistCheckResult found = fileRoutines::_checkExistInclusionFile(name, at);
  compiledFileList::reportAboutFileInclusion_IfNeed(at, name, found);
  const std::optional<std::u16string> fullName = _tryGetFileName(found);
  if (!fullName) return mkTerm::noterm();
  return _loadBinary_FullFileName(at, *fullName);
}

} // namespace

const eTerm* _loadBinary(const cursor& at, const yTerm* file) {
  if (yTree::is<yTerm::literal>(file)) {
    const yLiteral* literal = yTree::as<yTerm::literal>(file).value;
    if (yTree::is<yLiteral::string>(literal)) {
      const auto& text = yTree::as<yLiteral::string>(literal);
      return _loadBinary_FileName(text.cursor, text.text);
    }
  }
  messageMgr::internalError(at, u"Expecting a literal: ", yTreeDump::_dumpTerm(file));
}

} // namespace cvx::compiler::y2eTranslator
