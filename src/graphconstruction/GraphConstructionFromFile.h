#pragma once

#include "graphconstruction/GraphConstruction.h"

namespace planex
{

/// "Load from file": the roadmap is read from the graph file "Filename" instead of built.
class GraphConstructionFromFile : public GraphConstruction
{
public:
    GraphConstructionFromFile();

    bool fromComponents() const override;
};

} // namespace planex
