// The scopes of one kind registered in a compilation unit, in order of registration, and the walk
// over those a source file may see: the ones taken over from earlier files and the file's own.
// The hidden scopes of finished files are not walked, so a walk costs what the current file sees,
// not what the run has compiled before it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace cvx::compiler::eTree {

template <class Scope> class registeredScopes {
public:
  void add(Scope* scope) {
    numberOf_.emplace(scope, next_);
    all_.push_back({next_++, scope});
  }

  // Forgets the registration of that very scope (the most recent ones are the ones removed).
  // Returns false when the scope is not registered.
  bool remove(Scope* scope) {
    const auto at =
        std::find_if(all_.rbegin(), all_.rend(), [&](const entry& e) { return e.scope == scope; });
    if (at == all_.rend()) return false;
    const auto index = static_cast<std::size_t>(std::distance(at, all_.rend()) - 1);
    all_.erase(all_.begin() + static_cast<std::ptrdiff_t>(index));
    if (index < fileStart_) --fileStart_;
    std::erase_if(carried_, [&](const entry& e) { return e.scope == scope; });
    numberOf_.erase(scope);
    return true;
  }

  // A scope of an earlier file that the current file takes over: walked again, in its place.
  void takeOver(Scope* scope) {
    const auto found = numberOf_.find(scope);
    if (found == numberOf_.end() || found->second >= firstNumberOfFile_) return;
    if (!carried_.empty() && carried_.back().number >= found->second) carriedSorted_ = false;
    carried_.push_back({found->second, scope});
  }

  // Visits, in order of registration, every scope the current file may see (the caller tests
  // visibility); `visit(Scope*)` returns false to stop. Scopes registered during the walk are
  // visited too.
  template <class Visit> void walk(Visit&& visit) const {
    if (!carriedSorted_) {
      std::sort(carried_.begin(), carried_.end(),
                [](const entry& a, const entry& b) { return a.number < b.number; });
      carried_.erase(std::unique(carried_.begin(), carried_.end()), carried_.end());
      carriedSorted_ = true;
    }
    for (std::size_t i = 0; i < carried_.size(); ++i) {
      if (!visit(carried_[i].scope)) return;
    }
    for (std::size_t i = fileStart_; i < all_.size(); ++i) {
      if (!visit(all_[i].scope)) return;
    }
  }

  // The end of a source file: the scopes still visible are carried into the next file, whose own
  // scopes begin after the registered ones.
  template <class IsVisible> void startNextFile(IsVisible isVisible) {
    std::vector<entry> kept;
    walk([&](Scope* scope) {
      if (isVisible(scope)) kept.push_back({numberOf_.at(scope), scope});
      return true;
    });
    carried_ = std::move(kept);
    fileStart_ = all_.size();
    firstNumberOfFile_ = next_;
  }

  // Every registered scope, in order of registration, visible or not.
  template <class Visit> void all(Visit&& visit) const {
    for (const entry& e : all_) visit(e.scope);
  }

private:
  struct entry {
    std::uint64_t number; // order of registration
    Scope* scope;
    bool operator==(const entry&) const = default;
  };
  std::vector<entry> all_;
  std::unordered_map<const Scope*, std::uint64_t> numberOf_;
  mutable std::vector<entry> carried_; // sorted by number before a walk
  mutable bool carriedSorted_ = true;
  std::size_t fileStart_ = 0;
  std::uint64_t firstNumberOfFile_ = 0;
  std::uint64_t next_ = 0;
};

} // namespace cvx::compiler::eTree
