// Reading a source file: the redirection of the run's options, the mapping of the compiler-form
// name to the host file, and the platform's whole-file reading and source-text decoding.
#include "cvxc/Support/inputSourceFile/inputSourceFile.h"

#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/fileRoutines/runFileGuard.h"
#include "platform/fileIdentity.h"
#include "platform/paths.h"
#include "platform/textFile.h"

namespace cvx::compiler {

inputSourceFile::inputSourceFile(std::u16string fileName, std::u16string messageName)
    : filename(std::move(fileName)), messageNameIsFileName(messageName == filename) {
  if (!messageNameIsFileName) originalfilename = std::move(messageName);
}

std::unique_ptr<inputSourceFile> inputSourceFile::_new(std::u16string fileName, std::u16string messageName) {
  return std::make_unique<inputSourceFile>(std::move(fileName), std::move(messageName));
}

namespace {
// The text of the file that the options' redirection maps the name to, claimed as a source.
std::u16string readRedirected(const std::u16string& name) {
  const std::u16string readName = compilerState::options()._redirect(name);
  fileRoutines::claimSourceFile(readName);
  return readSourceText(readName);
}
} // namespace

std::u16string inputSourceFile::_read() const {
  return readRedirected(filename);
}

std::u16string listedSourceFile::_getFileName() const {
  const sourceNameList& names = compilerState::options()._getSourceFileName_nd();
  return position_ < names.size() ? names[position_] : std::u16string();
}

std::u16string listedSourceFile::_read() const {
  return readRedirected(_getFileName());
}

std::u16string readSourceText(std::u16string_view fileName) {
  const std::u16string name(fileName);
  const auto host = platform::hostPath(name);
  if (!host) throw platform::fileError(name, u"Open", u"The file cannot be reached on this host");
  const auto properties = platform::tryGetFileProperties(name);
  if (properties && !properties->isDirectory && !properties->isRegularFile) {
    // A device or pipe could block the compiler or never end.
    throw platform::fileError(name, u"Open", u"The name does not denote a regular file");
  }
  try {
    return platform::readTextFile(*host);
  } catch (const platform::fileError& e) {
    // Name the file as the compiler knows it, not by its host path.
    throw platform::fileError(name, e.operation(), e.systemMessage());
  }
}

} // namespace cvx::compiler
