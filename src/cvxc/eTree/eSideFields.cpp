// The side-field tables: one for the run region's objects, one for those that end with the file.
#include "cvxc/eTree/eSideFields.h"

#include "cvxc/eTree/eRunContext.h"

namespace cvx::compiler::eTree {
namespace {

std::uint64_t keyOf(const eInfoObject& holder, sideField field) {
  return std::uint64_t{holder.creationNumber()} << 8 | static_cast<std::uint8_t>(field);
}

std::unordered_map<std::uint64_t, const void*>& tableOf(const eInfoObject& holder) {
  eRunContext& context = runContext();
  return holder.region() == regionKind::run ? context.runSideFields : context.fileSideFields;
}

} // namespace

const void* sideFieldValue(const eInfoObject& holder, sideField field) {
  const auto& table = tableOf(holder);
  const auto found = table.find(keyOf(holder, field));
  return found == table.end() ? nullptr : found->second;
}

void setSideFieldValue(const eInfoObject& holder, sideField field, const void* value) {
  auto& table = tableOf(holder);
  if (value)
    table.insert_or_assign(keyOf(holder, field), value);
  else
    table.erase(keyOf(holder, field));
}

} // namespace cvx::compiler::eTree
