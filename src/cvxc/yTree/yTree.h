// The syntax tree of one Corvex source file: immutable nodes made only by the builder
// (yTreeBuilder), one struct per alternative, alternatives numbered from 1, lists in source
// order. Readers tell alternatives apart with `is<yTerm::andterm>(t)` and view them with `as`.
#pragma once

#include "cvxc/yTree/yTreeNodes.h"
