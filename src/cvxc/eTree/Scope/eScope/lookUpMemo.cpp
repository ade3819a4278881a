// The remembered look-up answers of an open window (see lookUpMemo.h). The window watches the
// declarations in place of whoever watched them before, and passes every notice on to it.
#include "cvxc/eTree/Scope/eScope/lookUpMemo.h"

#include "cvxc/eTree/Scope/declarationWatch.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/treeServices.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

namespace cvx::compiler::eTree::lookUpMemo {

namespace {

// Changes whenever the kept answers are forgotten, a window opens or one closes.
std::uint64_t& epoch() {
  static std::uint64_t current = 1;
  return current;
}

// A question packed into three words: the scope asked, the name, and the arity with the kind of
// look-up and the search made (small enumerations: a byte each, the last three share one).
struct question {
  const eScopeSupport* scope;
  eSymbol name;
  std::uint64_t rest;
  friend bool operator==(const question&, const question&) = default;
};

inline question questionOf(const eScopeSupport* scope, search made, const eScope::lookUpIdent& i) {
  const eScope::lookUpKind& k = i.kind;
  const auto byte = [](std::uint64_t value, unsigned at) { return value << at; };
  return {scope, i.name,
          i.arity | byte(static_cast<std::uint8_t>(k.kind), 32) |
              byte(static_cast<std::uint8_t>(k.fact), 40) | byte(static_cast<std::uint8_t>(k.returns), 48) |
              byte(static_cast<std::uint8_t>(k.parentheses) | static_cast<std::uint8_t>(k.object) << 2 |
                       static_cast<std::uint8_t>(made) << 4,
                   56)};
}
static_assert(static_cast<int>(eScope::parenthesesKind::nomatterparentheskind) < 4 &&
              static_cast<int>(eScope::isObjectKind::nomatterisobject) < 4);

// The kept answers: an open-addressed table of questions (linear probing, at most half full) that
// points into a deque of answers, whose addresses stay put while others are added. Forgetting
// everything starts a new generation: a slot of an older generation counts as empty, so that a
// window in which names are declared often does not pay for clearing the table each time.
// A window over a whole file's clauses asks each class implementation's names of that
// implementation's own scope, which no later one asks again: past keptAnswersMost answers the table
// forgets them all, so that what it holds does not grow with the file. The answers forgotten so stay
// where they are until the next time, for a caller still reading the one it was just given.
class answerTable {
public:
  const answer* find(const question& q) const {
    for (std::size_t at = home(q);; at = (at + 1) & mask()) {
      const slot& s = slots_[at];
      if (s.generation != generation_) return nullptr;
      if (s.q == q) return s.kept;
    }
  }

  const answer* keep(const question& q, answer found) {
    if (answers_.size() >= keptAnswersMost) forgetAllKeepingAnswers();
    if (2 * (answers_.size() + 1) > slots_.size()) grow();
    std::size_t at = home(q);
    for (;; at = (at + 1) & mask()) {
      slot& s = slots_[at];
      if (s.generation != generation_) break;
      if (s.q == q) {
        *s.kept = std::move(found);
        return s.kept;
      }
    }
    answers_.push_back(std::move(found));
    slots_[at] = {q, generation_, &answers_.back()};
    return &answers_.back();
  }

  void clear() {
    answers_.clear();
    newGeneration();
  }

  std::size_t size() const { return answers_.size(); }

private:
  struct slot {
    question q{};
    std::uint32_t generation = 0;
    answer* kept = nullptr;
  };

  std::size_t mask() const { return slots_.size() - 1; }
  std::size_t home(const question& q) const {
    std::uint64_t h = reinterpret_cast<std::uintptr_t>(q.scope) * 0x9e3779b97f4a7c15ull;
    h = (h ^ reinterpret_cast<std::uintptr_t>(q.name)) * 0xc2b2ae3d27d4eb4full;
    h = (h ^ q.rest) * 0x165667b19e3779f9ull;
    return static_cast<std::size_t>(h >> 32) & mask();
  }
  void grow() {
    std::vector<slot> old(std::max<std::size_t>(slots_.size() * 2, 1024));
    old.swap(slots_);
    for (const slot& s : old) {
      if (s.generation != generation_) continue;
      std::size_t at = home(s.q);
      while (slots_[at].generation == generation_) at = (at + 1) & mask();
      slots_[at] = s;
    }
  }

  void newGeneration() {
    if (++generation_ != 0) return;
    // The generations went round: no slot may look current.
    for (slot& s : slots_) s.generation = 0;
    generation_ = 1;
  }
  void forgetAllKeepingAnswers() {
    forgotten_ = std::move(answers_);
    answers_.clear();
    newGeneration();
    ++epoch();
  }

