#pragma once

#include "termination/Termination.h"

namespace planex
{

class CGraph;

/// "Maximal nodes": stops when the roadmap holds one vertex less than a multiple of "Max
/// number of nodes" (99, 199, ... for 100), so that each further construction run adds about
/// that many vertices. A maximum of 0 or below is taken as 1: construction stops after every
/// sample.
class TerminationMaxNodes : public Termination
{
public:
    /// `graph` is the roadmap (not owned).
    explicit TerminationMaxNodes(CGraph* graph);

    bool terminate(int flag) override;

    int getMaxNodes() const { return maxNodes_; }

private:
    CGraph* graph_;
    int maxNodes_ = 100;
};

} // namespace planex
