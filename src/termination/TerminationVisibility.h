#pragma once

#include "termination/Termination.h"

namespace planex
{

class NeighborVisibilitySampling;

/// "Termination Visibily filtering": for visibility-based roadmaps. When the visibility
/// method has discarded c new vertices in a row, about 1 - 1 / (c + 1) of the free space is
/// seen by its guards; construction stops once that estimate reaches "Coverage in percents".
class TerminationVisibility : public Termination
{
public:
    /// `visibility` is the neighbor family's "Visibility filtering" method (not owned; null
    /// when the family has none, and the coverage then stays 0).
    explicit TerminationVisibility(NeighborVisibilitySampling* visibility);

    bool terminate(int flag) override;

private:
    NeighborVisibilitySampling* visibility_;
    float coverage_ = 99.0f;
};

} // namespace planex
