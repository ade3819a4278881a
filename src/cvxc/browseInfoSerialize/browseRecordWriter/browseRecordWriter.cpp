/*
 * Sends each record to one of two streams: the main stream, or the in-memory stream of the scope
 * that is open. A scope start passes the incremental check first, and only a changed scope opens a
 * `scopeState`, which then receives the nested and plain records until `nestedEnd` sees that
 * scope's identifier. The time stamp and fingerprint of the last file start are shared state: they
 * feed both the check and the first record of each scope file, so a file start has to precede its
 * scopes. Failures become numbered trace ids on the way out, except in `nestedEnd`, which throws.
 */
#include "cvxc/browseInfoSerialize/browseRecordWriter/browseRecordWriter.h"

#include "cvxc/browseInfoSerialize/browseRecord/browseRecordCodec.h"
#include "cvxc/browseInfoSerialize/browseRecord/fileGuard.h"
#include "cvxc/browseInfoSerialize/browseRecord/scopeFileNames.h"
#include "cvxc/browseInfoSerialize/browseRecordWriter/scopeFileSave.h"

namespace cvx::compiler::browseInfoSerialize {

using recordStreaming::recordStreamError;

namespace {

constexpr const char* writerClass = "browseRecordWriter";

// `incrementalScopeCheck::isHeadChanged` compares the scope header's name, 17 and 1 with its own
// literals, so those values must change in both places together; otherwise every scope file that
// reaches the head test counts as changed.
recordStreaming::recordStreamVersion header(const char16_t* name) {
  return {name, 17, 1, 0};
}

} // namespace

// The scope being written: its in-memory stream with counter and writer, where its file goes,
// and the first failure of any of its records (the file is then not written).
struct browseRecordWriter::scopeState {
  scopeState(std::u16string fileName, std::uint32_t scopeRecordId)
      : counter(sink, true), writer(sink, counter, true, scopeRecordId), fileName(std::move(fileName)) {}
  // Declaration order matters: the counter is constructed from the sink, and the writer from both.
  recordStreaming::recordMemorySink sink;
  recordStreaming::recordLengthCounter counter;
  recordStreaming::recordStreamWriter writer;
  std::u16string fileName;
  std::uint32_t tableOffsetField = 0;
  std::exception_ptr failure;
};

// `check_` is built from the member `outputPath_`, which is declared before it; the parameter of
// similar name has already been moved from by then.
browseRecordWriter::browseRecordWriter(recordStreaming::recordByteSink& mainStream, std::u16string outputPath)
    : mainStream_(mainStream), mainCounter_(mainStream, false), mainWriter_(mainStream, mainCounter_, false),
      outputPath_(std::move(outputPath)), check_(outputPath_) {
  mainCounter_.writeVersion(header(u"Corvex Browse Info"));
  mainWriter_.writeVersion(header(u"Corvex Browse Info"));
}

// Defaulted here because destroying the `unique_ptr` needs the complete `scopeState`, which the
// header only declares.
browseRecordWriter::~browseRecordWriter() = default;

// One failure keeps one trace id: a record that failed in a scope fails the scope's end with the
// same exception, and is reported once.
traceId browseRecordWriter::remember(std::exception_ptr failure) {
  // An id is the index plus one, which keeps 0 free for success: the third distinct exception sits
  // at index 2 and gets id 3. Equality means the same exception object, not the same message.
  for (std::size_t i = caught_.size(); i > 0; --i)
    if (caught_[i - 1] == failure) return lastTraceId_ = static_cast<traceId>(i);
  caught_.push_back(std::move(failure));
  lastTraceId_ = static_cast<traceId>(caught_.size());
  return lastTraceId_;
}

// Id 0 and unknown ids answer true on every call, since there is no slot to mark for them.
bool browseRecordWriter::isFirstReport(traceId trace) const {
  if (trace == 0 || trace > caught_.size()) return true;
  if (reported_.size() < caught_.size()) reported_.resize(caught_.size(), false);
  if (reported_[trace - 1]) return false;
  reported_[trace - 1] = true;
  return true;
}

std::exception_ptr browseRecordWriter::caught(traceId trace) const {
  if (trace == 0 || trace > caught_.size()) return nullptr;
  return caught_[trace - 1];
}

std::uint32_t browseRecordWriter::writeMainRecord(const record& value) {
  writeValueRecord(mainCounter_, value);
  return writeValueRecord(mainWriter_, value).identifier;
}

// Records arriving while no scope is open are dropped: they belong to a scope that is skipped.
std::uint32_t browseRecordWriter::writeScopeRecord(const record& value) {
  // The 0 returned here is also harmless later, because `nestedEnd` ignores it.
  if (!scope_) return 0;
  try {
    writeValueRecord(scope_->counter, value);
    return writeValueRecord(scope_->writer, value).identifier;
  } catch (...) {
    if (!scope_->failure) scope_->failure = std::current_exception();
    throw;
  }
}

startAnswer browseRecordWriter::_fileInfoStart(const std::u16string& fileName, std::uint64_t timeStamp,
                                               std::uint32_t fingerprint) {
  try {
    std::uint32_t identifier = writeMainRecord(fileInfoStart{fileName, timeStamp, fingerprint});
    // Set only after the record was written, so a failed file start keeps the previous values.
    currentTimeStamp_ = timeStamp;
    currentFingerprint_ = fingerprint;
    return {identifier, readSkipResponse::read, 0};
  } catch (...) {
    return {0, readSkipResponse::skip, remember(std::current_exception())};
  }
}

std::uint32_t browseRecordWriter::openScope(const std::u16string& fileName, const record& start) {
  // The main record comes first because its identifier is needed to construct the scope's writer
  // and later to end the record.
  std::uint32_t identifier = writeMainRecord(start);
  scope_ = std::make_unique<scopeState>(fileName, identifier);
  scope_->tableOffsetField = scope_->counter.writeVersion(header(u"Corvex Scope Info"));
  scope_->writer.writeVersion(header(u"Corvex Scope Info"));
  recordIdOfCurrentScope_ = identifier;
  // Must stay the first record after the header, the only one that `isHeadChanged` reads.
  writeScopeRecord(scopeFileInfo{currentTimeStamp_, currentFingerprint_});
  return identifier;
}

startAnswer browseRecordWriter::_scopeStart(const std::u16string& name,
                                            const std::vector<std::u16string>& typeParameters,
                                            std::uint8_t scopeKind, const cursorRange& range) {
  try {
    const record start = scopeStart{name, typeParameters, scopeKind, range};
    const std::u16string fileName =
        _getScopeFileName(name, static_cast<std::uint32_t>(typeParameters.size()), scopeKind, outputPath_);
    if (!check_.isScopeChanged(fileName, name, scopeKind, currentTimeStamp_, currentFingerprint_)) {
      mainWriter_.endWithNested(writeMainRecord(start));
      return {0, readSkipResponse::skip, 0};
    }
    // Checked before anything is written, so a refused scope leaves no open record behind.
    if (scope_) throw recordStreamError(writerClass, "checkNestedScopes", "nested scopes cannot be handled");
    return {openScope(fileName, start), readSkipResponse::read, 0};
  } catch (...) {
    return {0, readSkipResponse::skip, remember(std::current_exception())};
  }
}

startAnswer browseRecordWriter::_start(const record& nestedRecord) {
  try {
    return {writeScopeRecord(nestedRecord), readSkipResponse::read, 0};
  } catch (...) {
    return {0, readSkipResponse::skip, remember(std::current_exception())};
  }
}

traceId browseRecordWriter::_plain(const record& plainRecord) {
  try {
    writeScopeRecord(plainRecord);
    return 0;
  } catch (...) {
    return remember(std::current_exception());
  }
}

// The scope state is gone before anything here can raise, so a failure never leaves the scope
// counted as open.
void browseRecordWriter::closeScope() {
  std::unique_ptr<scopeState> scope = std::move(scope_);
  std::uint32_t identifier = recordIdOfCurrentScope_;
  recordIdOfCurrentScope_ = 0;
  // The main stream's record is ended before the stored failure is rethrown, so a failed scope
  // still leaves its start record closed there.
  mainWriter_.endWithNested(identifier);
  if (scope->failure) std::rethrow_exception(scope->failure);
  // The string table has to be flushed before the bytes are taken, as it is part of the saved
  // file.
  scope->writer.flushStringTable(scope->tableOffsetField);
  const std::vector<std::uint8_t>& bytes = scope->sink.bytes();
  guardFileOperation(scope->fileName, [&] {
    saveScopeFile(scope->fileName, check_.directory().hostPathOf(scope->fileName), bytes);
  });
}

void browseRecordWriter::nestedEnd(std::uint32_t recordId) {
  if (recordId == 0) return;
  if (scope_ && recordId == recordIdOfCurrentScope_) {
    closeScope();
    return;
  }
  // With no scope open the identifier belongs to the main stream, as for a file start; otherwise
  // it is taken as one from the scope's writer.
  if (!scope_) {
    mainWriter_.endWithNested(recordId);
    return;
  }
  try {
    scope_->writer.endWithNested(recordId);
  } catch (...) {
    if (!scope_->failure) scope_->failure = std::current_exception();
    throw;
  }
}

traceId browseRecordWriter::_nestedEndStdCall(std::uint32_t recordId) {
  try {
    nestedEnd(recordId);
    return 0;
  } catch (...) {
    // If a record failed earlier with id 2, the scope's end rethrows that same exception and
    // `remember` answers 2 again.
    return remember(std::current_exception());
  }
}

} // namespace cvx::compiler::browseInfoSerialize
