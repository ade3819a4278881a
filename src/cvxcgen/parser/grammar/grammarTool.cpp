// Build-time tool that turns the grammar file into the parser's tables. Two steps:
//   grammarTool bison <grammar> <out.y>
//       writes the rules (without actions, mid-rule actions as empty rules of their own) as
//       input for bison, which builds the LALR(1) automaton and reports it with --xml;
//   grammarTool tables <grammar> <automaton.xml> <outDir>
//       reads that automaton and writes grammarTables.inc (action, goto and rule tables),
//       grammarActions.inc (the action of every rule) and grammarTokens.h (token codes).
// It fails loudly when the automaton and the grammar disagree.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& what) {
  std::cerr << "grammarTool: " << what << "\n";
  std::exit(1);
}

struct Rule {
  std::string lhs;
  std::vector<std::string> rhs;
  std::string action;
  std::string prec;
  int line = 0;
};

struct Grammar {
  std::vector<std::pair<std::string, int>> tokens;
  std::vector<std::string> precedenceLines;
  std::string start;
  std::vector<Rule> rules;
};

bool isNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Reads the grammar file: declarations first, then rules.
Grammar readGrammar(const std::string& path) {
  std::ifstream in(path);
  if (!in) fail("cannot read " + path);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string src = ss.str();
  Grammar g;
  size_t i = 0;
  int line = 1;
  int midCount = 0;
  auto skipSpace = [&] {
    while (i < src.size()) {
      if (src[i] == '\n') {
        ++line;
        ++i;
      } else if (std::isspace(static_cast<unsigned char>(src[i]))) {
        ++i;
      } else if (src[i] == '#') {
        while (i < src.size() && src[i] != '\n') ++i;
      } else {
        break;
      }
    }
  };
  auto word = [&] {
    size_t b = i;
    while (i < src.size() && isNameChar(src[i])) ++i;
    if (b == i) fail("name expected at line " + std::to_string(line));
    return src.substr(b, i - b);
  };
  auto restOfLine = [&] {
    size_t b = i;
    while (i < src.size() && src[i] != '\n') ++i;
    return src.substr(b, i - b);
  };
  auto block = [&] {
    // i is on '{'; returns the text between the matching braces.
    int depth = 0;
    size_t b = i + 1;
    for (; i < src.size(); ++i) {
      char c = src[i];
      if (c == '\n') ++line;
      if (c == '"' || c == '\'') {
        char q = c;
        for (++i; i < src.size() && src[i] != q; ++i)
          if (src[i] == '\\') ++i;
        continue;
      }
      if (c == '{') ++depth;
      if (c == '}' && --depth == 0) {
        ++i;
        return src.substr(b, i - 1 - b);
      }
    }
    fail("unclosed action block");
  };
  for (;;) {
    skipSpace();
    if (i >= src.size()) break;
    if (src[i] == '%') {
      ++i;
      std::string kw = word();
      if (kw == "token") {
        skipSpace();
        std::string name = word();
        skipSpace();
        std::string code = word();
        g.tokens.emplace_back(name, std::stoi(code));
      } else if (kw == "start") {
        skipSpace();
        g.start = word();
      } else if (kw == "left" || kw == "right" || kw == "nonassoc" || kw == "precedence") {
        g.precedenceLines.push_back("%" + kw + restOfLine());
      } else {
        fail("unknown declaration %" + kw);
      }
      continue;
    }
    std::string lhs = word();
    skipSpace();
    if (src[i] != ':') fail("':' expected after " + lhs + " at line " + std::to_string(line));
    ++i;
    for (;;) {
      Rule r;
      r.lhs = lhs;
      r.line = line;
      std::vector<Rule> mids;
      std::string pendingAction;
      bool havePending = false;
      for (;;) {
        skipSpace();
        if (i >= src.size()) fail("unterminated rule " + lhs);
        char c = src[i];
        if (c == '|' || c == ';') break;
        if (c == '{') {
          if (havePending) {
            Rule m;
            m.lhs = "mid_" + std::to_string(++midCount);
            m.action = pendingAction;
            m.line = line;
            r.rhs.push_back(m.lhs);
            mids.push_back(m);
          }
          pendingAction = block();
          havePending = true;
          continue;
        }
        if (havePending) {
          Rule m;
          m.lhs = "mid_" + std::to_string(++midCount);
          m.action = pendingAction;
          m.line = line;
          r.rhs.push_back(m.lhs);
          mids.push_back(m);
          havePending = false;
        }
        if (c == '%') {
          ++i;
          if (word() != "prec") fail("%prec expected");
          skipSpace();
          r.prec = word();
          continue;
        }
        r.rhs.push_back(word());
      }
      if (havePending) r.action = pendingAction;
      for (auto& m : mids) g.rules.push_back(m);
      g.rules.push_back(r);
      char c = src[i++];
      if (c == ';') break;
    }
  }
  if (g.start.empty()) fail("no %start");
  return g;
}

