// The filter of candidates by instance type (removeImpossibleInstances_keepOne) read from tables
// of operand kinds instead of unifying every candidate's type with the expected one. An
// operator's candidates differ only in the domains at their places, and the expected type's
// places are of a few kinds: an open meta-variable, one bounded by domains, a fixed domain, no
// type. The test of such a place reads a candidate only through the domain at its place, so its
// answer is kept per kind of place and candidate domain while the declarations stay: after
// the first uses, a use of `+` reads its twenty candidates' answers from the tables.
#include "cvxc/TypeAnalysis/typeConstraint.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eMemberInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeConstructors.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace cvx::compiler::typeConstraint {
namespace {

using eTree::as;
using eTree::is;
using TE = eTypeExpression;

// The expected types that take this path have at most this many argument places, the candidates
// of one filter at most 64, and the domains met at candidates' places in one run at most 64
// (answers are kept as masks); a bounded place has at most this many bounds.
constexpr std::uint32_t largestArity = 8;
constexpr std::size_t mostCandidates = 64;
constexpr std::size_t mostKinds = 64;
constexpr std::size_t mostBounds = 3;

// The type as the place test reads it: bound meta-variables followed, synonyms unfolded, one box
// removed.
const eTypeExpression* asTested(const eTypeExpression* type) {
  return eTree::eTools::_removeBoxType(eTree::eTools::_unfoldSynonymType(type));
}

// Whether the object lies in the file region or the run region, whose releases empty the tables
// (a clauses region goes sooner, and its addresses come back).
bool staysWithTheTables(const eTree::eInfoObject& object) {
  return object.region() != eTree::regionKind::clauses;
}

// The domain a type name denotes when it is declared and no synonym (and stays with the tables):
// the tests of a place read such a name only through this domain.
const eTree::eDomainInfo* plainDomainOf(const eTypeExpression* type) {
  if (!is<TE::typename_>(type)) return nullptr;
  const eTree::eTypeName* name = as<TE::typename_>(type).name;
  if (!name || !name->info || !name->info->isDeclared()) return nullptr;
  const eTree::eDomainInfo* domain = name->info->domainInfo();
  if (!staysWithTheTables(*domain)) return nullptr;
  return domain->errorFlag() || !domain->_tryGetSynonymType() ? domain : nullptr;
}

const char noTypeKey = 0; // "no type" among the domains: no domain has its address

// A candidate's place as the test of a place sees it: a kind number for a declared domain or no
// type; fitsAll for an unbound meta-variable, which every place takes; unknown for anything else.
constexpr std::int8_t fitsAll = -1;
constexpr std::int8_t unknown = -2;

// A candidate's type as kinds: the arguments' (when its list is fixed) and the result's.
struct candidateRow {
  bool argumentsFixed = false;
  bool settled = true; // no place is a meta-variable: the row holds while the type lives
  std::uint32_t arity = 0;
  std::array<std::int8_t, largestArity> arguments{};
  std::int8_t result = unknown;
};

// The answers of one place's test by candidate kind number.
struct answers {
  std::uint64_t known = 0;
  std::uint64_t fits = 0;
};

// A place of the expected type as a key of the kept answers: no type, a fixed domain, or a
// meta-variable without tests and with its bounds (each a declared domain).
struct placeKey {
  enum class form : std::uint8_t { noType, domain, bounded };
  struct boundKey {
    const eTree::eDomainInfo* domain = nullptr;
    eTypeMetaVariableInfo::boundKind kind{};
    literalSubtype mark{};
    friend bool operator==(const boundKey&, const boundKey&) = default;
  };
  form of = form::noType;
  const eTree::eDomainInfo* domain = nullptr;
  std::uint32_t boundCount = 0;
  std::array<boundKey, mostBounds> bounds{};
  friend bool operator==(const placeKey&, const placeKey&) = default;
};

struct placeKeyHash {
  std::size_t operator()(const placeKey& key) const {
    std::size_t h = static_cast<std::size_t>(key.of) * 31 + key.boundCount;
    const auto mix = [&](std::size_t value) { h = (h ^ value) * 0x9E3779B97F4A7C15ull; };
    mix(std::hash<const void*>()(key.domain));
    for (std::uint32_t k = 0; k < key.boundCount; ++k) {
      const placeKey::boundKey& b = key.bounds[k];
      mix(std::hash<const void*>()(b.domain) ^ static_cast<std::size_t>(b.kind) << 1 ^
          static_cast<std::size_t>(b.mark) << 3);
    }
    return h;
  }
};

// The filter of a whole candidate list as a key of its answer: the expected places (the answers
// kept for each, none for an open one), and per candidate its declared type, or the kinds of an
// instance made for one use (its row packed).
struct oneofKey {
  struct candidate {
    const eTypeExpression* declaredType;
    std::uint64_t packedRow;
    friend bool operator==(const candidate&, const candidate&) = default;
  };
  std::uint32_t placeCount = 0;
  std::array<const answers*, largestArity + 1> places{};
  std::vector<candidate> candidates;
  friend bool operator==(const oneofKey&, const oneofKey&) = default;
};

struct oneofKeyHash {
  std::size_t operator()(const oneofKey& key) const {
    std::size_t h = key.placeCount;
    const auto mix = [&](std::size_t value) { h = (h ^ value) * 0x9E3779B97F4A7C15ull; };
    for (std::uint32_t k = 0; k < key.placeCount; ++k) mix(std::hash<const void*>()(key.places[k]));
    for (const oneofKey::candidate& c : key.candidates)
      mix(std::hash<const void*>()(c.declaredType) ^ c.packedRow);
    return h;
  }
};

// The filter of a list known by its origin as a key of its answer: the expected places and the
// origin, which stands for the candidates' declared types.
struct originKey {
  std::uint32_t placeCount = 0;
  std::array<const answers*, largestArity + 1> places{};
  candidateListOrigin origin;
  friend bool operator==(const originKey& a, const originKey& b) {
    return a.placeCount == b.placeCount && a.places == b.places &&
           a.origin.sharedList == b.origin.sharedList && a.origin.kept == b.origin.kept;
  }
};

struct originKeyHash {
  std::size_t operator()(const originKey& key) const {
    std::size_t h = std::size_t(key.origin.sharedList) * 31 + key.placeCount;
    const auto mix = [&](std::size_t value) { h = (h ^ value) * 0x9E3779B97F4A7C15ull; };
    mix(key.origin.kept);
    for (std::uint32_t k = 0; k < key.placeCount; ++k) mix(std::hash<const void*>()(key.places[k]));
    return h;
  }
};

// What the filters keep while the file region and the run region stay (the declarations, their
// types and the domains lie there and do not change): the kind numbers of domains, the rows of
// declared candidate types and the answers of places. Outside a scope, each filter keeps its own
// for its one call.
struct tables {
  std::unordered_map<const void*, std::int8_t> kindNumbers;
  std::unordered_map<const eTypeExpression*, candidateRow> rows;
  std::unordered_map<placeKey, answers, placeKeyHash> places;
  std::unordered_map<oneofKey, std::uint64_t, oneofKeyHash> oneofs;
  // The same answers found by the list's origin, for lists of declared types only.
  std::unordered_map<originKey, std::uint64_t, originKeyHash> byOrigin;
  oneofKey asked; // the key of the filter running now, kept for its room
};

struct runTables {
  tables kept;
  bool live = false;
  eTree::fileAndRunReleases releases;
};

runTables& run() {
  static runTables r;
  return r;
}

std::int8_t kindOf(tables& t, const eTypeExpression* place) {
  const eTypeExpression* type = asTested(place);
  if (is<TE::typemetavariable>(type)) return fitsAll;
  const void* key = nullptr;
  if (is<TE::notypeexpression>(type))
    key = &noTypeKey;
  else if (const eTree::eDomainInfo* domain = plainDomainOf(type))
    key = domain;
  else
    return unknown;
  if (auto found = t.kindNumbers.find(key); found != t.kindNumbers.end()) return found->second;
  if (t.kindNumbers.size() == mostKinds) return unknown;
  const auto number = static_cast<std::int8_t>(t.kindNumbers.size());
  t.kindNumbers.emplace(key, number);
  return number;
}

candidateRow rowOf(tables& t, const TE::arrowtype& type) {
  candidateRow row;
  eTree::eList<eTypeExpression> xs;
  row.argumentsFixed = type.arguments->_tryGetList(xs);
  row.arity = xs.size();
  if (row.arity > largestArity) return row; // no expected type of this path has as many arguments
  for (std::uint32_t k = 0; k < row.arity; ++k) row.arguments[k] = kindOf(t, xs[k]);
  row.result = kindOf(t, type.returnType);
  for (std::uint32_t k = 0; k < row.arity; ++k) row.settled = row.settled && row.arguments[k] != fitsAll;
  row.settled = row.settled && row.result != fitsAll;
  return row;
}

// Whether the candidate's type is its declaration's own type, which stays while the declaration
// does (an instance made for one use is not).
bool hasDeclaredType(const eTree::memberAndTypeInstance& candidate) {
  return candidate.declaration && !is<eTree::eMemberDeclaration::property>(candidate.declaration) &&
         staysWithTheTables(*candidate.declaration->info) &&
         candidate.type == candidate.declaration->info->_getType();
}

// The row of a candidate. A declaration's own type is read once; an instance made for one use
// (with meta-variables of its own) each time.
candidateRow candidateRowOf(tables& t, const eTree::memberAndTypeInstance& candidate, bool declared) {
  const auto& type = as<TE::arrowtype>(candidate.type);
  if (!declared) return rowOf(t, type);
  if (auto found = t.rows.find(candidate.type); found != t.rows.end()) return found->second;
  const candidateRow row = rowOf(t, type);
  if (row.settled) t.rows.emplace(candidate.type, row);
  return row;
}

// A row of at most six arguments in one word; none for a longer one.
constexpr std::uint32_t packedArity = 6;
std::optional<std::uint64_t> packed(const candidateRow& row) {
  if (row.arity > packedArity) return std::nullopt;
  std::uint64_t word = std::uint64_t{row.argumentsFixed} | std::uint64_t{row.arity} << 1;
  for (std::uint32_t k = 0; k < row.arity; ++k)
    word |= std::uint64_t{static_cast<std::uint8_t>(row.arguments[k])} << (8 * (k + 1));
  return word | std::uint64_t{static_cast<std::uint8_t>(row.result)} << (8 * (packedArity + 1));
}

// One place of the expected type: an unbound meta-variable without tests, a declared domain or
// no type. Against such a place, the test of a candidate of a known kind binds nothing and reads
// the candidate only through its kind, so one answer serves every candidate of that kind, kept
// for the run when the place has a key.
class expectedPlace {
public:
  // None when the place is of another form.
  static std::optional<expectedPlace> of(tables& t, const eTypeExpression* place) {
    const eTypeExpression* type = asTested(place);
    placeKey key;
    if (is<TE::typemetavariable>(type)) {
      eTypeMetaVariableInfo* variable = as<TE::typemetavariable>(type).info;
      if (variable->hasTests()) return std::nullopt;
      eTypeMetaVariableInfo::boundList lower, upper;
      variable->getBounds(lower, upper);
      if (lower.empty() && upper.empty()) return expectedPlace(place, nullptr, true);
      key.of = placeKey::form::bounded;
      const auto addKeys = [&](eTypeMetaVariableInfo::boundList bounds) {
        for (const eTypeMetaVariableInfo::bound* b : bounds) {
          const eTree::eDomainInfo* domain = plainDomainOf(b->type);
          if (!domain || key.boundCount == mostBounds) return false;
          key.bounds[key.boundCount++] = {domain, b->kind, b->literal};
        }
        return true;
      };
      if (!addKeys(lower) || !addKeys(upper)) return expectedPlace(place, nullptr, false);
    } else if (is<TE::notypeexpression>(type)) {
      key.of = placeKey::form::noType;
    } else if (const eTree::eDomainInfo* domain = plainDomainOf(type)) {
      key.of = placeKey::form::domain;
      key.domain = domain;
    } else {
      return std::nullopt;
    }
    return expectedPlace(place, &t.places[key], false);
  }

