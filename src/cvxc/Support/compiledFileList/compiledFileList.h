// The included files of the source file being compiled: for every #include the translator meets,
// either queue the file for phases 1 to 3 (taken in ascending order of lower-case full names) or,
// when an earlier source file of the run compiled it, take over its declaration scopes and those
// of every file it includes. Each included file is parsed at most once per source file, and
// its declarations once per run. Process-wide, single-threaded state.
#pragma once

#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/Support/compiledFileList/recyclable.h"
#include "cvxc/Support/fileRoutines/fileRoutines.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace cvx::compiler::compiledFileList {

// Whether an included file is waiting to be parsed.
bool isNotEmpty();
// The waiting file with the smallest lower-case full name: (lower-case full name, name as
// written), now counted as processed. Empty when none waits.
std::optional<std::pair<std::u16string, std::u16string>> tryGetNextFile();
// An #include directive at where naming name, met while translating into unit: finds the file
// (a missing one is reported by the file routines), reports it under the INCLUDE listing option,
// records the inclusion, and queues or recycles a file new to this source file.
void addIncludeFile(const basicTypes::cursor& where, std::u16string_view name, recyclableUnit& unit);
// Under the INCLUDE listing option: c175 for a file found new, or with the development-environment
// listing an include entry for every result.
void reportAboutFileInclusion_IfNeed(const basicTypes::cursor& where, std::u16string_view name,
                                     const fileRoutines::inclusionFileExistCheckResult& result);
// The main source file counts as processed for its own compilation, so an include that leads
// back to it ends like any cycle instead of translating it a second time.
void markSourceFileProcessed(std::u16string_view fileName);
// Empties the per-source-file lists; the run-wide tables stay.
void refresh();
// At the start of every source file after the first: records the previous unit's own interface
// definitions and class declarations under their declaring files, with the state rs_processedok
// when declarationsCompiledWithoutErrors, rs_processedmaybewitherrors otherwise. Scopes released
// with their file are not recorded: a later file that includes theirs reads it again.
void storeRecycleData(recyclableUnit& unit, bool declarationsCompiledWithoutErrors);
// Whether the file was compiled as a main source file of the run and its own declarations were
// released with it: an include reads it again, for its declarations only (its implementations and
// goal are in that file's object already).
bool isReleasedSourceFile(std::u16string_view fileName);
// The name as written in the first directive of the run that reached the file; the full name
// itself when none did (a main source file).
std::u16string _getOriginalFileNameByFullName(std::u16string_view fullName);
// "\" for every "/", and every run of backslashes made one, except a leading pair.
std::u16string _normalizeFileName(std::u16string_view name);

// Makes room in the run-wide tables for `count` more main source files.
void reserveForSources(std::size_t count);
// Forgets everything, the run-wide tables included: for the start of a run and for tests.
void clearAll();

inline std::u16string classInfo() {
  return u"compiler/compiledFileList";
}

} // namespace cvx::compiler::compiledFileList
