// Where in the generated code a clause runs or a variable is alive: closed code intervals
// (newest first), the interval that is open, and a clause's preliminary end and local-subroutine
// start. The back end reports code offsets through set, the first virtual operation.
#pragma once

#include "cvxc/eTree/eInfoFields.h"
#include "cvxc/eTree/eYield.h"
#include "cvxcgen/backend/addressRange_interface.h"

#include <cstdint>
#include <optional>

namespace cvx::compiler::eTree {

class eAddressRange : public cgen::addressRange_interface, public eInfoObject {
public:
  using codeOffset = std::uint32_t;
  struct codeInterval {
    codeOffset start;
    codeOffset end;
    friend bool operator==(const codeInterval&, const codeInterval&) = default;
  };
  enum class startOrEndKind : std::uint8_t {
    startkind = 1,
    endkind,
    preliminaryendkind,
    localsubroutinesstartkind
  };
  static constexpr codeOffset noOpenInterval = 0xFFFFFFFFu;

  eAddressRange() = default;
  static eAddressRange* _new();

  // The back end's call-back. A start while an interval is open closes it one byte before the
  // new start; a start at the very offset where the open interval began changes nothing.
  void set(codeOffset offset, std::uint32_t kind) override;
  std::optional<codeInterval> _tryGetLastCodeInterval() const;
  void getCodeIntervalStartAndEnd_nd(eYield<codeOffset, codeOffset> yield) const;
  void addCodeInterval(const codeInterval& interval);
  codeOffset _getPreliminaryEndOffset() const { return preliminaryEnd_; }
  bool isAddressInfoPresent() const { return intervals_ != nullptr || isOpenedCurrentCodeInterval(); }
  codeOffset _getLocalSubroutinesStartOffset() const { return localSubroutinesStart_; }
  void updateVariableCodeIntervals(const codeInterval& clause, std::optional<bool> headFlag,
                                   std::optional<codeOffset> endVisibility);
  bool isOpenedCurrentCodeInterval() const { return currentStart_ != noOpenInterval; }

  CVX_INFO_CLASS(eAddressRange)

private:
  struct cell {
    codeInterval interval;
    cell* next;
  };
  // The intervals, newest first, as a range (for the field listing).
  class intervalIterator {
  public:
    explicit intervalIterator(const cell* at) : at_(at) {}
    const codeInterval& operator*() const { return at_->interval; }
    intervalIterator& operator++() {
      at_ = at_->next;
      return *this;
    }
    bool operator==(const intervalIterator& other) const { return at_ == other.at_; }

  private:
    const cell* at_;
  };
  struct intervalRange {
    const cell* first;
    intervalIterator begin() const { return intervalIterator(first); }
    intervalIterator end() const { return intervalIterator(nullptr); }
  };
  intervalRange intervalList() const { return {intervals_}; }
  std::optional<codeInterval> _tryRemoveLastCodeInterval();
  void updateOrSetCodeIntervalForHeadVariable(const codeInterval& clause, bool flag);
  void updateFirstInterval(codeOffset clauseStart, bool flag);

  codeOffset currentStart_ = noOpenInterval;
  codeOffset preliminaryEnd_ = 0;
  codeOffset localSubroutinesStart_ = 0;
  cell* intervals_ = nullptr; // newest first
};

} // namespace cvx::compiler::eTree
