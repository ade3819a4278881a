// The information object base: creation numbers, the two field errors, cursors and the
// override cursor.
#include "cvxc/eTree/eBaseInfo.h"

#include "cvxc/eTree/eInfoDump.h"
#include "cvxc/eTree/eRunContext.h"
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
    : creationNumber_(++runContext().lastCreationNumber), region_(currentRegion().kind()) {}

void raiseFieldHasNoValue(const char* field, std::u16string_view className) {
  runtime::raiseCoreError(runtime::ErrorCode::singleFactHasNoValue,
                          {field, platform::utf16ToUtf8(className)});
}

void raiseFieldAlreadySet(const char* field, std::u16string_view className) {
  runtime::raiseCoreError(runtime::ErrorCode::determFactAsserted, {field, platform::utf16ToUtf8(className)});
}

eBaseInfo::eBaseInfo(const cursor& position) {
  storeCursor(withOverride(position));
}

eBaseInfo::eBaseInfo(const eCursorInfo& other) {
  storeCursor(withOverride(other._getCursor()));
}

void eBaseInfo::storeCursor(const cursor& position) {
  const std::uint32_t number = sourceFileNumber(position.file);
  fileNumberHigh_ = static_cast<std::uint8_t>(number >> 16);
  fileNumberLow_ = static_cast<std::uint16_t>(number);
  start_ = position.start;
  end_ = position.end;
}

// The packed cursor begins in the bytes the base leaves free after its small fields.
static_assert(sizeof(void*) != 8 || sizeof(eBaseInfo) == 24);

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

void eBaseInfo::dumpFields(eInfoDump& out) const {
  out.cursorField("cursor", _getCursor());
}

} // namespace cvx::compiler::eTree