void writeBison(const Grammar& g, const std::string& out) {
  std::ofstream o(out);
  for (auto& [name, code] : g.tokens) o << "%token " << name << "\n";
  for (auto& p : g.precedenceLines) o << p << "\n";
  o << "%start " << g.start << "\n%%\n";
  for (auto& r : g.rules) {
    o << r.lhs << ":";
    if (r.rhs.empty()) o << " %empty";
    for (auto& s : r.rhs) o << " " << s;
    if (!r.prec.empty()) o << " %prec " << r.prec;
    o << " ;\n";
  }
  if (!o) fail("cannot write " + out);
}

// ---- a minimal reader for bison's XML report ----

struct Tag {
  std::string name;
  bool closing = false;
  bool selfClosing = false;
  std::map<std::string, std::string> attrs;
  std::string textAfter;
};

std::vector<Tag> readTags(const std::string& path) {
  std::ifstream in(path);
  if (!in) fail("cannot read " + path);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string s = ss.str();
  std::vector<Tag> tags;
  size_t i = 0;
  while ((i = s.find('<', i)) != std::string::npos) {
    size_t e = s.find('>', i);
    if (e == std::string::npos) break;
    std::string body = s.substr(i + 1, e - i - 1);
    size_t next = s.find('<', e);
    std::string text = s.substr(e + 1, (next == std::string::npos ? s.size() : next) - e - 1);
    i = e + 1;
    if (body.empty() || body[0] == '?' || body[0] == '!') continue;
    Tag t;
    size_t p = 0;
    if (body[0] == '/') {
      t.closing = true;
      p = 1;
    }
    if (body.back() == '/') {
      t.selfClosing = true;
      body.pop_back();
    }
    size_t nb = p;
    while (p < body.size() && !std::isspace(static_cast<unsigned char>(body[p]))) ++p;
    t.name = body.substr(nb, p - nb);
    while (p < body.size()) {
      while (p < body.size() && std::isspace(static_cast<unsigned char>(body[p]))) ++p;
      size_t eq = body.find('=', p);
      if (eq == std::string::npos) break;
      std::string key = body.substr(p, eq - p);
      size_t q1 = body.find('"', eq);
      size_t q2 = body.find('"', q1 + 1);
      t.attrs[key] = body.substr(q1 + 1, q2 - q1 - 1);
      p = q2 + 1;
    }
    t.textAfter = text;
    tags.push_back(t);
  }
  return tags;
}

