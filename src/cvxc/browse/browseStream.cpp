/*
 * Keeps at most one source-file group open in the browse file: file_Start ends the previous group
 * before opening the next, while close drops an open one without writing its end.
 */
#include "cvxc/browse/browseStream.h"

namespace cvx::compiler::browse {

browseStream::browseStream(std::unique_ptr<recordStreaming::recordByteSink> sink, std::u16string directory,
                           timeStampOf timeStamps, std::uint32_t fingerprint)
    : detail::ownedSink{std::move(sink)}, browseRecordWriter(*ownedSink::sink, std::move(directory)),
      timeStamps_(std::move(timeStamps)), fingerprint_(fingerprint) {}

void browseStream::file_Start(const std::u16string& fileName) {
  if (fileInfo_ && fileInfo_->name == fileName) return;
  file_End();
  std::uint64_t stamp = timeStamps_ ? timeStamps_(fileName) : 0;
  fileInfo_ = currentFile{fileName, _fileInfoStart(fileName, stamp, fingerprint_).recordId};
}

void browseStream::file_End() {
  if (!fileInfo_) return;
  std::uint32_t recordId = fileInfo_->recordId;
  // Forgotten before the end record is written, so a write that throws cannot lead to a second end
  // for the same group.
  fileInfo_.reset();
  _nestedEndStdCall(recordId);
}

void browseStream::close() {
  fileInfo_.reset();
  if (auto* file = dynamic_cast<recordStreaming::recordFileSink*>(&sink())) file->close();
}

} // namespace cvx::compiler::browse
