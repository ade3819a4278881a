// The remembered bindings of plain type names (see typeNameAnswers.h), in a table that forgets
// everything at no cost, which a window does often while members are declared.
#include "cvxc/Semantics/typeNameAnswers.h"

#include "cvxc/eTree/Scope/declaredNames.h"
#include "cvxc/eTree/Scope/eScope/lookUpMemo.h"

namespace cvx::compiler::scopeLinker {

using namespace eTree;

const typeNameAnswers::binding* typeNameAnswers::find(const eScope* scope, eSymbol name,
                                                      std::uint32_t arity) {
  return current() ? bound_.find({scope, name, arity}) : nullptr;
}

void typeNameAnswers::keep(const eScope* scope, eSymbol name, std::uint32_t arity, const binding& bound) {
  if (current()) bound_.findOrAdd({scope, name, arity}) = bound;
}

const typeNameAnswers::binding* typeNameAnswers::findInEveryScope(eSymbol name, std::uint32_t arity) {
  if (declaredNames::declaredOutsideBuiltIn(name)) return nullptr;
  return find(nullptr, name, arity);
}

void typeNameAnswers::keepForEveryScope(eSymbol name, std::uint32_t arity, const binding& bound) {
  if (!declaredNames::declaredOutsideBuiltIn(name)) keep(nullptr, name, arity, bound);
}

void typeNameAnswers::clear() {
  bound_.clear();
  answersEpoch_ = 0;
}

// Every window that keeps answers keeps those of domains, the only questions asked here.
bool typeNameAnswers::current() {
  const std::uint64_t epoch = lookUpMemo::isOpen() ? lookUpMemo::answersEpoch() : 0;
  if (epoch == answersEpoch_) return epoch != 0;
  bound_.clear();
  answersEpoch_ = epoch;
  return epoch != 0;
}

std::size_t typeNameAnswers::typeNameKeys::hash(const typeName& key) {
  std::uint64_t h = reinterpret_cast<std::uintptr_t>(key.scope) * 0x9e3779b97f4a7c15ull;
  h = (h ^ reinterpret_cast<std::uintptr_t>(key.name)) * 0xc2b2ae3d27d4eb4full;
  h = (h ^ key.arity) * 0x165667b19e3779f9ull;
  return static_cast<std::size_t>(h ^ (h >> 32));
}

} // namespace cvx::compiler::scopeLinker
