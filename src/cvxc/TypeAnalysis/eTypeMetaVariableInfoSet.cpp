// Sets of type meta-variables compared through their effective variables. Types are walked with
// an explicit stack, so the deepest type is handled without machine recursion.
#include "cvxc/TypeAnalysis/eTypeMetaVariableInfoSet.h"

#include "cvxc/eTree/Scope/smallVector.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"

#include <algorithm>
#include <cstdint>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace cvx::compiler::eTypeMetaVariableInfoSet {

using eTree::as;
using eTree::is;
using TE = eTypeExpression;

eTypeMetaVariableInfo* _effective_var_ofBound(eTypeMetaVariableInfo* variable) {
  // The occurs check keeps chains acyclic; the bound only guards against a corrupted one.
  for (std::uint32_t step = 0; step < 100000000; ++step) {
    const eTypeExpression* bound = variable->_tryGetType();
    if (!bound || !is<TE::typemetavariable>(bound)) return variable;
    variable = as<TE::typemetavariable>(bound).info;
  }
  return variable;
}

eTypeMetaVariableInfo* _effective_var_step(eTypeMetaVariableInfo* variable) {
  const eTypeExpression* bound = variable->_tryGetType();
  if (!bound || !is<TE::typemetavariable>(bound)) return variable;
  return as<TE::typemetavariable>(bound).info;
}

namespace {

// Whether one of the pointers is the one sought. The sets of long chains of conjuncts hold
// thousands of variables: where the processor has wide registers, they are compared sixteen at a
// time.
inline bool holdsPointerOneByOne(eTypeMetaVariableInfo* const* pieces, std::size_t count,
                                 const eTypeMetaVariableInfo* sought) {
  return std::find(pieces, pieces + count, sought) != pieces + count;
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) bool holdsPointerWide(eTypeMetaVariableInfo* const* pieces, std::size_t count,
                                                      const eTypeMetaVariableInfo* sought) {
  const __m256i s = _mm256_set1_epi64x(static_cast<long long>(reinterpret_cast<std::uintptr_t>(sought)));
  const auto* blocks = reinterpret_cast<const __m256i*>(pieces);
  std::size_t k = 0;
  for (; k + 16 <= count; k += 16, blocks += 4) {
    const __m256i first = _mm256_or_si256(_mm256_cmpeq_epi64(_mm256_loadu_si256(blocks), s),
                                          _mm256_cmpeq_epi64(_mm256_loadu_si256(blocks + 1), s));
    const __m256i second = _mm256_or_si256(_mm256_cmpeq_epi64(_mm256_loadu_si256(blocks + 2), s),
                                           _mm256_cmpeq_epi64(_mm256_loadu_si256(blocks + 3), s));
    const __m256i hit = _mm256_or_si256(first, second);
    if (!_mm256_testz_si256(hit, hit)) return true;
  }
  return holdsPointerOneByOne(pieces + k, count - k, sought);
}

// Asked once, at start-up (before any constructor has asked, the processor is looked at first).
const bool wideRegisters = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();

inline bool holdsPointer(eTypeMetaVariableInfo* const* pieces, std::size_t count,
                         const eTypeMetaVariableInfo* sought) {
  // Most sets are short: they are read one by one without a call.
  if (count < 16 || !wideRegisters) return holdsPointerOneByOne(pieces, count, sought);
  return holdsPointerWide(pieces, count, sought);
}
#else
bool holdsPointer(eTypeMetaVariableInfo* const* pieces, std::size_t count,
                  const eTypeMetaVariableInfo* sought) {
  return holdsPointerOneByOne(pieces, count, sought);
}
#endif

} // namespace

bool holdsPointer(std::span<eTypeMetaVariableInfo* const> pieces, const eTypeMetaVariableInfo* variable) {
  return holdsPointer(pieces.data(), pieces.size(), variable);
}

