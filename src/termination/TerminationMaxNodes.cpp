#include "termination/TerminationMaxNodes.h"

#include "roadmap/CGraph.h"

#include <algorithm>
#include <cstdint>

namespace planex
{

TerminationMaxNodes::TerminationMaxNodes(CGraph* graph)
    : Termination("Maximal nodes"), graph_(graph)
{
    parameters_.addInt("Max number of nodes", "100", "1", "10000000", &maxNodes_);
    parameters_.addScalar("Maximum running time", "-1", "-1", "1000000", &maxRunningTime);
}

bool TerminationMaxNodes::terminate(int /*flag*/)
{
    if (timeLimitReached())
        return true;
    const int64_t vertices = graph_ != nullptr ? graph_->getNumVertices() : 0;
    // The parameter is not range-checked; a maximum below 1 would divide by zero.
    const int64_t maximum = std::max(maxNodes_, 1);
    // One below each multiple (99, 199, ...): the roadmap sizes stored runs reached.
    if (vertices % maximum == maximum - 1)
    {
        setProgress(0);
        return true;
    }
    setProgress(static_cast<int>(vertices * 100 / maximum));
    return false;
}

} // namespace planex
