#pragma once

#include "metrics/Metric.h"
#include "optimization/Optimization.h"

#include <atomic>
#include <cstddef>
#include <vector>

namespace planex
{

class Construction;
class Sampling;

/// "Retract to MA": densifies the path and pulls every inner configuration onto the medial
/// axis of the free workspace, filling the gaps that the retraction opens, then cuts out the
/// excursions that come back to where they started.
class OptimizationRetractToMedialAxis : public Optimization
{
public:
    OptimizationRetractToMedialAxis(Metric* metrics, Sampling* samplings,
                                    Construction* constructions);

    std::vector<CVector> optimize(LocalPlanner& localPlanner, const std::vector<CVector>& path,
                                  const std::atomic<bool>& stop, Statistic* statistic) override;

    /// Excursions shorter than this many local-planner steps are cut out of a retracted path.
    static constexpr float kBranchSteps = 1.5f;

    /// Drops every inner node whose neighbours lie within `distance` of each other (by the
    /// metric) and are joined by a motion that `joinable` (a, b) accepts, stepping back after
    /// each removal so that a whole excursion collapses. `configuration` gives a node's
    /// configuration.
    template <typename Node, typename ConfigurationOf, typename Joinable>
    static void removeUselessBranches(std::vector<Node>& nodes, Metric& metric, float distance,
                                      const std::atomic<bool>& stop, ConfigurationOf configuration,
                                      Joinable joinable)
    {
        const float squared = distance * distance;
        std::size_t i = 1;
        // Each step either removes a node or advances past one, and a removal steps back by at
        // most one: the loop ends after at most 3 |nodes| steps.
        while (i + 1 < nodes.size())
        {
            if (stop)
                return;
            const auto& before = configuration(nodes[i - 1]);
            const auto& after = configuration(nodes[i + 1]);
            if (metric.distance(before, after, false) <= squared && joinable(before, after))
            {
                nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(i));
                if (i > 1)
                    --i;
            }
            else
            {
                ++i;
            }
        }
    }

    template <typename Joinable>
    static void removeUselessBranches(std::vector<CVector>& path, Metric& metric, float distance,
                                      const std::atomic<bool>& stop, Joinable joinable)
    {
        removeUselessBranches(
            path, metric, distance, stop,
            [](const CVector& node) -> const CVector& { return node; }, joinable);
    }

    /// Translational distance: the first three values when both have three, else two.
    static float translationalDistance(const CVector& a, const CVector& b);

private:
    /// The medial-axis retraction of `q`, or empty when it fails or no sampler is linked.
    CVector retract(const CVector& q);

    Sampling* samplings_;
    Construction* constructions_;
    bool removeNodesFirst_ = true;
    bool removeBranches_ = true;
    float precision_ = 0.1f;
};

} // namespace planex
