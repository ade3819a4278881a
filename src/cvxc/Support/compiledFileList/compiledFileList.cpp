// The compiled-file list: the per-source-file sets of processed and pending files, the run-wide
// map of names as written, and the choice between parsing and recycling with its transitive walk.
#include "cvxc/Support/compiledFileList/compiledFileList.h"

#include "cvxc/Support/compactHashMap.h"
#include "cvxc/Support/compiledFileList/recycleStock.h"
#include "cvxc/Support/compilerOptions/koyListing.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/message/message.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "platform/textCase.h"

#include <map>
#include <set>

namespace cvx::compiler::compiledFileList {

namespace {

using checkKind = fileRoutines::inclusionFileExistCheckResult::kind;

// Drives each #include to one of two ends: addIncludeFile either queues the file in
// notprocessedfiles, for tryGetNextFile to hand out, or has recycleOrAddToList refresh scopes that
// recycleStock already holds. A key found in either processedfiles or notprocessedfiles is not
// taken again, which also ends include cycles. Those two maps last for one source file and are
// emptied by refresh, while the other two members stay until clearAll. Between source files
// storeRecycleData files the finished unit's scopes under their declaring files, and later
// includes are answered from that.
struct listState {
  std::map<std::u16string, int> processedfiles;               // lower-case full name -> 0
  std::map<std::u16string, std::u16string> notprocessedfiles; // lower-case full name -> name as written
  std::map<std::u16string, std::u16string> mapfullfilename2originalname; // never cleared in a run
  // Main source files whose own declarations were released with them, so that a later include
  // reads them again, by the hash of their names with letter case ignored (the run keeps no copy
  // of a name per file); never cleared in a run.
  compactHashSet<std::uint64_t, numberKeyHash> releasedfiles;
};

listState& state() {
  static listState s;
  return s;
}

std::u16string lower(std::u16string_view text) {
  return platform::toLowerCase(text);
}

std::u16string _getSourceFileNameFromCursor(const basicTypes::cursor& where) {
  return where.file ? where.file->_getFileName() : std::u16string();
}

std::u16string _inclusionFileExistCheckResult2fileName(std::u16string_view name,
                                                       const fileRoutines::inclusionFileExistCheckResult& r) {
  return r.result == checkKind::notexist ? std::u16string(name) : r.fullName;
}

// Either entry is enough, so a file that only includes others and declares no scopes is recycled
// as well.
bool isFileProcessedInLastBuilds(std::u16string_view fullName) {
  return recycleStock::hasIncludes(fullName) || recycleStock::hasScopes(fullName);
}

// The file and every file it includes, transitively, each once, depth first with the most
// recently recorded include first.
std::vector<std::u16string> _getWithIncludes_multi(const std::u16string& fullName) {
  std::vector<std::u16string> order;
  std::set<std::u16string> anticycle;
  std::vector<std::u16string> stack{fullName};
  // An explicit stack: deep include chains must not exhaust the machine stack.
  while (!stack.empty()) {
    std::u16string file = std::move(stack.back());
    stack.pop_back();
    // A file can be on the stack twice, because pushing only tests for files already visited. If A
    // lists B and C, and B lists C, C is pushed twice; the second pop ends here and the order is
    // A, B, C.
    if (!anticycle.insert(file).second) continue;
    order.push_back(file);
    auto includes = recycleStock::_file2includes_nd(file);
    // Pushed back to front, so that the first entry of the list is popped, and therefore visited,
    // first.
    for (auto it = includes.rbegin(); it != includes.rend(); ++it) {
      if (!anticycle.contains(*it)) stack.push_back(*it);
    }
  }
  return order;
}

void recycleOrAddToList(const std::u16string& fullName, std::u16string_view name, recyclableUnit& unit) {
  auto& s = state();
  if (!isFileProcessedInLastBuilds(fullName)) {
    s.notprocessedfiles.emplace(lower(fullName), std::u16string(name));
    return;
  }
  for (const auto& file : _getWithIncludes_multi(fullName)) {
    // Marking the whole closure here makes a later direct #include of one of these files stop in
    // addIncludeFile, and keeps a scope from being refreshed again through a second path.
    if (!s.processedfiles.emplace(lower(file), 0).second) continue;
    for (recyclableScope* scope : recycleStock::_file2scopes_nd(file)) unit.refreshRecycledScope(scope);
  }
}

void updateFileToScopeMap_eScope(recyclableScope* scope, recyclingState newState) {
  // Set before the early returns, so that scopes which are not recorded also leave rs_noprocessed
  // and storeRecycleData passes over them next time.
  scope->setRecyclingState(newState);
  if (scope->isEmbeddedScopeOrPredefinedObjectInterface()) return;
  const std::u16string file = _getSourceFileNameFromCursor(scope->declarationCursor());
  if (!scope->outlivesSourceFile()) {
    state().releasedfiles.findOrAdd(platform::caseFoldedHash(file));
    return;
  }
  if (recycleStock::holdsScope(file, scope)) return;
  recycleStock::setFile2scopes(file, scope);
}

} // namespace

bool isNotEmpty() {
  return !state().notprocessedfiles.empty();
}

std::optional<std::pair<std::u16string, std::u16string>> tryGetNextFile() {
  auto& s = state();
  if (s.notprocessedfiles.empty()) return std::nullopt;
  auto first = s.notprocessedfiles.extract(s.notprocessedfiles.begin());
  // The key is copied here before the next line moves it out of the extracted node; the other
  // order would record an emptied name.
  s.processedfiles.emplace(first.key(), 0);
  return std::pair{std::move(first.key()), std::move(first.mapped())};
}

std::u16string _normalizeFileName(std::u16string_view name) {
  std::u16string text(name);
  for (auto& c : text) {
    if (c == u'/') c = u'\\';
  }
  std::u16string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The test on i spares only a second character, so "//srv//x" becomes "\\srv\x" while "a//b"
    // becomes "a\b".
    if (text[i] == u'\\' && !result.empty() && result.back() == u'\\' && i > 1) continue;
    result.push_back(text[i]);
  }
  return result;
}

