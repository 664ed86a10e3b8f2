#pragma once
// The pattern engine: scale tables and the four step generators.

#include "AlgoTypes.h"
#include "ScaleTables.h"
#include "Euclid.h"
#include "Turing.h"
#include "Nibbler.h"
#include "Grids.h"
