// The runner's test probes: small functions of our own that loaded test programs may import by
// decorated name (after the libraries and the other objects) to print what they see.
#pragma once

#include <string_view>

namespace cvx::exec {

// The probe's address for a decorated name, or null.
const void* findRunnerProbe(std::string_view decoratedName);

} // namespace cvx::exec