std::string unescape(std::string s) {
  const std::pair<const char*, const char*> ents[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (auto& [from, to] : ents) {
    size_t p;
    while ((p = s.find(from)) != std::string::npos) s.replace(p, std::string(from).size(), to);
  }
  return s;
}

struct State {
  std::map<std::string, int> shifts;  // terminal -> state
  std::map<std::string, int> gotos;   // nonterminal -> state
  std::map<std::string, int> reduces; // terminal -> rule (-1 accept)
  std::set<std::string> errors;
  int defaultRule = 0; // 0 none (error), -1 accept, else rule
  bool hasDefault = false;
};

// Replaces $$, $N, @$, @N in an action by the driver's names. The cursor of a position, *@$ or
// *@N, is made on the spot by cursorAt, which tests the position's presence only where the
// symbol may lack one: the automaton's writer declares in the rule's block the constant mayLack,
// whose bit 0 stands for the rule's own position and bit N for its N-th symbol's.
std::string translateAction(const std::string& a, size_t rhsLength, int line) {
  std::string out;
  for (size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    const bool cursorOf = c == '*' && i + 2 < a.size() && a[i + 1] == '@' &&
                          (a[i + 2] == '$' || std::isdigit(static_cast<unsigned char>(a[i + 2])));
    if (cursorOf) c = a[++i];
    if ((c == '$' || c == '@') && i + 1 < a.size()) {
      auto position = [&](int n, const std::string& span) {
        return cursorOf ? "cursorAt<lacks(mayLack, " + std::to_string(n) + ")>(" + span + ")"
                        : "at(" + span + ")";
      };
      if (a[i + 1] == '$') {
        out += c == '$' ? "result" : position(0, "position");
        ++i;
        continue;
      }
      if (std::isdigit(static_cast<unsigned char>(a[i + 1]))) {
        size_t j = i + 1;
        int n = 0;
        while (j < a.size() && std::isdigit(static_cast<unsigned char>(a[j]))) n = n * 10 + (a[j++] - '0');
        if (n < 1 || size_t(n) > rhsLength)
          fail("symbol $" + std::to_string(n) + " out of range in action at line " + std::to_string(line));
        out += c == '$' ? "rhs[" + std::to_string(n - 1) + "].value"
                        : position(n, "rhs[" + std::to_string(n - 1) + "].span");
        i = j - 1;
        continue;
      }
    }
    out += c;
  }
  return out;
}

// Rows of a sparse table packed into one array: the entry of (row, column) sits at
// base[row] + column and belongs to the row only when its owner is the row; every other entry
// reads as the rows' common value. Rows overlap wherever their entries do not collide, so the
// table stays small enough to live in the first-level cache.
struct PackedRows {
  std::vector<int> base;
  std::vector<int> owner; // -1: free
  std::vector<int> value;
};

PackedRows packRows(const std::vector<std::vector<int>>& rows, int common) {
  const int width = rows.empty() ? 0 : int(rows[0].size());
  std::vector<std::vector<int>> used(rows.size());
  for (size_t r = 0; r < rows.size(); ++r)
    for (int c = 0; c < width; ++c)
      if (rows[r][c] != common) used[r].push_back(c);
  // The fullest rows first: they are the hardest to fit.
  std::vector<size_t> order(rows.size());
  for (size_t r = 0; r < order.size(); ++r) order[r] = r;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return used[a].size() > used[b].size(); });
  PackedRows p;
  p.base.assign(rows.size(), 0);
  p.owner.assign(size_t(width), -1);
  p.value.assign(size_t(width), 0);
  for (size_t r : order) {
    if (used[r].empty()) continue;
    int b = 0;
    for (;; ++b) {
      bool fits = true;
      for (int c : used[r])
        if (size_t(b + c) < p.owner.size() && p.owner[size_t(b + c)] != -1) fits = false;
      if (fits) break;
    }
    p.owner.resize(std::max(p.owner.size(), size_t(b + width)), -1);
    p.value.resize(p.owner.size(), 0);
    for (int c : used[r]) {
      p.owner[size_t(b + c)] = int(r);
      p.value[size_t(b + c)] = rows[r][c];
    }
    p.base[r] = b;
  }
  if (p.owner.size() > 65535 || rows.size() > 32767) fail("packed table too large");
  // The packed form must read exactly as the rows.
  for (size_t r = 0; r < rows.size(); ++r)
    for (int c = 0; c < width; ++c) {
      size_t i = size_t(p.base[r] + c);
      int v = p.owner[i] == int(r) ? p.value[i] : common;
      if (v != rows[r][c]) fail("packed table differs from its rows");
    }
  return p;
}

void writePacked(std::ostream& o, const std::string& name, const PackedRows& p) {
  o << "constexpr PackedEntry " << name << "[" << p.owner.size() << "] = {";
  for (size_t i = 0; i < p.owner.size(); ++i)
    o << (i % 10 ? "" : "\n    ") << "{" << p.owner[i] << "," << p.value[i] << "},";
  o << "};\n";
}

// What splitRenameChains decided: per state (its copies included), the entries that replace
// those of the state's action row, and the renames it added to the rules (their left-hand sides,
// numbered after the grammar's rules in this order).
struct RenameChains {
  std::vector<std::map<size_t, int>> entries;
  std::vector<std::string> addedLhs;
};

