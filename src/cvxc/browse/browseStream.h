// The browse file of one compilation as both walkers write it: the browse record writer over the
// file, plus the current source file. Everything written is grouped by the source file it comes
// from, one `fileInfoStart` record per group with the file's time stamp and the compiler's
// fingerprint; file_Start opens a group whenever the source file changes.
#pragma once

#include "cvxc/browseInfoSerialize/browseRecordWriter/browseRecordWriter.h"
#include "cvxc/recordStreaming/recordByteSink.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace cvx::compiler::browse {

namespace detail {
// Holds the browse file's byte stream so that it exists before the writer that writes into it.
struct ownedSink {
  std::unique_ptr<recordStreaming::recordByteSink> sink;
};
} // namespace detail

class browseStream : private detail::ownedSink, public browseInfoSerialize::browseRecordWriter {
public:
  using timeStampOf = std::function<std::uint64_t(const std::u16string&)>;

  // Writes the browse file's header into `sink` at once; scope files go to `directory`.
  browseStream(std::unique_ptr<recordStreaming::recordByteSink> sink, std::u16string directory,
               timeStampOf timeStamps, std::uint32_t fingerprint);

  // Makes `fileName` the current source file: unless it already is (names compared exactly),
  // ends the open group and opens one for it.
  void file_Start(const std::u16string& fileName);
  // Ends the open group, if there is one.
  void file_End();
  // Closes the browse file; raises when its last writes failed. The current file is forgotten.
  void close();

  recordStreaming::recordByteSink& sink() { return *ownedSink::sink; }

private:
  struct currentFile {
    std::u16string name;
    std::uint32_t recordId;
  };
  timeStampOf timeStamps_;
  std::uint32_t fingerprint_;
  std::optional<currentFile> fileInfo_;
};

} // namespace cvx::compiler::browse
