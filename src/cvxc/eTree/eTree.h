// The semantic-tree model: every node type with its numbered alternatives, and their factories.
#pragma once

#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/eTree/eTreeScopes.h"
#include "cvxc/eTree/eTreeTerms.h"
#include "cvxc/eTree/eTreeTypes.h"
