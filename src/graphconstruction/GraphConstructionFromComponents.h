#pragma once

#include "graphconstruction/GraphConstruction.h"

namespace planex
{

/// "From components": the roadmap is built by the construction loop with the active
/// sampling, neighbor and local planner methods.
class GraphConstructionFromComponents : public GraphConstruction
{
public:
    GraphConstructionFromComponents();
};

} // namespace planex
