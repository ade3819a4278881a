// The settings of the compilation unit that the back end keeps between calls: the parts that the
// object-file model and the writer use. The unit's initiation fills them.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace cvx::cgen {

class ISegment;

// Called when a count exceeds a limit of the object-file format, with (what, count, limit); the
// compiler records fatal error 750 and returns; the writer then stops by itself.
using outOfLimitReport_t = std::function<void(std::u16string_view what, uint32_t count, uint32_t limit)>;

struct unitSettings {
  ISegment* readOnlyDataSegment = nullptr;
  outOfLimitReport_t outOfLimitReport;
};

unitSettings& currentUnitSettings();

} // namespace cvx::cgen