void addIncludeFile(const basicTypes::cursor& where, std::u16string_view writtenName, recyclableUnit& unit) {
  auto& s = state();
  const std::u16string name = _normalizeFileName(writtenName);
  const auto r = fileRoutines::_checkExistInclusionFile(name, where);
  reportAboutFileInclusion_IfNeed(where, name, r);
  if (r.result == checkKind::notexist) return;
  // try_emplace keeps the first written name; later directives that spell the file differently
  // leave it unchanged.
  if (r.result == checkKind::fullname) s.mapfullfilename2originalname.try_emplace(lower(r.fullName), name);
  // Recorded before the test for files already taken: each including file needs its own entry, or
  // _getWithIncludes_multi would miss this file when the includer is recycled later.
  recycleStock::setFile2includes(_getSourceFileNameFromCursor(where), r.fullName, where);
  if (r.result != checkKind::fullname) return;
  const std::u16string key = lower(r.fullName);
  if (s.processedfiles.contains(key) || s.notprocessedfiles.contains(key)) return;
  recycleOrAddToList(r.fullName, name, unit);
}

void reportAboutFileInclusion_IfNeed(const basicTypes::cursor& where, std::u16string_view name,
                                     const fileRoutines::inclusionFileExistCheckResult& result) {
  const auto& options = compilerState::options();
  if (!options.isListingInclude()) return;
  const std::u16string reported = _inclusionFileExistCheckResult2fileName(name, result);
  if (options.isKoylisting()) {
    koyListing::koyListing_setInclude(where, reported);
  } else if (result.result == checkKind::fullname) {
    messageMgr::information(where, message::includeinformation(reported));
  }
}

void markSourceFileProcessed(std::u16string_view fileName) {
  // The name is brought to a lower-case full name because addIncludeFile looks files up by that
  // form.
  state().processedfiles.emplace(lower(_normalizeFileName(fileRoutines::_getFullName(fileName))), 0);
}

void refresh() {
  state().processedfiles.clear();
  state().notprocessedfiles.clear();
}

void storeRecycleData(recyclableUnit& unit, bool declarationsCompiledWithoutErrors) {
  // Without this, files handled for the previous source file would count as done and their
  // includes would be skipped. Pending files are left alone here; refresh empties both maps.
  state().processedfiles.clear();
  const recyclingState newState = declarationsCompiledWithoutErrors
                                      ? recyclingState::rs_processedok
                                      : recyclingState::rs_processedmaybewitherrors;
  const auto record = [&](const std::vector<recyclableScope*>& scopes) {
    for (recyclableScope* scope : scopes) {
      // A scope that already has another state keeps it, so a scope recorded after a clean
      // compilation is not re-marked by a later file with errors.
      if (scope->getRecyclingState() == recyclingState::rs_noprocessed)
        updateFileToScopeMap_eScope(scope, newState);
    }
  };
  record(unit._getInterfaceDefinitionNew_nd());
  record(unit._getClassDeclarationNew_nd());
}

bool isReleasedSourceFile(std::u16string_view fileName) {
  const auto& released = state().releasedfiles;
  // The size test saves folding and hashing the name while nothing has been released. Only hashes
  // are compared, so two names with equal hashes count as one file.
  return released.size() != 0 && released.contains(platform::caseFoldedHash(fileName));
}

std::u16string _getOriginalFileNameByFullName(std::u16string_view fullName) {
  const auto& names = state().mapfullfilename2originalname;
  const auto found = names.find(lower(fullName));
  return found == names.end() ? std::u16string(fullName) : found->second;
}

void reserveForSources(std::size_t count) {
  // reserve takes a total, not an increment, hence the current size is added. With 100 entries and
  // a count of 50 it is asked for 150, and if the table must grow it gets 150 + 21 + 1 = 172
  // slots.
  state().releasedfiles.reserve(state().releasedfiles.size() + count);
}

void clearAll() {
  state() = {};
  // Cleared together with the lists, since isFileProcessedInLastBuilds decides from recycleStock
  // alone and would otherwise recycle files of the previous run.
  recycleStock::clearAll();
}

} // namespace cvx::compiler::compiledFileList
