/*
 * Sets up the grid sampler in its cell-based mode.
 */
#include "sampling/SamplingUniformRandomGrid.h"

namespace planex
{

SamplingUniformRandomGrid::SamplingUniformRandomGrid(Metric* metrics)
    : SamplingUniformGrid("Cell based", metrics, true)
{
}

} // namespace planex
