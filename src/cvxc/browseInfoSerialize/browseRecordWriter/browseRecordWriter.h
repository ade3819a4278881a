// The receiver of everything phase 17 produces. Walkers hand it records; it writes the
// `fileInfoStart` records and one `scopeStart` per scope into the main record stream (the browse
// file, no string table), and every record between a scope's start and its end into an
// in-memory record stream with string table that becomes the scope's file, written whole under
// the file guard when the scope ends. Each record is measured by a length counter first and then
// written with the same calls.
//
// Operations that return a trace id catch every exception and return its identity (0 is
// success); a start that caught one answers record id 0 and `skip`. A scope whose file is
// unchanged (incrementalScopeCheck) gets an empty `scopeStart` in the browse file and `skip`.
// A scope in which any record failed, and a scope file that cannot be written, leave the
// scope's file untouched; the scope's end then answers the failure as its trace id, once.
#pragma once

#include "cvxc/browseInfoSerialize/browseRecord/browseRecord.h"
#include "cvxc/browseInfoSerialize/browseRecordWriter/incrementalScopeCheck.h"
#include "cvxc/recordStreaming/recordByteSink.h"
#include "cvxc/recordStreaming/recordLengthCounter.h"
#include "cvxc/recordStreaming/recordStreamReader.h"
#include "cvxc/recordStreaming/recordStreamWriter.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace cvx::compiler::browseInfoSerialize {

using recordStreaming::readSkipResponse;

// 0, or the identity of an exception an operation caught (browseRecordWriter::caught).
using traceId = std::uint32_t;

struct startAnswer {
  std::uint32_t recordId = 0;
  readSkipResponse response = readSkipResponse::read;
  traceId trace = 0;
};

class browseRecordWriter {
public:
  // Writes the browse file's header into `mainStream` at once. `outputPath` is the directory of
  // the scope files and of the all-scopes table.
  browseRecordWriter(recordStreaming::recordByteSink& mainStream, std::u16string outputPath);
  virtual ~browseRecordWriter();

  startAnswer _fileInfoStart(const std::u16string& fileName, std::uint64_t timeStamp,
                             std::uint32_t fingerprint);
  startAnswer _scopeStart(const std::u16string& name, const std::vector<std::u16string>& typeParameters,
                          std::uint8_t scopeKind, const cursorRange& range);
  // Starts any other nested record of the open scope (predicates, domains, clauses, ...).
  startAnswer _start(const record& nestedRecord);
  // Writes a plain record of the open scope.
  traceId _plain(const record& plainRecord);
  // Ends a nested record; the end of the open scope writes its file. Errors raise.
  void nestedEnd(std::uint32_t recordId);
  traceId _nestedEndStdCall(std::uint32_t recordId);

  // The exception behind a trace id (null for 0 or an unknown id).
  std::exception_ptr caught(traceId trace) const;
  traceId lastTraceId() const { return lastTraceId_; }
  // True the first time it is asked for a trace id: the failure is to be reported then.
  bool isFirstReport(traceId trace) const;
  bool isScopeOpen() const { return recordIdOfCurrentScope_ != 0; }

private:
  struct scopeState;

  traceId remember(std::exception_ptr failure);
  std::uint32_t writeMainRecord(const record& value);
  std::uint32_t writeScopeRecord(const record& value);
  std::uint32_t openScope(const std::u16string& fileName, const record& start);
  void closeScope();

  recordStreaming::recordByteSink& mainStream_;
  recordStreaming::recordLengthCounter mainCounter_;
  recordStreaming::recordStreamWriter mainWriter_;
  std::u16string outputPath_;
  std::unique_ptr<scopeState> scope_;
  std::uint32_t recordIdOfCurrentScope_ = 0;
  std::uint64_t currentTimeStamp_ = 0;
  std::uint32_t currentFingerprint_ = 0;
  incrementalScopeCheck check_;
  std::vector<std::exception_ptr> caught_;
  mutable std::vector<bool> reported_;
  traceId lastTraceId_ = 0;
};

} // namespace cvx::compiler::browseInfoSerialize
