// The remembered look-up answers of an open window (see lookUpMemo.h). The window watches the
// declarations in place of whoever watched them before, and passes every notice on to it.
#include "cvxc/eTree/Scope/eScope/lookUpMemo.h"

#include "cvxc/eTree/Scope/declarationWatch.h"

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>

namespace cvx::compiler::eTree::lookUpMemo {

namespace {

using lookUpKind = eScope::lookUpKind;

struct question {
  const eScopeSupport* scope;
  search made;
  eSymbol name;
  std::uint32_t arity;
  lookUpKind::Kind kind;
  eScope::factDBFunctorKind fact;
  eScope::returnKind returns;
  eScope::parenthesesKind parentheses;
  eScope::isObjectKind object;
  friend bool operator==(const question&, const question&) = default;
};

struct questionHash {
  std::size_t operator()(const question& q) const {
    std::size_t h = std::hash<const void*>()(q.scope);
    const auto mix = [&](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix(std::hash<const void*>()(q.name));
    mix(q.arity);
    mix(static_cast<std::size_t>(q.kind) | static_cast<std::size_t>(q.fact) << 8 |
        static_cast<std::size_t>(q.returns) << 16 | static_cast<std::size_t>(q.parentheses) << 24 |
        static_cast<std::size_t>(q.object) << 32);
    mix(static_cast<std::size_t>(q.made));
    return h;
  }
};

question questionOf(const eScopeSupport* scope, search made, const eScope::lookUpIdent& i) {
  return {scope,        made, i.name, i.arity, i.kind.kind, i.kind.fact, i.kind.returns, i.kind.parentheses,
          i.kind.object};
}

class memo final : public declarationWatch::watcher {
public:
  memo(declarationWatch::watcher* previous, questions kept) : previous_(previous), questions_(kept) {}
  void declared(eSymbol name) override {
    kept_.clear();
    if (previous_) previous_->declared(name);
  }
  void lookUpsChanged() override {
    kept_.clear();
    if (previous_) previous_->lookUpsChanged();
  }
  declarationWatch::watcher* previous() const { return previous_; }
  questions keptQuestions() const { return questions_; }
  std::unordered_map<question, answer, questionHash>& kept() { return kept_; }

private:
  declarationWatch::watcher* previous_;
  questions questions_;
  std::unordered_map<question, answer, questionHash> kept_;
};

memo*& openMemo() {
  static memo* current = nullptr;
  return current;
}

} // namespace

window::window(questions kept) {
  if (openMemo()) return;
  declarationWatch::watcher*& watching = declarationWatch::installed();
  openMemo() = new memo(watching, kept);
  watching = openMemo();
  opened_ = true;
}

window::~window() {
  if (!opened_) return;
  memo* closing = openMemo();
  if (declarationWatch::installed() == closing) declarationWatch::installed() = closing->previous();
  openMemo() = nullptr;
  delete closing;
}

// A window whose watch was replaced meanwhile hears of no declaration any more: it answers
// nothing.
bool isOpen() {
  memo* open = openMemo();
  return open && declarationWatch::installed() == open;
}

bool keepsAnswersOf(const eScope::lookUpIdent& i) {
  if (!isOpen()) return false;
  return openMemo()->keptQuestions() == questions::all || i.kind.kind == lookUpKind::Kind::domain;
}

const answer* find(const eScopeSupport* scope, search made, const eScope::lookUpIdent& i) {
  auto& kept = openMemo()->kept();
  const auto found = kept.find(questionOf(scope, made, i));
  return found == kept.end() ? nullptr : &found->second;
}

const answer* keep(const eScopeSupport* scope, search made, const eScope::lookUpIdent& i, answer found) {
  return &openMemo()->kept().insert_or_assign(questionOf(scope, made, i), std::move(found)).first->second;
}

} // namespace cvx::compiler::eTree::lookUpMemo
