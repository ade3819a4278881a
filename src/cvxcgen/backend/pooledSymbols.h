// pooledSymbols: the texts a segment pools, each with the entity where the segment writes it,
// ordered by UTF-16 code units. Most segments pool one or two texts (a descriptor's name and its
// file), so the first few lie in a small sorted array; a segment that pools more moves them into
// a map. Everything lies in the object file's pool, which releases it all at once.
#pragma once

#include "cvxcgen/backend/bumpPool.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory_resource>
#include <string_view>
#include <utility>

namespace cvx::cgen {

struct TReferedEntity;

class pooledSymbols {
public:
  explicit pooledSymbols(bumpPool* pool) : pool_(pool) {}

  // The entity of the text, made by `make(text)` (which returns the pooled copy of the text and a
  // new entity) when the text is not pooled yet.
  template <class Make> TReferedEntity* find(std::u16string_view text, Make make) {
    if (map_ == nullptr) {
      entry* end = few_ + count_;
      entry* where = std::lower_bound(few_, end, text,
                                      [](const entry& e, std::u16string_view t) { return e.first < t; });
      if (where != end && where->first == text) return where->second;
      if (count_ < fewCount) {
        std::move_backward(where, end, end + 1);
        *where = make(text);
        ++count_;
        return where->second;
      }
      map_ = new (pool_->take(sizeof(symbolMap), alignof(symbolMap))) symbolMap(few_, few_ + count_, pool_);
    }
    auto where = map_->lower_bound(text);
    if (where == map_->end() || where->first != text) {
      const entry made = make(text);
      where = map_->emplace_hint(where, made.first, made.second);
    }
    return where->second;
  }
  // visit(text, entity) in ascending order of the texts.
  template <class Visit> void forEach(Visit visit) const {
    if (map_ == nullptr) {
      for (std::uint32_t i = 0; i < count_; ++i) visit(few_[i].first, few_[i].second);
    } else {
      for (const auto& [text, entity] : *map_) visit(text, entity);
    }
  }

private:
  using entry = std::pair<std::u16string_view, TReferedEntity*>;
  using symbolMap = std::pmr::map<std::u16string_view, TReferedEntity*>;
  static constexpr std::uint32_t fewCount = 4;

  bumpPool* pool_;
  symbolMap* map_ = nullptr; // once more than fewCount texts are pooled
  std::uint32_t count_ = 0;
  entry few_[fewCount];
};

} // namespace cvx::cgen