bool isMember(eTypeMetaVariableInfo* variable, const set& s) {
  // A variable bound to another meta-variable ends no chain. One that no variable is bound to
  // ends only its own: then the set holds it itself, or nothing that ends there.
  if (_effective_var(variable) != variable) return false;
  if (!variable->isLinkTarget()) return holdsPointer(s.begin(), s.size(), variable);
  return std::any_of(s.begin(), s.end(),
                     [&](eTypeMetaVariableInfo* m) { return _effective_var(m) == variable; });
}

set _insert(eTypeMetaVariableInfo* variable, set s) {
  insertInPlace(variable, s);
  return s;
}

void insertInPlace(eTypeMetaVariableInfo* variable, set& s) {
  if (!isMember(variable, s)) s.push_front(variable);
}

set _remove(set s, eTypeMetaVariableInfo* variable) {
  if (auto it = std::find(s.begin(), s.end(), variable); it != s.end()) s.erase(it);
  return s;
}

std::optional<std::pair<eTypeMetaVariableInfo*, set>> tryTakeFirst(const set& s) {
  if (s.empty()) return std::nullopt;
  return std::pair{s.front(), set(s.begin() + 1, s.end())};
}

set _addVariables(const eTypeExpression* type, set s) {
  addVariablesInPlace(type, s);
  return s;
}

void addVariablesInPlace(const eTypeExpression* type, set& s) {
  // Most types are a few nodes deep: their walk stays in place, without the heap.
  eTree::smallVector<const eTypeExpression*, 16> pending{type};
  while (!pending.empty()) {
    const eTypeExpression* t = pending.back();
    pending.pop_back();
    // Children are pushed last first, so that they are met in their order.
    const auto pushAll = [&](eTree::eList<eTypeExpression> list) {
      for (std::uint32_t i = list.size(); i-- > 0;) pending.push_back(list[i]);
    };
    switch (static_cast<TE::Kind>(t->kind)) {
    case TE::Kind::typemetavariable: {
      eTypeMetaVariableInfo* v = as<TE::typemetavariable>(t).info;
      if (const eTypeExpression* bound = v->_tryGetType())
        pending.push_back(bound);
      else
        insertInPlace(v, s);
      break;
    }
    case TE::Kind::typeapplication:
      pushAll(as<TE::typeapplication>(t).parameters);
      break;
    case TE::Kind::objecttype:
      pushAll(as<TE::objecttype>(t).parameters);
      break;
    case TE::Kind::arrowtype: {
      const auto& arrow = as<TE::arrowtype>(t);
      pending.push_back(arrow.returnType);
      pushAll(arrow.arguments->_getListOrEmpty());
      break;
    }
    case TE::Kind::boxtype:
      pending.push_back(as<TE::boxtype>(t).type);
      break;
    default:
      break;
    }
  }
}

set _addVariables_list(eTree::eList<eTypeExpression> types, set s) {
  for (const eTypeExpression* t : types) addVariablesInPlace(t, s);
  return s;
}

std::vector<eTypeMetaVariableInfo*> _effectiveVars(const std::vector<eTypeMetaVariableInfo*>& variables) {
  std::vector<eTypeMetaVariableInfo*> result;
  result.reserve(variables.size());
  for (eTypeMetaVariableInfo* v : variables) result.push_back(_effective_var(v));
  return result;
}

set _union(const set& first, const set& second) {
  set result;
  result.reserve(second.size());
  for (eTypeMetaVariableInfo* v : second) result.push_back(_effective_var(v));
  // Inserted in front in the first set's order: built back to front.
  set front;
  for (eTypeMetaVariableInfo* v : first) {
    eTypeMetaVariableInfo* e = _effective_var(v);
    if (!isMember(e, result) && !isMember(e, front)) front.push_back(e);
  }
  front.insert(front.end(), result.begin(), result.end());
  return front;
}

bool isIntersecting(const set& a, const set& b) {
  for (eTypeMetaVariableInfo* x : a)
    if (isMember(_effective_var(x), b)) return true;
  return false;
}

} // namespace cvx::compiler::eTypeMetaVariableInfoSet