// Lets a reduction by a rename (a one-symbol rule without an action) on a token take the whole
// chain of renames that follows it on that token in one step (see writeTables). Where the chain
// depends on the state below the renaming one, the renaming state is copied, one copy per group
// of states below that lead through the same chains, and those states' transitions go to their
// copy: the copies read as the state except for the chains' entries. `rows` are the action rows
// of `states` as the automaton has them; the copies are appended to `states`.
template <class AtOnce, class Goto>
RenameChains splitRenameChains(std::vector<State>& states, const std::vector<Rule>& rules,
                               const std::vector<std::vector<int>>& rows, AtOnce takesDefaultAtOnce,
                               Goto gotoTarget) {
  constexpr int errorEntry = -32768;
  const size_t original = states.size();
  RenameChains chains;
  chains.entries.resize(original);
  // The driver's action in a state on a column, in the rows' coding with the default resolved:
  // v > 0 shift, -1 accept, errorEntry, else reduce rule -v - 1.
  auto actionOf = [&](size_t state, size_t column) {
    const State& s = states[state];
    if (takesDefaultAtOnce(s)) return -(s.defaultRule + 1);
    const int v = rows[state][column];
    if (v != 0) return v;
    const int d = s.hasDefault ? s.defaultRule : 0;
    return d > 0 ? -(d + 1) : d == -1 ? -1 : errorEntry;
  };
  auto reducedRule = [&](int action) { return action < -1 && action != errorEntry ? -action - 1 : 0; };
  auto isRename = [&](int rule) {
    return rule > 0 && rules[size_t(rule - 1)].rhs.size() == 1 && rules[size_t(rule - 1)].action.empty();
  };
  auto renameRule = [&](const std::string& lhs) {
    auto it = std::find(chains.addedLhs.begin(), chains.addedLhs.end(), lhs);
    const size_t rule = rules.size() + 1 + size_t(it - chains.addedLhs.begin());
    if (it == chains.addedLhs.end()) chains.addedLhs.push_back(lhs);
    return int(rule);
  };
  // The entry that does the work of the chain starting with rule `first` on a column, with the
  // state `p` below: a reduction by the rule that ends it (of at least one symbol), or a rename
  // to its last symbol; `unchanged` where neither gains a step.
  auto chainEntry = [&](size_t p, int first, size_t column, int unchanged) {
    std::string symbol = rules[size_t(first - 1)].lhs;
    int next = 0;
    for (size_t steps = 0;; ++steps) {
      if (!states[p].gotos.count(symbol) || steps > original) return unchanged;
      next = actionOf(size_t(gotoTarget(p, symbol)), column);
      const int rule = reducedRule(next);
      if (!isRename(rule)) break;
      symbol = rules[size_t(rule - 1)].lhs;
    }
    const int rule = reducedRule(next);
    if (rule > 0 && !rules[size_t(rule - 1)].rhs.empty()) return -(rule + 1);
    if (symbol != rules[size_t(first - 1)].lhs) return -(renameRule(symbol) + 1);
    return unchanged;
  };
  // The states that can lie right below each state on the stack: those with a transition to it.
  std::vector<std::set<size_t>> below(original);
  for (size_t p = 0; p < original; ++p) {
    for (const auto& [symbol, target] : states[p].shifts) below[size_t(target)].insert(p);
    for (const auto& [nonterminal, target] : states[p].gotos)
      below[size_t(gotoTarget(p, nonterminal))].insert(p);
  }
  // A transition of the state `from` that is to lead to the copy `to` instead: shifts and gotos
  // are judged by their targets in the automaton, before any is changed.
  struct Redirect {
    size_t from;
    std::vector<std::string> shifts, gotos;
    int to;
  };
  std::vector<Redirect> redirects;
  std::vector<size_t> copyOf;
  const size_t errorColumn = 1; // the error token is never a lookahead
  for (size_t s = 0; s < original; ++s) {
    if (takesDefaultAtOnce(states[s]) || below[s].empty()) continue;
    std::vector<size_t> renameColumns;
    for (size_t column = 0; column < rows[s].size(); ++column)
      if (column != errorColumn && isRename(reducedRule(actionOf(s, column))))
        renameColumns.push_back(column);
    if (renameColumns.empty()) continue;
    // The states below, grouped by the entries their chains give (no entries sorts first: that
    // group, or else the first, keeps the state itself).
    std::map<std::map<size_t, int>, std::vector<size_t>> groups;
    for (size_t p : below[s]) {
      std::map<size_t, int> entries;
      for (size_t column : renameColumns) {
        const int entry = chainEntry(p, reducedRule(actionOf(s, column)), column, rows[s][column]);
        if (entry != rows[s][column]) entries[column] = entry;
      }
      groups[entries].push_back(p);
    }
    bool first = true;
    for (const auto& [entries, group] : groups) {
      if (first) {
        chains.entries[s] = entries;
        first = false;
        continue;
      }
      const int copy = int(original + copyOf.size());
      copyOf.push_back(s);
      chains.entries.push_back(entries);
      for (size_t p : group) {
        Redirect r{p, {}, {}, copy};
        for (const auto& [symbol, target] : states[p].shifts)
          if (size_t(target) == s) r.shifts.push_back(symbol);
        for (const auto& [nonterminal, target] : states[p].gotos)
          if (size_t(gotoTarget(p, nonterminal)) == s) r.gotos.push_back(nonterminal);
        redirects.push_back(std::move(r));
      }
    }
  }
  if (original + copyOf.size() > 32767) fail("too many states after splitting rename chains");
  // The copies start as the automaton's states; a state's copies then change as the state does.
  std::vector<std::vector<size_t>> copies(original);
  for (size_t k = 0; k < copyOf.size(); ++k) {
    states.push_back(states[copyOf[k]]);
    copies[copyOf[k]].push_back(original + k);
  }
  for (const Redirect& r : redirects) {
    std::vector<size_t> changed = copies[r.from];
    changed.push_back(r.from);
    for (size_t state : changed) {
      for (const std::string& symbol : r.shifts) states[state].shifts[symbol] = r.to;
      for (const std::string& nonterminal : r.gotos) states[state].gotos[nonterminal] = r.to;
    }
  }
  return chains;
}