  std::vector<slot> slots_ = std::vector<slot>(1024);
  std::uint32_t generation_ = 1;
  std::deque<answer> answers_;
  std::deque<answer> forgotten_; // the answers of the last generation that outgrew the table
};

// The table of the open window. One window at a time keeps answers, and each class implementation
// opens its own: the table is made once and emptied when a window opens, so that opening one costs
// no allocation of its slots.
answerTable& windowTable() {
  static answerTable table;
  return table;
}

class memo final : public declarationWatch::watcher {
public:
  memo(declarationWatch::watcher* previous, questions kept)
      : previous_(previous), questions_(kept), kept_(windowTable()) {
    kept_.clear();
  }
  ~memo() override { kept_.clear(); }
  memo(const memo&) = delete;
  memo& operator=(const memo&) = delete;
  void declared(eSymbol name) override {
    kept_.clear();
    ++epoch();
    if (previous_) previous_->declared(name);
  }
  void lookUpsChanged() override {
    kept_.clear();
    ++epoch();
    if (previous_) previous_->lookUpsChanged();
  }
  declarationWatch::watcher* previous() const { return previous_; }
  questions keptQuestions() const { return questions_; }
  answerTable& kept() { return kept_; }

private:
  declarationWatch::watcher* previous_;
  questions questions_;
  answerTable& kept_;
};

memo*& openMemo() {
  static memo* current = nullptr;
  return current;
}

// The answers of one scope's own members that outlast windows, with what they hold under: the
// scope and its names table's change count, the run region's releases (the scope and the members
// found live there) and the usage rules in force that filtered them.
struct lastingAnswers {
  answerTable kept;
  const eScopeSupport* scope = nullptr;
  std::uint32_t changes = 0;
  std::uint64_t runReleases = 0;
  decltype(conflictHooks::isValidUsage) isValidUsage = nullptr;
  decltype(conflictHooks::factOfFunctor) factOfFunctor = nullptr;
};

// The lasting answers for the scope as it is now: those kept under anything else are forgotten.
answerTable& lastingFor(const eScopeSupport* scope, std::uint32_t changes) {
  static lastingAnswers lasting;
  const std::uint64_t runReleases = runRegion().releaseCount();
  const conflictHooks& rules = servicesInForce().conflicts;
  if (lasting.scope != scope || lasting.changes != changes || lasting.runReleases != runReleases ||
      lasting.isValidUsage != rules.isValidUsage || lasting.factOfFunctor != rules.factOfFunctor) {
    lasting.kept.clear();
    lasting.scope = scope;
    lasting.changes = changes;
    lasting.runReleases = runReleases;
    lasting.isValidUsage = rules.isValidUsage;
    lasting.factOfFunctor = rules.factOfFunctor;
  }
  return lasting.kept;
}

} // namespace

window::window(questions kept) {
  if (openMemo()) return;
  declarationWatch::watcher*& watching = declarationWatch::installed();
  openMemo() = new memo(watching, kept);
  watching = openMemo();
  opened_ = true;
  ++epoch();
}

window::~window() {
  if (!opened_) return;
  memo* closing = openMemo();
  if (declarationWatch::installed() == closing) declarationWatch::installed() = closing->previous();
  openMemo() = nullptr;
  delete closing;
  ++epoch();
}

// A window whose watch was replaced meanwhile hears of no declaration any more: it answers
// nothing.
bool isOpen() {
  memo* open = openMemo();
  return open && declarationWatch::installed() == open;
}

bool keepsAnswersOf(const eScope::lookUpIdent& i) {
  if (!isOpen()) return false;
  return openMemo()->keptQuestions() == questions::all || i.kind.kind == eScope::lookUpKind::Kind::domain;
}

std::uint64_t answersEpoch() {
  return epoch();
}

const answer* find(const eScopeSupport* scope, search made, const eScope::lookUpIdent& i) {
  return openMemo()->kept().find(questionOf(scope, made, i));
}

const answer* keep(const eScopeSupport* scope, search made, const eScope::lookUpIdent& i, answer found) {
  return openMemo()->kept().keep(questionOf(scope, made, i), std::move(found));
}

const answer* findLasting(const eScopeSupport* scope, std::uint32_t changes, const eScope::lookUpIdent& i) {
  return lastingFor(scope, changes).find(questionOf(scope, search::ownMembers, i));
}

const answer* keepLasting(const eScopeSupport* scope, std::uint32_t changes, const eScope::lookUpIdent& i,
                          answer found) {
  return lastingFor(scope, changes).keep(questionOf(scope, search::ownMembers, i), std::move(found));
}

const eList<declSubst>* answer::listServing(const eRegion& holder) const {
  if (!listRegion || listRegion->releaseCount() != listReleases) return nullptr;
  const eRegion& run = runRegion();
  const bool outlives =
      listRegion == &holder || listRegion == &run || (listRegion == &fileRegion() && &holder != &run);
  return outlives ? &list : nullptr;
}

void answer::keepList(eList<declSubst> made, const eRegion* region) const {
  list = made;
  listRegion = region;
  listReleases = region ? region->releaseCount() : 0;
}

std::size_t keptAnswers() {
  return isOpen() ? openMemo()->kept().size() : 0;
}

} // namespace cvx::compiler::eTree::lookUpMemo
