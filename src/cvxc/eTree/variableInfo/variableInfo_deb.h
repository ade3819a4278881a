// What the debugger needs to know of one clause variable: the name the user wrote, the source
// range it is shown in, where its value lies at run time (a stack offset, offsets inside a
// compound term, the argument it was unboxed from) and the code ranges in which it is alive
// (it is itself an address range, so the back end can report to it).
#pragma once

#include "cvxc/eTree/ClauseInfo/eAddressRange.h"
#include "cvxc/eTree/eTree.h"
#include "cvxc/eTree/eYield.h"

#include <optional>
#include <vector>

namespace cvx::compiler {
class variableInfo;
}

namespace cvx::compiler::eTree {

class variableInfo_deb : public eAddressRange {
public:
  struct functorComponentInfo {
    const eLocation* location;
    variableInfo* argument; // nullptr: none
  };
  struct extraAddressInfo {
    std::int32_t offset;
    eAddressRange* range;
    std::uint32_t number;
  };
  struct componentField {
    variableInfo* field;
    eFunctorInfo* functor;
  };

  variableInfo_deb() = default;
  static variableInfo_deb* _new();

  // The range the debugger shows the variable in: a forced cursor exactly, else from the first
  // occurrence to the clause's end, else 0xFFFFFFFF twice.
  void getSourceRangeForBrowseInfo(const eCursorInfo& clause, basicTypes::packedCursor& start,
                                   basicTypes::packedCursor& end) const;
  // 1 + K + n little-endian 32-bit words: the stack offset, the K offsets from the functor, n
  // zeros. Sizes beyond the 32-bit range are a run-time error.
  std::vector<std::uint8_t> _getIntegerOffsets(std::uint32_t n) const;
  // Moves the stored start earlier; nothing without a stored cursor.
  void maybeUpdateStartCursor(const cursor& position);
  // Fixes the cursor (not the predefined one).
  void forceValueCursor(const cursor& position);
  static void fillBinary(std::vector<std::uint8_t>& binary, std::uint32_t index, eList<std::int32_t> offsets);

  void originalName(eText name) { originalName_ = name; }
  eText originalName() const { return originalName_; }
  // The first cursor set stays; reads give the predefined cursor while none is set.
  void sourceCursor(const cursor& position);
  cursor sourceCursor() const;
  void makeVisibleAtClauseEnd(bool value) { makeVisibleAtClauseEnd_ = value; }
  bool makeVisibleAtClauseEnd() const { return makeVisibleAtClauseEnd_; }
  void unboxedArgumentOpt(const eLocation* location);
  const eLocation* unboxedArgumentOpt() const { return unboxedArgument_; }
  void extraAddressInfoOnFinalCallOpt(std::optional<extraAddressInfo> info) { extraAddress_ = info; }
  std::optional<extraAddressInfo> extraAddressInfoOnFinalCallOpt() const { return extraAddress_; }
  void stackOffset(std::optional<std::int32_t> offset) { stackOffset_ = offset; }
  std::optional<std::int32_t> stackOffset() const { return stackOffset_; }
  void offsetsFromFunctor(eList<std::int32_t> offsets) { offsetsFromFunctor_ = offsets; }
  eList<std::int32_t> offsetsFromFunctor() const { return offsetsFromFunctor_; }
  void functorComponentInfoOpt(std::optional<functorComponentInfo> info) { functorComponent_ = info; }
  std::optional<functorComponentInfo> functorComponentInfoOpt() const { return functorComponent_; }
  // Put in front.
  void addFunctorComponentField(const componentField& field);
  // Latest first.
  void functorComponentFields_nd(eYield<const componentField&> yield) const;
  void isAccessibleAfterMatch(bool value) { isAccessibleAfterMatch_ = value; }
  bool isAccessibleAfterMatch() const { return isAccessibleAfterMatch_; }

  CVX_INFO_CLASS(variableInfo_deb)

private:
  eText originalName_;
  std::optional<cursor> sourceCursor_;
  bool makeVisibleAtClauseEnd_ = false;
  const eLocation* unboxedArgument_ = nullptr;
  std::optional<extraAddressInfo> extraAddress_;
  std::optional<std::int32_t> stackOffset_;
  eList<std::int32_t> offsetsFromFunctor_;
  std::optional<functorComponentInfo> functorComponent_;
  struct fieldCell {
    componentField field;
    fieldCell* next;
  };
  fieldCell* componentFields_ = nullptr; // latest first
  bool isAccessibleAfterMatch_ = false;
  bool isForcedValueCursor_ = false;
};

} // namespace cvx::compiler::eTree
