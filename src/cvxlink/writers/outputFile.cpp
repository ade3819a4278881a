// Writing a finished output to its file.
#include "cvxlink/writers/outputFile.h"

#include "cvxlink/driver/linkMessages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace cvx::link {

void OutputFile::commit(LinkContext& cx, const std::string& fileName) {
  std::FILE* file = std::fopen(fileName.c_str(), "wb");
  if (!file) {
    int code = errno;
    fatal(cx, 2505, {fileName, code, std::strerror(code)});
  }
  // Noted before the first write, so that a partly written file is deleted too.
  cx.createdOutputs.push_back(fileName);
  bool failed = std::fwrite(bytes_.data(), 1, bytes_.size(), file) != bytes_.size();
  // `|=` does not short-circuit: the file is closed even after a failed write, and errors that
  // surface only on flushing or closing still count.
  failed |= std::fflush(file) != 0;
  failed |= std::ferror(file) != 0;
  failed |= std::fclose(file) != 0;
  if (failed) fatal(cx, 2507, {fileName});
}

} // namespace cvx::link
