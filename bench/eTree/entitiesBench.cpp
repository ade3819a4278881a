// Builds a generated implementation of 100,000 clauses (one per line: p_i(X, Y) :- q(X, Z),
// Z = Y.) through the entity factories, copies every clause once with the tree tools' clause copy
// (fresh information objects from new_info, as a rewriting pass makes them), and releases the file
// region; ten files. Prints lines per second for building and copying (over all files, and over
// files 2 to 10 alone: the first file also pays for the region's fresh pages), bytes per line in
// each region, and the peak resident memory after the first and the tenth file.
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/eClauseReadAhead.h"
#include "cvxc/eTree/eRunContext.h"
#include "cvxc/eTree/eTools/eCopy.h"
#include "cvxc/eTree/eTree.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace cvx::compiler;
using namespace cvx::compiler::eTree;

namespace {

constexpr std::uint32_t lines = 100000;
constexpr int files = 10;

cursor at(std::uint32_t line, std::uint32_t column) {
  return cursor{nullptr, (line << 12) | column, (line << 12) | (column + 2)};
}

// The peak resident memory of the process so far, in kilobytes.
long peakKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmHWM:") {
      status >> value;
      return value;
    }
    std::getline(status, key);
  }
  return 0;
}

struct names {
  eName x = mkName(u"X"), y = mkName(u"Y"), z = mkName(u"Z"), q = mkName(u"q");
  std::vector<eName> predicates;
};

const eTerm* variable(eClauseInfo* clause, variableInfo* shared, eName name, std::uint32_t line,
                      std::uint32_t column) {
  eVariableInfo* occurrence = eVariableInfo::_new(at(line, column));
  occurrence->setVariableInfo(shared);
  (void)clause;
  return mkTerm::location(eTermInfo::_new(at(line, column)), mkLocation::variablename(occurrence, name));
}

const eClause* buildClause(const names& n, std::uint32_t line) {
  eClauseInfo* clause = eClauseInfo::_new(at(line, 1));
  variableInfo* x = variableInfo::_newUserVariable(n.x.symbol, *clause);
  variableInfo* y = variableInfo::_newUserVariable(n.y.symbol, *clause);
  variableInfo* z = variableInfo::_newUserVariable(n.z.symbol, *clause);
  const eTerm* call = mkTerm::termapplication(
      eApplicationInfo::_new(at(line, 12)),
      mkTerm::namedterm(eNamedTermInfo::_new(at(line, 12)), mkScopeExprOpt::noscope(),
                        mk_eSelector(eNamedTermInfo::_new(at(line, 12)), n.q)),
      mkList<eTerm>({variable(clause, x, n.x, line, 14), variable(clause, z, n.z, line, 17)}));
  const eTerm* unify = mkTerm::unify(eUnifyTermInfo::_new_user(at(line, 21), false),
                                     variable(clause, z, n.z, line, 21), variable(clause, y, n.y, line, 25));
  const eTerm* body = mkTerm::andterm(eFormulaInfo::_new(at(line, 12)), call, unify);
  return mk_eClause(clause,
                    mk_eClauseName(eBaseInfo::_new(at(line, 1)), n.predicates[line % n.predicates.size()]),
                    mkList<eTerm>({variable(clause, x, n.x, line, 5), variable(clause, y, n.y, line, 8)}),
                    mkTerm::noterm(), body);
}

} // namespace

int main() {
  names n;
  for (int i = 0; i < 100; ++i) {
    std::u16string name = u"p";
    for (char ch : std::to_string(i)) name += char16_t(ch);
    n.predicates.push_back(mkName(name));
  }
  using clock = std::chrono::steady_clock;
  double buildSeconds = 0, copySeconds = 0, steadyBuildSeconds = 0, steadyCopySeconds = 0;
  long afterFirst = 0, afterLast = 0;
  std::size_t builtBytes = 0, copiedBytes = 0;
  std::vector<const eClause*> clauses;
  clauses.reserve(lines);
  for (int file = 1; file <= files; ++file) {
    beginSourceFile();
    regionGuard guard(fileRegion());
    clauses.clear();
    const auto t0 = clock::now();
    for (std::uint32_t line = 1; line <= lines; ++line) clauses.push_back(buildClause(n, line));
    const auto t1 = clock::now();
    builtBytes = fileRegion().usedBytes();
    // The pass's walk over the file's clauses reads two clauses ahead.
    for (std::size_t i = 0; i < clauses.size(); ++i) {
      if (i + 2 < clauses.size()) readAheadClause(clauses[i + 2]);
      clauses[i] = eTools::_copyClause(clauses[i]);
    }
    const auto t2 = clock::now();
    copiedBytes = fileRegion().usedBytes() - builtBytes;
    const double built = std::chrono::duration<double>(t1 - t0).count();
    const double copied = std::chrono::duration<double>(t2 - t1).count();
    buildSeconds += built;
    copySeconds += copied;
    if (file > 1) {
      steadyBuildSeconds += built;
      steadyCopySeconds += copied;
    }
    endSourceFile();
    if (file == 1) afterFirst = peakKilobytes();
    if (file == files) afterLast = peakKilobytes();
  }
  const double total = double(lines) * files;
  std::printf("entities: %d files of %u lines\n", files, lines);
  const double steady = double(lines) * (files - 1);
  std::printf("build: %.0f lines/s (files 2-%d: %.0f)\n", total / buildSeconds, files,
              steady / steadyBuildSeconds);
  std::printf("copy:  %.0f lines/s (files 2-%d: %.0f)\n", total / copySeconds, files,
              steady / steadyCopySeconds);
  std::printf("file region: %.1f bytes/line built, %.1f bytes/line copied; run region: %zu bytes in all\n",
              double(builtBytes) / lines, double(copiedBytes) / lines, runRegion().usedBytes());
  std::printf("peak memory after file 1: %ld KB, after file %d: %ld KB (%+.1f%%)\n", afterFirst, files,
              afterLast, 100.0 * (double(afterLast) - double(afterFirst)) / double(afterFirst));
  return 0;
}
