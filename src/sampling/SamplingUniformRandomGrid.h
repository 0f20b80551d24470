#pragma once

#include "sampling/SamplingUniformGrid.h"

namespace planex
{

/// "Cell based": the grid of "Uniform grid", but every cell of a level is used, each at a
/// uniform random point inside the cell; the first level is one uniform random sample.
class SamplingUniformRandomGrid : public SamplingUniformGrid
{
public:
    explicit SamplingUniformRandomGrid(Metric* metrics);
};

} // namespace planex
