/*
 * Gives the base optimizer the name "No optimization" and adds no parameters.
 */
#include "optimization/OptimizationNoOptimization.h"

namespace planex
{

OptimizationNoOptimization::OptimizationNoOptimization(Metric* metrics)
    : Optimization("No optimization", metrics)
{
}

} // namespace planex
