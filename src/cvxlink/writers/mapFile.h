// The map file (-M, -m): frames, segments with the modules that contributed to them, public
// symbols by address, absolute and imported symbols, and the exports. Writing it sorts the
// symbol list by address, which the symbol map section then follows.
#pragma once

#include "cvxlink/model/linkContext.h"

namespace cvx::link {

void writeMapFile(LinkContext& cx);

} // namespace cvx::link
