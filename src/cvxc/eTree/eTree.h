// The semantic-tree model: every node type with its numbered alternatives, and their factories.
#pragma once

#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/eTree/eTreeNodes.h"
