#pragma once

#include "optimization/Optimization.h"

namespace planex
{

/// "No optimization": the path is returned as it is.
class OptimizationNoOptimization : public Optimization
{
public:
    explicit OptimizationNoOptimization(Metric* metrics);
};

} // namespace planex
