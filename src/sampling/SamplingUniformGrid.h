#pragma once

#include "sampling/Sampling.h"

#include <vector>

namespace planex
{

/// "Uniform grid": a regular grid over the first k DOFs, refined level by level ("Grow
/// factor" times the resolution), visiting the cells of a level in a random cyclic order; the
/// other DOFs are uniform random. Each level uses the lower corners of all its cells but one.
class SamplingUniformGrid : public Sampling
{
public:
    explicit SamplingUniformGrid(Metric* metrics);

    /// Empty when "Max nr of dofs" is outside 1 ... min(configuration size, 3) (reported) or
    /// when the grid is used up.
    CVector sample(Robot& robot) override;

    /// Starts again from the coarsest level.
    void reset(PRM_EVENT event) override;

    float getResolution() const { return resolution_; }
    int getTotalGridSamples() const { return totalGridSamples_; }
    bool isStarted() const { return started_; }

protected:
    /// `cellBased`: every cell of a level is used, at a uniform random point inside it.
    SamplingUniformGrid(std::string methodName, Metric* metrics, bool cellBased);

private:
    /// Builds the visiting order of a level with `cells` cells.
    void startLevel(int cells);

    bool cellBased_;
    float maxResolution_ = -1.0f;
    float growFactor_ = 2.0f;
    int maxDofs_ = 2;

    float resolution_ = 1.0f;
    int cellCounter_ = 1;
    std::vector<int> cellOrder_;
    bool started_ = false;
    int totalGridSamples_ = 0;
};

} // namespace planex