void writeTables(const Grammar& g, const std::string& xmlPath, const std::string& outDir) {
  auto tags = readTags(xmlPath);
  // Rules of the report, checked against ours (bison's rule 0 is the start rule).
  std::vector<Rule> reported;
  std::vector<State> states;
  std::map<std::string, int> nonterminalIndex;
  std::vector<std::string> nonterminals;
  State* cur = nullptr;
  std::string section;
  for (size_t k = 0; k < tags.size(); ++k) {
    const Tag& t = tags[k];
    if (t.closing) continue;
    if (t.name == "rule") {
      reported.emplace_back();
    } else if (t.name == "lhs") {
      reported.back().lhs = unescape(t.textAfter);
    } else if (t.name == "symbol" && cur == nullptr && !reported.empty()) {
      reported.back().rhs.push_back(unescape(t.textAfter));
    } else if (t.name == "nonterminal") {
      std::string n = t.attrs.at("name");
      if (n != "$accept") {
        nonterminalIndex[n] = int(nonterminals.size());
        nonterminals.push_back(n);
      }
    } else if (t.name == "state") {
      int n = std::stoi(t.attrs.at("number"));
      if (n != int(states.size())) fail("states out of order");
      states.emplace_back();
      cur = &states.back();
    } else if (t.name == "transition" && cur) {
      std::string sym = t.attrs.at("symbol");
      int target = std::stoi(t.attrs.at("state"));
      if (t.attrs.at("type") == "shift")
        cur->shifts[sym] = target;
      else
        cur->gotos[sym] = target;
    } else if (t.name == "reduction" && cur) {
      if (t.attrs.at("enabled") != "true") continue;
      std::string sym = t.attrs.at("symbol");
      std::string rule = t.attrs.at("rule");
      int r = rule == "accept" ? -1 : std::stoi(rule);
      if (sym == "$default") {
        cur->defaultRule = r;
        cur->hasDefault = true;
      } else {
        cur->reduces[sym] = r;
      }
    } else if (t.name == "error" && cur) {
      cur->errors.insert(t.attrs.at("symbol"));
    }
  }
  // A state that shifts the error token keeps the error action as its default (bison gives it no
  // default reduction): a token that none of its explicit actions takes is a syntax error there,
  // detected before anything is reduced, so that the state's own error rule recovers from it.
  for (const State& s : states)
    if (!s.hasDefault && !s.reduces.empty() && !s.shifts.count("error"))
      fail("a state without a default reduction that does not shift the error token");
  if (reported.size() != g.rules.size() + 1) fail("rule count differs from the report");
  for (size_t r = 0; r < g.rules.size(); ++r) {
    const Rule& ours = g.rules[r];
    const Rule& theirs = reported[r + 1];
    if (ours.lhs != theirs.lhs || ours.rhs != theirs.rhs)
      fail("rule " + std::to_string(r + 1) + " differs from the report (" + ours.lhs + ")");
  }

  std::map<std::string, int> tokenCode;
  for (auto& [name, code] : g.tokens) tokenCode[name] = code;
  tokenCode["$end"] = 0;
  tokenCode["error"] = 256;
  // Terminal columns: end, error, then the declared tokens in code order.
  std::vector<int> columnCode = {0, 256};
  for (auto& [name, code] : g.tokens) columnCode.push_back(code);
  std::map<int, int> columnOf;
  for (size_t c = 0; c < columnCode.size(); ++c) columnOf[columnCode[c]] = int(c);
  auto column = [&](const std::string& sym) {
    auto it = tokenCode.find(sym);
    if (it == tokenCode.end()) fail("unknown terminal " + sym);
    return columnOf.at(it->second);
  };

  // Action rows: 0 default, v > 0 shift to v - 1, v < 0 reduce rule -v - 1, explicitError.
  auto actionRowOf = [&](const State& s) {
    std::vector<int> row(columnCode.size(), 0);
    for (auto& [sym, target] : s.shifts) {
      if (nonterminalIndex.count(sym)) continue;
      row[column(sym)] = target + 1;
    }
    for (auto& [sym, rule] : s.reduces) row[column(sym)] = rule < 0 ? -1 : -(rule + 1);
    for (auto& sym : s.errors) row[column(sym)] = -32768;
    return row;
  };
  std::vector<std::vector<int>> actionRows;
  for (auto& s : states) actionRows.push_back(actionRowOf(s));
  // Per state: where its action row starts, its default action (a rule to reduce, 0 error, -1
  // accept), whether it takes the default without reading a token, and whether its row is empty.
  auto takesDefaultAtOnce = [&](const State& s) {
    bool terminalShift = false;
    for (auto& [sym, target] : s.shifts)
      if (!nonterminalIndex.count(sym)) terminalShift = true;
    return s.hasDefault && s.defaultRule > 0 && !terminalShift && s.reduces.empty() && s.errors.empty();
  };
  // A goto leads past the states that only rename their symbol: those that reduce a one-symbol
  // rule without an action and without reading a token. The driver would reduce there at once,
  // keeping the value and position on the stack and changing only the state, with the same
  // state below; the tables do it ahead.
  auto renamedTo = [&](int target) -> const std::string* {
    const State& t = states[size_t(target)];
    if (!takesDefaultAtOnce(t)) return nullptr;
    const Rule& rule = g.rules[size_t(t.defaultRule - 1)];
    return rule.rhs.size() == 1 && rule.action.empty() ? &rule.lhs : nullptr;
  };
  auto gotoTarget = [&](size_t state, const std::string& nonterminal) {
    int target = states[state].gotos.at(nonterminal);
    for (size_t steps = 0; const std::string* renamed = renamedTo(target); ++steps) {
      auto it = states[state].gotos.find(*renamed);
      if (it == states[state].gotos.end() || steps > states.size())
        fail("state " + std::to_string(state) + " cannot pass through state " + std::to_string(target));
      target = it->second;
    }
    return target;
  };
  // A reduction by a rename on a token is often followed, on the same token, by more renames and
  // then a reduction that takes the renamed symbol off the stack again: each costs the driver a
  // step that changes only the top state. The renaming state's entry does the chain's work in one
  // step instead: it reduces at once by the rule that ends the chain (its values and positions
  // are those the renames left, and it pops the renamed entry with the others), or, where the
  // chain ends in a shift or an error, renames to the chain's last symbol (a rule the tables
  // add). Which chain follows depends on the state below, so the renaming state is copied per
  // group of states below that share their chains. The states passed over are never on the stack
  // when the driver reads a token or reports an error, so nothing else can tell the difference.
  const RenameChains chains = splitRenameChains(states, g.rules, actionRows, takesDefaultAtOnce, gotoTarget);
  const std::vector<std::string>& addedRenameLhs = chains.addedLhs;
  actionRows.clear();
  for (size_t k = 0; k < states.size(); ++k) {
    actionRows.push_back(actionRowOf(states[k]));
    for (const auto& [column, entry] : chains.entries[k]) actionRows.back()[column] = entry;
  }
  const PackedRows actions = packRows(actionRows, 0);

  std::ofstream o(outDir + "/grammarTables.inc");
  o << "// Generated by grammarTool from the grammar file; do not edit.\n";
  o << "constexpr int stateCount = " << states.size() << ";\n";
  o << "constexpr int ruleCount = " << g.rules.size() + 1 + addedRenameLhs.size() << ";\n";
  o << "constexpr int terminalCount = " << columnCode.size() << ";\n";
  o << "constexpr int nonterminalCount = " << nonterminals.size() << ";\n";
  o << "constexpr int maxTokenCode = " << *std::max_element(columnCode.begin(), columnCode.end()) << ";\n";
  // Column of each token code, -1 for codes that are no token.
  std::vector<int> colOfCode(*std::max_element(columnCode.begin(), columnCode.end()) + 1, -1);
  for (auto& [code, col] : columnOf) colOfCode[code] = col;
  o << "constexpr std::int16_t terminalColumn[maxTokenCode + 1] = {";
  for (size_t c = 0; c < colOfCode.size(); ++c) o << (c % 20 ? "" : "\n    ") << colOfCode[c] << ",";
  o << "};\n";
  // Recovery relies on this: a state entered by the error token reduces its error rule at once.
  for (const State& s : states) {
    auto it = s.shifts.find("error");
    if (it == s.shifts.end()) continue;
    const State& t = states[it->second];
    if (!t.hasDefault || t.defaultRule <= 0 || !t.reduces.empty() || !t.shifts.empty())
      fail("state " + std::to_string(it->second) + " entered by the error token does not reduce at once");
  }
  o << "constexpr StateRow stateRows[stateCount] = {";
  for (size_t k = 0; k < states.size(); ++k) {
    const State& s = states[k];
    bool atOnce = takesDefaultAtOnce(s);
    bool noActions = std::all_of(actionRows[k].begin(), actionRows[k].end(), [](int v) { return v == 0; });
    o << (k % 5 ? "" : "\n    ") << "{" << actions.base[k] << "," << (s.hasDefault ? s.defaultRule : 0) << ","
      << (atOnce ? "true" : "false") << "," << (noActions ? "true" : "false") << "},";
  }
  o << "};\n";
  writePacked(o, "actionEntries", actions);
  // Per rule: its left-hand nonterminal, the length of its right-hand side and whether it has an
  // action (rule 0 is the start rule, reduced only by accepting).
  for (const Rule& rule : g.rules)
    if (rule.rhs.size() > 255) fail("a rule of " + rule.lhs + " is longer than 255 symbols");
  o << "constexpr RuleRow ruleRows[ruleCount] = {{-1,1,false},";
  for (size_t r = 0; r < g.rules.size(); ++r)
    o << ((r + 1) % 8 ? "" : "\n    ") << "{" << nonterminalIndex.at(g.rules[r].lhs) << ","
      << g.rules[r].rhs.size() << "," << (g.rules[r].action.empty() ? "false" : "true") << "},";
  for (const std::string& lhs : addedRenameLhs) o << "\n    {" << nonterminalIndex.at(lhs) << ",1,false},";
  o << "};\n";
  // The right-hand symbols of the grammar's rules (for the writer of the automaton's code): those
  // of rule r from ruleSymbolStart[r] to ruleSymbolStart[r + 1], a terminal as its column, a
  // nonterminal as terminalCount + its index. The start rule and the added renames list none.
  std::vector<int> symbolStart = {0, 0};
  std::vector<int> symbols;
  for (const Rule& rule : g.rules) {
    for (const std::string& s : rule.rhs) {
      auto it = nonterminalIndex.find(s);
      symbols.push_back(it != nonterminalIndex.end() ? int(columnCode.size()) + it->second : column(s));
    }
    symbolStart.push_back(int(symbols.size()));
  }
  for (size_t k = 0; k < addedRenameLhs.size(); ++k) symbolStart.push_back(int(symbols.size()));
  o << "constexpr std::uint16_t ruleSymbolStart[ruleCount + 1] = {";
  for (size_t r = 0; r < symbolStart.size(); ++r) o << (r % 20 ? "" : "\n    ") << symbolStart[r] << ",";
  o << "};\n";
  o << "constexpr std::int16_t ruleSymbols[" << std::max<size_t>(symbols.size(), 1) << "] = {";
  for (size_t k = 0; k < symbols.size(); ++k) o << (k % 20 ? "" : "\n    ") << symbols[k] << ",";
  o << "};\n";
  // Gotos: per nonterminal the most common target, plus packed rows of the other (state, target)
  // pairs, indexed by state.
  std::vector<int> gotoDefault(nonterminals.size(), -1);
  std::vector<std::vector<int>> gotoRows;
  for (size_t n = 0; n < nonterminals.size(); ++n) {
    std::map<int, int> count;
    std::vector<int> row(states.size(), -1);
    for (size_t k = 0; k < states.size(); ++k) {
      if (!states[k].gotos.count(nonterminals[n])) continue;
      row[k] = gotoTarget(k, nonterminals[n]);
      ++count[row[k]];
    }
    int best = -1, bestCount = 0;
    for (auto& [target, c] : count)
      if (c > bestCount) best = target, bestCount = c;
    gotoDefault[n] = best;
    for (int& target : row)
      if (target == best) target = -1;
    gotoRows.push_back(std::move(row));
  }
  const PackedRows gotos = packRows(gotoRows, -1);
  o << "constexpr std::int16_t gotoDefault[nonterminalCount] = {";
  for (size_t n = 0; n < gotoDefault.size(); ++n) o << (n % 20 ? "" : "\n    ") << gotoDefault[n] << ",";
  o << "};\n";
  o << "constexpr std::uint16_t gotoBase[nonterminalCount] = {";
  for (size_t n = 0; n < gotos.base.size(); ++n) o << (n % 20 ? "" : "\n    ") << gotos.base[n] << ",";
  o << "};\n";
  writePacked(o, "gotoEntries", gotos);
  o << "constexpr const char* nonterminalNames[nonterminalCount] = {";
  for (auto& n : nonterminals) o << "\n    \"" << n << "\",";
  o << "};\n";
  if (!o) fail("cannot write tables");

  std::ofstream a(outDir + "/grammarActions.inc");
  a << "// Generated by grammarTool from the grammar file; do not edit.\n";
  for (size_t r = 0; r < g.rules.size(); ++r) {
    const Rule& rule = g.rules[r];
    if (rule.action.empty()) continue;
    a << "case " << r + 1 << ": { // " << rule.lhs << "\n"
      << translateAction(rule.action, rule.rhs.size(), rule.line) << "\n} break;\n";
  }
  if (!a) fail("cannot write actions");

  std::ofstream h(outDir + "/grammarTokens.h");
  h << "// Generated by grammarTool from the grammar file; do not edit.\n#pragma once\n\n"
    << "namespace cvx::cgen::parser::token {\n"
    << "constexpr int END_OF_TEXT = 0;\nconstexpr int ERROR = 256;\n";
  for (auto& [name, code] : g.tokens) h << "constexpr int " << name << " = " << code << ";\n";
  h << "} // namespace cvx::cgen::parser::token\n";
  if (!h) fail("cannot write tokens");
}

} // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "bison") {
    writeBison(readGrammar(args[1]), args[2]);
    return 0;
  }
  if (args.size() == 4 && args[0] == "tables") {
    writeTables(readGrammar(args[1]), args[2], args[3]);
    return 0;
  }
  std::cerr << "usage: grammarTool bison <grammar> <out.y> | tables <grammar> <report.xml> <outDir>\n";
  return 2;
}
