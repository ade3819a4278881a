// The information of an anyflow pattern: a predicate that accepts any flow and yields one
// variant per flow pattern used. This is the interface the other information objects see; the
// variants and their bind analysis come with the scopes.
#pragma once

#include "cvxc/eTree/eBaseInfo.h"

namespace cvx::compiler::eTree {

class eAnyflowInfo : public eBaseInfo {
public:
  explicit eAnyflowInfo(const cursor& position) : eBaseInfo(position) {}
  static eAnyflowInfo* _new(const cursor& position) { return currentRegion().make<eAnyflowInfo>(position); }

  static constexpr std::u16string_view classNameText = u"eTree/eAnyflowInfo";
  std::u16string_view className() const override { return classNameText; }
  void dumpFields(eInfoDump& out) const override { eBaseInfo::dumpFields(out); }
};

} // namespace cvx::compiler::eTree
