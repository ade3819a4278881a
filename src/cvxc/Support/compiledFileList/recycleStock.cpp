// The recycling tables as sorted multimaps keyed by lower-case file names. Equal keys keep their
// insertion order, so a lookup walks its range backwards to give the most recent entry first.
#include "cvxc/Support/compiledFileList/recycleStock.h"

#include "platform/textCase.h"

#include <map>

namespace cvx::compiler::recycleStock {

namespace {

// The scope pointers are plain pointers that the table does not own: nothing here deletes them, so
// a recorded scope must stay alive as long as its entry can be read.
struct tables {
  std::multimap<std::u16string, fileCursor> file2includes_db;
  std::multimap<std::u16string, recyclableScope*> file2scopes_db;
};

tables& db() {
  static tables t;
  return t;
}

// Folds the name to its search key, takes the range of equal keys and copies out a projection of
// each value. Recorded in the order A, B, C, the result is C, B, A; a file without entries gives
// an empty range and so an empty vector.
template <typename Value, typename Project>
auto mostRecentFirst(const std::multimap<std::u16string, Value>& map, std::u16string_view fileName,
                     Project project) {
  std::vector<decltype(project(std::declval<const Value&>()))> values;
  const auto [first, last] = map.equal_range(_fileName2SearchName(fileName));
  // The end of the range is one past its last entry, so the iterator steps back before it is read.
  for (auto it = last; it != first;) values.push_back(project((--it)->second));
  return values;
}

} // namespace

std::u16string _fileName2SearchName(std::u16string_view fileName) {
  return platform::toLowerCase(fileName);
}

void setFile2includes(std::u16string_view fileName, std::u16string includedFullName,
                      const basicTypes::cursor& at) {
  db().file2includes_db.emplace(_fileName2SearchName(fileName), fileCursor{std::move(includedFullName), at});
}

// Adds an entry even when the scope is already recorded under the file; holdsScope answers that
// question beforehand.
void setFile2scopes(std::u16string_view fileName, recyclableScope* scope) {
  db().file2scopes_db.emplace(_fileName2SearchName(fileName), scope);
}

std::vector<std::u16string> _file2includes_nd(std::u16string_view fileName) {
  return mostRecentFirst(db().file2includes_db, fileName,
                         [](const fileCursor& c) { return c.includedFullName; });
}

std::vector<recyclableScope*> _file2scopes_nd(std::u16string_view fileName) {
  return mostRecentFirst(db().file2scopes_db, fileName, [](recyclableScope* s) { return s; });
}

bool hasIncludes(std::u16string_view fileName) {
  return db().file2includes_db.contains(_fileName2SearchName(fileName));
}

bool hasScopes(std::u16string_view fileName) {
  return db().file2scopes_db.contains(_fileName2SearchName(fileName));
}

// Compares addresses, so two distinct scope objects for the same declaration count as different.
bool holdsScope(std::u16string_view fileName, const recyclableScope* scope) {
  const auto [first, last] = db().file2scopes_db.equal_range(_fileName2SearchName(fileName));
  for (auto it = first; it != last; ++it) {
    if (it->second == scope) return true;
  }
  return false;
}

// Replaces both maps with empty ones; the scope objects themselves are left alone.
void clearAll() {
  db() = {};
}

} // namespace cvx::compiler::recycleStock
