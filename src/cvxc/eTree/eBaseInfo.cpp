// The information object base: creation numbers, the two field errors, cursors and the
// override cursor.
#include "cvxc/eTree/eBaseInfo.h"

#include "cvxc/eTree/eInfoDump.h"
#include "cvxc/eTree/eRunContext.h"
#include "cvxc/eTree/eSideFields.h"
#include "platform/textEncoding.h"
#include "runtimeCore/coreError.h"

#include <string>

namespace cvx::compiler::eTree {
namespace {

cursor withOverride(const cursor& position) {
  const auto& stored = runContext().overrideCursor;
  return stored ? *stored : position;
}

} // namespace

eInfoObject::eInfoObject()
    : creationNumber_(++runContext().lastCreationNumber),
      regionAndSpare_(static_cast<std::uint32_t>(currentRegion().kind())) {}

void raiseFieldHasNoValue(const char* field, std::u16string_view className) {
  runtime::raiseCoreError(runtime::ErrorCode::singleFactHasNoValue,
                          {field, platform::utf16ToUtf8(className)});
}

void raiseFieldAlreadySet(const char* field, std::u16string_view className) {
  runtime::raiseCoreError(runtime::ErrorCode::determFactAsserted, {field, platform::utf16ToUtf8(className)});
}

namespace {

// The file number and end of a cursor that does not fit the packing, in the holder's region.
struct wideCursorFields {
  std::uint32_t fileNumber;
  basicTypes::packedCursor end;
};

} // namespace

// Made inline into the constructors: information objects are made by the million.
[[gnu::always_inline]] inline void eBaseInfo::storeCursor(const cursor& position) {
  const std::uint32_t number = sourceFileNumber(position.file);
  // An end before the start wraps around to a large distance.
  const std::uint32_t distance = position.end - position.start;
  start_ = position.start;
  if (((distance >> endBitCount) | ((number + 1) >> (spareBitCount - endBitCount))) == 0) [[likely]]
    setSpareBits(number << endBitCount | distance);
  else
    storeWideCursor(number, position.end);
}

eBaseInfo::eBaseInfo(const cursor& position) {
  storeCursor(withOverride(position));
}

eBaseInfo::eBaseInfo(const eCursorInfo& other) {
  storeCursor(withOverride(other._getCursor()));
}

eBaseInfo::eBaseInfo(const eBaseInfo& other, copiedCursor) {
  if (runContext().overrideCursor || other.spareBits() >> endBitCount == wideCursorMark) [[unlikely]] {
    storeCursor(withOverride(other._getCursor()));
    return;
  }
  start_ = other.start_;
  setSpareBits(other.spareBits());
}

bool eBaseInfo::joinAsKept(const eBaseInfo& from, const eBaseInfo& to) {
  const std::uint32_t fileNumber = from.spareBits() >> endBitCount;
  return fileNumber == to.spareBits() >> endBitCount && fileNumber != 0 && fileNumber != wideCursorMark &&
         !runContext().overrideCursor;
}

eBaseInfo::eBaseInfo(const eBaseInfo& from, const eBaseInfo& to, joinedCursors) {
  // Packed positions order as plain numbers (line first); a packed end is its start plus the
  // distance, which never wraps.
  const std::uint32_t fromBits = from.spareBits();
  const std::uint32_t toBits = to.spareBits();
  const basicTypes::packedCursor fromEnd = from.start_ + (fromBits & endMask);
  const basicTypes::packedCursor toEnd = to.start_ + (toBits & endMask);
  const basicTypes::packedCursor start = from.start_ <= to.start_ ? from.start_ : to.start_;
  const basicTypes::packedCursor end = fromEnd >= toEnd ? fromEnd : toEnd;
  const std::uint32_t fileNumber = fromBits >> endBitCount;
  const std::uint32_t distance = end - start;
  start_ = start;
  if (distance >> endBitCount == 0) [[likely]]
    setSpareBits(fileNumber << endBitCount | distance);
  else
    storeWideCursor(fileNumber, end);
}

eBaseInfo::eBaseInfo(const cursor& position, noOverride) {
  storeCursor(position);
}

void eBaseInfo::storeWideCursor(std::uint32_t fileNumber, basicTypes::packedCursor end) {
  setSpareBits(wideCursorMark << endBitCount);
  setSideFieldValue(*this, sideField::wideCursor,
                    holderRegion().make<wideCursorFields>(wideCursorFields{fileNumber, end}));
}

cursor eBaseInfo::wideCursor() const {
  const auto* fields = static_cast<const wideCursorFields*>(sideFieldValue(*this, sideField::wideCursor));
  return cursor{sourceFileOfNumber(fields->fileNumber), start_, fields->end};
}

// The derived class's own fields begin in the last 4 bytes of the base's third word.
namespace {
struct derivedProbe : eBaseInfo {
  std::uint32_t firstField;
};
} // namespace
static_assert(sizeof(void*) != 8 || (sizeof(eBaseInfo) == 24 && sizeof(derivedProbe) == 24));

eBaseInfo* eBaseInfo::_new(const cursor& position) {
  return currentRegion().make<eBaseInfo>(position);
}

eBaseInfo* eBaseInfo::_new_info(const eCursorInfo& other) {
  return currentRegion().make<eBaseInfo>(other);
}

void eBaseInfo::setOverrideCursor(const cursor& position) {
  auto& stored = runContext().overrideCursor;
  if (stored) raiseFieldAlreadySet("overridecursor", classNameText);
  stored = position;
}

void eBaseInfo::resetOverrideCursor() {
  runContext().overrideCursor.reset();
}

eBaseInfo* eBaseInfo::_getPredefined() {
  eRunContext& context = runContext();
  if (!context.predefined) {
    // Shared for the run, so it lives in the run region whatever region is current.
    regionGuard guard(runRegion());
    context.predefined = runRegion().make<eBaseInfo>(basicTypes::_createPredefinedCursor(), noOverride{});
  }
  return context.predefined;
}

} // namespace cvx::compiler::eTree
