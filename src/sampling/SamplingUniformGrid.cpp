#include "sampling/SamplingUniformGrid.h"

#include "core/MessageLog.h"
#include "robots/Robot.h"
#include "robots/RobotInfo.h"
#include "util/Quaternion.h"
#include "util/RandomGenerator.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <utility>

namespace planex
{

namespace
{

/// At most three DOFs are gridded: the cell index is split into three digits.
constexpr int kMaxGriddedDofs = 3;
/// A level with more cells than this counts as used up: its visiting order alone would take
/// hundreds of megabytes long before the earlier levels were sampled.
constexpr long long kMaxCells = 1LL << 24;

long long cellCount(float resolution, int dofs)
{
    // Also catches NaN and infinity, whose conversion to an integer is undefined.
    if (!(resolution <= static_cast<float>(kMaxCells)))
        return kMaxCells + 1;
    if (resolution < 1.0f)
        return 0;
    const auto perAxis = static_cast<long long>(std::floor(resolution));
    long long cells = 1;
    for (int i = 0; i < dofs; ++i)
    {
        cells *= perAxis;
        if (cells > kMaxCells)
            return kMaxCells + 1;
    }
    return cells;
}

} // namespace

SamplingUniformGrid::SamplingUniformGrid(Metric* metrics)
    : SamplingUniformGrid("Uniform grid", metrics, false)
{
}

SamplingUniformGrid::SamplingUniformGrid(std::string methodName, Metric* metrics, bool cellBased)
    : Sampling(std::move(methodName), metrics), cellBased_(cellBased)
{
    parameters_.addScalar("Max resolution", "-1", "-1", "1000", &maxResolution_);
    parameters_.addScalar("Grow factor", "2", "0.01", "1000", &growFactor_);
    parameters_.addInt("Max nr of dofs", "2", "0", "3", &maxDofs_);
    SamplingUniformGrid::reset(PRM_EVENT_INIT);
}

void SamplingUniformGrid::reset(PRM_EVENT /*event*/)
{
    resolution_ = 1.0f;
    cellCounter_ = 1;
    cellOrder_.assign(1, 0);
    started_ = false;
    totalGridSamples_ = 0;
}

void SamplingUniformGrid::startLevel(int cells)
{
    cellOrder_.resize(static_cast<std::size_t>(cells));
    std::iota(cellOrder_.begin(), cellOrder_.end(), 0);
    // Each entry swaps with a later one only, which makes the order one cycle through all
    // cells.
    for (int i = 0; i + 1 < cells; ++i)
    {
        const auto j = static_cast<int>(randInt(static_cast<uint32_t>(cells - 2 - i)));
        std::swap(cellOrder_[i], cellOrder_[i + 1 + j]);
    }
}

CVector SamplingUniformGrid::sample(Robot& robot)
{
    const RobotInfo& info = *robot.getInfo();
    const int dofLimit = std::min(info.getConfigSize(), kMaxGriddedDofs);
    if (maxDofs_ < 1 || maxDofs_ > dofLimit)
    {
        if (MessageLog* log = getLog())
            log->addMessage("The maximum number of dofs should be between 1 and " +
                            std::to_string(dofLimit) + "!");
        return {};
    }
    const int gridded = maxDofs_;

    const long long cells = cellCount(resolution_, gridded);
    const long long lastCell = cellBased_ ? cells : cells - 1;
    if (cellCounter_ > lastCell)
    {
        const float next = growFactor_ * resolution_;
        if (maxResolution_ > 0.0f && next > maxResolution_)
            return {};
        const long long nextCells = cellCount(next, gridded);
        if (nextCells > kMaxCells)
            return {};
        resolution_ = next;
        cellCounter_ = 1;
        startLevel(static_cast<int>(nextCells));
    }
    started_ = true;

    // A resolution below 2 per axis leaves nothing to grid (a grow factor below 1 even
    // shrinks it below 1): the sample is then uniform random, as on the first level.
    // A level is only entered with at most kMaxCells cells, so a resolution of 1 or more
    // fits an int here; a grow factor below 1 can leave it below 1 or negative.
    const int perAxis = resolution_ >= 1.0f ? static_cast<int>(std::floor(resolution_)) : 0;
    const bool onGrid = resolution_ != 1.0f && perAxis >= 1 &&
                        cellCounter_ - 1 < static_cast<int>(cellOrder_.size());
    int digits[kMaxGriddedDofs] = {0, 0, 0};
    if (onGrid)
    {
        const int cell = cellOrder_[static_cast<std::size_t>(cellCounter_ - 1)];
        digits[0] = cell % perAxis;
        digits[1] = (cell / perAxis) % perAxis;
        digits[2] = cell / (perAxis * perAxis);
    }

    CVector configuration(info.getConfigSize());
    float* values = configuration.data();
    std::size_t i = 0;
    int dofNumber = 0;
    for (const RobotDof& dof : info.getDofs())
    {
        switch (dof.getType())
        {
        case DofType::Translation:
        case DofType::Rotation:
        case DofType::Scaling:
            if (onGrid && dofNumber < gridded)
            {
                const float cellSize = 1.0f / static_cast<float>(perAxis);
                values[i] = static_cast<float>(digits[dofNumber]) * cellSize;
                if (cellBased_)
                    values[i] += rand(cellSize);
            }
            else
            {
                values[i] = static_cast<float>(rand());
            }
            break;
        case DofType::Quaternion:
            // A quaternion among the gridded DOFs is not gridded: it gets a random rotation
            // like any other, at its own values.
            storeQuaternion(randomRotation(), values + i);
            break;
        case DofType::Unknown:
            break;
        }
        i += static_cast<std::size_t>(dof.valueCount());
        ++dofNumber;
    }

    ++cellCounter_;
    ++totalGridSamples_;
    addNrSamples(1);
    mapUnitConfiguration(info, configuration);
    return configuration;
}

} // namespace planex
