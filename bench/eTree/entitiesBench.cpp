// Builds a generated implementation of 100,000 clauses (one per line: p_i(X, Y) :- q(X, Z),
// Z = Y.) through the entity factories, copies every clause once with fresh information objects
// (as a rewriting pass does), and releases the file region; ten files. Prints lines per second
// for building and copying, bytes per line in each region, and the resident memory after the
// first and the tenth file.
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/eRunContext.h"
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

// The resident memory of the process in kilobytes.
long residentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmRSS:") {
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

// A rewriting pass's copy: every node rebuilt with a fresh information object from new_info. The
// work stacks are kept from one term to the next, as a pass keeps its walker.
struct frame {
  const eTerm* term;
  bool expanded;
};
std::vector<const eTerm*> done;
std::vector<frame> stack;
std::vector<const eTerm*> arguments;

const eTerm* copyTerm(const eTerm* t) {
  done.clear();
  stack.clear();
  stack.push_back({t, false});
  while (!stack.empty()) {
    frame f = stack.back();
    stack.pop_back();
    using K = eTerm::Kind;
    switch (static_cast<K>(f.term->kind)) {
    case K::location: {
      const auto& l = as<eTerm::location>(f.term);
      const auto& v = as<eLocation::variablename>(l.where);
      done.push_back(mkTerm::location(eTermInfo::_new_info(*l.info),
                                      mkLocation::variablename(eVariableInfo::_new_info(*v.info), v.name)));
      break;
    }
    case K::namedterm: {
      const auto& n = as<eTerm::namedterm>(f.term);
      done.push_back(
          mkTerm::namedterm(eNamedTermInfo::_new_info(static_cast<const eNamedTermInfo&>(*n.info)), n.scope,
                            mk_eSelector(eNamedTermInfo::_new_info(*n.selector->info), n.selector->name)));
      break;
    }
    case K::termapplication:
    case K::unify:
    case K::andterm: {
      if (!f.expanded) {
        stack.push_back({f.term, true});
        if (is<eTerm::termapplication>(f.term)) {
          const auto& a = as<eTerm::termapplication>(f.term);
          stack.push_back({a.applied, false});
          for (const eTerm* arg : a.arguments) stack.push_back({arg, false});
        } else if (is<eTerm::unify>(f.term)) {
          stack.push_back({as<eTerm::unify>(f.term).left, false});
          stack.push_back({as<eTerm::unify>(f.term).right, false});
        } else {
          stack.push_back({as<eTerm::andterm>(f.term).left, false});
          stack.push_back({as<eTerm::andterm>(f.term).right, false});
        }
        break;
      }
      if (is<eTerm::termapplication>(f.term)) {
        const auto& a = as<eTerm::termapplication>(f.term);
        const eTerm* applied = done.back();
        done.pop_back();
        arguments.assign(done.end() - a.arguments.size(), done.end());
        done.resize(done.size() - a.arguments.size());
        done.push_back(mkTerm::termapplication(eApplicationInfo::_new_info(*a.info), applied,
                                               mkList<eTerm>(std::span<const eTerm* const>(arguments))));
      } else if (is<eTerm::unify>(f.term)) {
        const eTerm* left = done.back();
        done.pop_back();
        const eTerm* right = done.back();
        done.pop_back();
        done.push_back(mkTerm::unify(eUnifyTermInfo::_new_info(*as<eTerm::unify>(f.term).info), left, right));
      } else {
        const eTerm* left = done.back();
        done.pop_back();
        const eTerm* right = done.back();
        done.pop_back();
        done.push_back(
            mkTerm::andterm(eFormulaInfo::_new_info(*as<eTerm::andterm>(f.term).info), left, right));
      }
      break;
    }
    default:
      done.push_back(f.term);
      break;
    }
  }
  return done.back();
}

const eClause* copyClause(const eClause* c) {
  static std::vector<const eTerm*> head;
  head.clear();
  for (const eTerm* a : c->arguments) head.push_back(copyTerm(a));
  return mk_eClause(eClauseInfo::_new_info(*c->info),
                    mk_eClauseName(eBaseInfo::_new_info(*c->name->info), c->name->name),
                    mkList<eTerm>(std::span<const eTerm* const>(head)), c->result, copyTerm(c->body));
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
  double buildSeconds = 0, copySeconds = 0;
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
    for (const eClause*& c : clauses) c = copyClause(c);
    const auto t2 = clock::now();
    copiedBytes = fileRegion().usedBytes() - builtBytes;
    buildSeconds += std::chrono::duration<double>(t1 - t0).count();
    copySeconds += std::chrono::duration<double>(t2 - t1).count();
    endSourceFile();
    if (file == 1) afterFirst = residentKilobytes();
    if (file == files) afterLast = residentKilobytes();
  }
  const double total = double(lines) * files;
  std::printf("entities: %d files of %u lines\n", files, lines);
  std::printf("build: %.0f lines/s\n", total / buildSeconds);
  std::printf("copy:  %.0f lines/s\n", total / copySeconds);
  std::printf("file region: %.1f bytes/line built, %.1f bytes/line copied; run region: %zu bytes in all\n",
              double(builtBytes) / lines, double(copiedBytes) / lines, runRegion().usedBytes());
  std::printf("resident memory after file 1: %ld KB, after file %d: %ld KB (%+.1f%%)\n", afterFirst, files,
              afterLast, 100.0 * (double(afterLast) - double(afterFirst)) / double(afterFirst));
  return 0;
}