  // As canUnify(candidate's place, this place), the candidate's place being of the given kind
  // (the place's type is asked for only when the answer is not known yet); none when that kind
  // is unknown.
  template <class PlaceType> std::optional<bool> fits(std::int8_t kind, PlaceType candidatePlace) {
    // Accelerate the open place: a meta-variable without bounds or tests takes any type.
    if (open_ || kind == fitsAll) return true;
    if (kind == unknown) return std::nullopt;
    answers& a = kept_ ? *kept_ : own_;
    const std::uint64_t bit = std::uint64_t{1} << kind;
    if (a.known & bit) return (a.fits & bit) != 0;
    eUndoSource trial;
    const bool fits = canUnify(trial, candidatePlace(), place_);
    trial.sendAction();
    a.known |= bit;
    if (fits) a.fits |= bit;
    return fits;
  }

  // The place in a key of a whole filter: the answers kept for it (null for an open place); none
  // when its answers are not kept.
  std::optional<const answers*> keyed() const {
    if (open_) return nullptr;
    if (!kept_) return std::nullopt;
    return kept_;
  }

private:
  expectedPlace(const eTypeExpression* place, answers* kept, bool open)
      : place_(place), kept_(kept), open_(open) {}

  const eTypeExpression* place_;
  answers* kept_; // the answers kept for the run, or null
  answers own_;   // the answers of this call, for a place without a key
  bool open_;
};

// Every declared type among the candidates has its row kept (its places are no meta-variables):
// an answer for them holds as long as they do.
bool settledDeclaredRows(const tables& t, const candidateList& candidates) {
  for (const eTree::memberAndTypeInstance* candidate : candidates)
    if (hasDeclaredType(*candidate) && !t.rows.contains(candidate->type)) return false;
  return true;
}

// The candidates that fit, as a mask; none when one of them is of unknown kind.
std::optional<std::uint64_t> decide(tables& t, std::span<std::optional<expectedPlace>> arguments,
                                    expectedPlace& result, const candidateList& candidates) {
  std::uint64_t possible = 0;
  for (std::size_t c = 0; c < candidates.size(); ++c) {
    const eTree::memberAndTypeInstance* candidate = candidates[c];
    if (!is<TE::arrowtype>(candidate->type)) continue; // an expected arrow takes only arrows
    const auto& x = as<TE::arrowtype>(candidate->type);
    const candidateRow row = candidateRowOf(t, *candidate, hasDeclaredType(*candidate));
    bool fits = !row.argumentsFixed || row.arity <= arguments.size();
    for (std::uint32_t k = 0; fits && row.argumentsFixed && k < row.arity; ++k) {
      const std::optional<bool> place = arguments[k]->fits(row.arguments[k], [&] {
        eTree::eList<eTypeExpression> xs;
        x.arguments->_tryGetList(xs);
        return xs[k];
      });
      if (!place) return std::nullopt;
      fits = *place;
    }
    if (fits) {
      const std::optional<bool> place = result.fits(row.result, [&] { return x.returnType; });
      if (!place) return std::nullopt;
      fits = *place;
    }
    if (fits) possible |= std::uint64_t{1} << c;
  }
  return possible;
}

// The key of the whole filter into t.asked; false when it has none (a place whose answers are not
// kept, an instance too long to pack, a declared type that is not settled).
bool askedKey(tables& t, std::span<std::optional<expectedPlace>> arguments, const expectedPlace& result,
              const candidateList& candidates) {
  oneofKey& key = t.asked;
  key.placeCount = static_cast<std::uint32_t>(arguments.size() + 1);
  for (std::size_t k = 0; k <= arguments.size(); ++k) {
    const std::optional<const answers*> place = k < arguments.size() ? arguments[k]->keyed() : result.keyed();
    if (!place) return false;
    key.places[k] = *place;
  }
  key.candidates.clear();
  for (const eTree::memberAndTypeInstance* candidate : candidates) {
    if (!is<TE::arrowtype>(candidate->type)) return false;
    if (hasDeclaredType(*candidate)) {
      key.candidates.push_back({candidate->type, 0});
      continue;
    }
    const std::optional<std::uint64_t> row = packed(rowOf(t, as<TE::arrowtype>(candidate->type)));
    if (!row) return false;
    key.candidates.push_back({nullptr, *row});
  }
  return true;
}

// The key of the filter by the list's origin; none when the list's origin is not known or a place's
// answers are not kept.
std::optional<originKey> keyByOrigin(std::span<std::optional<expectedPlace>> arguments,
                                     const expectedPlace& result, candidateListOrigin origin) {
  if (origin.sharedList == 0) return std::nullopt;
  originKey key;
  key.origin = origin;
  key.placeCount = static_cast<std::uint32_t>(arguments.size() + 1);
  for (std::size_t k = 0; k <= arguments.size(); ++k) {
    const std::optional<const answers*> place = k < arguments.size() ? arguments[k]->keyed() : result.keyed();
    if (!place) return std::nullopt;
    key.places[k] = *place;
  }
  return key;
}

// Whether the key just asked names every candidate by its declared type.
bool allDeclared(const oneofKey& key) {
  return std::all_of(key.candidates.begin(), key.candidates.end(),
                     [](const oneofKey::candidate& c) { return c.declaredType != nullptr; });
}

bool keepPossible(tables& t, const eTypeExpression* expected, candidateList& candidates,
                  candidateListOrigin origin) {
  const auto& y = as<TE::arrowtype>(expected);
  eTree::eList<eTypeExpression> ys;
  if (!y.arguments->_tryGetList(ys) || ys.size() > largestArity) return false;
  std::array<std::optional<expectedPlace>, largestArity> places;
  for (std::uint32_t k = 0; k < ys.size(); ++k)
    if (!(places[k] = expectedPlace::of(t, ys[k]))) return false;
  std::optional<expectedPlace> result = expectedPlace::of(t, y.returnType);
  if (!result) return false;
  const std::span<std::optional<expectedPlace>> arguments(places.data(), ys.size());

  // Accelerate a list met before with places of the same kinds: its answer is kept whole, found
  // by the list's origin without reading its candidates when that is known.
  std::optional<std::uint64_t> possible;
  const std::optional<originKey> byOrigin = keyByOrigin(arguments, *result, origin);
  if (byOrigin)
    if (auto found = t.byOrigin.find(*byOrigin); found != t.byOrigin.end()) possible = found->second;
  const bool keyed = !possible && askedKey(t, arguments, *result, candidates);
  if (keyed)
    if (auto found = t.oneofs.find(t.asked); found != t.oneofs.end()) possible = found->second;
  if (!possible) {
    // Every candidate is decided before the list changes: one of unknown kind sends the whole
    // list to the unification.
    possible = decide(t, arguments, *result, candidates);
    if (!possible) return false;
    if (keyed && settledDeclaredRows(t, candidates)) t.oneofs.emplace(t.asked, *possible);
  }
  if (keyed && byOrigin && allDeclared(t.asked) && settledDeclaredRows(t, candidates))
    t.byOrigin.emplace(*byOrigin, *possible);
  std::size_t kept = 0;
  for (std::size_t c = 0; c < candidates.size(); ++c)
    if (*possible >> c & 1) candidates[kept++] = candidates[c];
  candidates.resize(kept);
  return true;
}

} // namespace

operandKindScope::operandKindScope() : owns_(!run().live) {
  if (!owns_) return;
  runTables& r = run();
  r.live = true;
  if (r.releases.renew()) r.kept = tables{};
}

operandKindScope::~operandKindScope() {
  if (owns_) run().live = false;
}

bool keepPossibleInstances_byOperandKinds(const eTypeExpression* expected, candidateList& candidates,
                                          candidateListOrigin origin) {
  if (!is<TE::arrowtype>(expected) || candidates.size() > mostCandidates) return false;
  if (run().live) return keepPossible(run().kept, expected, candidates, origin);
  tables own;
  return keepPossible(own, expected, candidates, origin);
}

} // namespace cvx::compiler::typeConstraint
