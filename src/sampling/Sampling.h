#pragma once

#include "core/PRMComponent.h"
#include "core/PRMEvent.h"
#include "util/CVector.h"

#include <string>

namespace planex
{

class CConnectedComponents;
class CGraph;
class Construction;
class MessageLog;
class Metric;
class Neighbor;
class Robot;
class RobotInfo;

/// The "Sampling" family (samplers of robot configurations) and the base class of its methods.
///
/// A sampler first builds a unit configuration, one number in [0, 1] per configuration value
/// (a quaternion DOF holds a unit quaternion instead), and then maps it onto the DOF ranges.
/// An empty `CVector` means "no sample". The base also holds the geometric operations that
/// the narrow-passage samplers share with the clearance optimizers: the Gaussian neighbour,
/// the medial-axis retraction and the nearest-contact search.
class Sampling : public PRMComponent
{
public:
    /// The family: creates its methods in catalogue order, "Uniform random" active.
    Sampling(MessageLog* log, Metric* metrics, CGraph* graph, CConnectedComponents* components,
             Neighbor* neighbors, Construction* constructions);

    // ---- The family ----------------------------------------------------------------------

    /// The active sampler.
    Sampling* getActiveSampler() const;

    /// Sum of the sample counters of every sampler, minus 1 when the sum is positive (the
    /// "nr_samples" statistic).
    int getTotalNrSamples() const;

    /// Sets every sampler's counter to 0 (the planner's reset does this).
    void clearNrSamples();

    /// Passes a planner reset event to every sampler, in catalogue order.
    void resetMethods(PRM_EVENT event);

    // ---- A sampler -----------------------------------------------------------------------

    /// A sample for `robot`, or an empty vector. A robot type the sampler cannot handle is
    /// reported in the message log.
    CVector getSample(Robot& robot);

    /// One sample; the base has none.
    virtual CVector sample(Robot& robot);
    virtual bool canHandleRobot(const Robot& robot) const;
    /// True when every returned sample is already known to be collision-free.
    virtual bool returnsFreeSamples() const;
    /// Planner reset; the base does nothing.
    virtual void reset(PRM_EVENT event);
    virtual int getNrSamples() const;
    virtual void setNrSamples(int count);
    void addNrSamples(int count) { nrSamples_ += count; }

    // ---- Operations shared with other families -------------------------------------------

    /// A uniform random configuration of the robot described by `info`.
    CVector uniformRandomConfiguration(const RobotInfo& info) const;

    /// Maps a unit configuration in place onto the DOF ranges: min + (max - min) * u for
    /// translation, rotation and scaling values; quaternion values stay as they are.
    static void mapUnitConfiguration(const RobotInfo& info, CVector& configuration);

    /// Writes into `neighbor` a configuration near `q`: translations and rotations get a
    /// normal offset with standard deviation sigma times their range, quaternions a normal
    /// offset of their Euler angles. A sigma outside [0, 1] is reported in the message log and
    /// `neighbor` becomes a copy of `q`.
    void gaussianNeighbor(const RobotInfo& info, const CVector& q, float sigmaTranslation,
                          float sigmaRotation, CVector& neighbor);

    /// Moves the translation of `q` onto the medial axis of the free workspace: away from the
    /// nearest obstacle point until another obstacle point becomes the nearest one, then back
    /// by bisection to within `precision`. A colliding `q` is first pushed out of contact when
    /// `resolveCollision` is set (and refused otherwise). Empty when the retraction fails or
    /// its result would collide or leave the DOF ranges.
    CVector retractToMedialAxis(Robot& robot, const CVector& q, float precision,
                                bool resolveCollision);

    /// Pushes a colliding `q` out of contact along the penetration direction, `threshold`
    /// beyond the surface, with at most `trials` steps; a robot with two translations (and
    /// any robot whose contact is too shallow to measure) tries random normal moves instead.
    /// Returns `q` itself when it does not overlap the scene, empty when no free
    /// configuration inside the DOF ranges was found.
    CVector findNearestContact(Robot& robot, const CVector& q, float threshold, int trials);

    Metric* getMetrics() const { return metrics_; }
    CGraph* getGraph() const { return graph_; }
    CConnectedComponents* getConnectedComponents() const { return components_; }
    Neighbor* getNeighbors() const { return neighbors_; }
    Construction* getConstructions() const { return constructions_; }

    /// True when every translation, rotation and scaling value lies within its DOF's range
    /// (an unset bound limits nothing).
    static bool withinRanges(const RobotInfo& info, const CVector& configuration);

protected:
    /// A sampler of the family.
    Sampling(std::string methodName, Metric* metrics);

    /// Fills `configuration` with a uniform random configuration (no counting); quaternions
    /// from the random rotation, or uniform over all rotations with "Uniform rotations".
    void drawUniformRandom(const RobotInfo& info, CVector& configuration) const;

    /// Appends the "Uniform rotations" parameter (off: quaternions from the random rotation,
    /// which favours turns near the identity, as stored problems were planned).
    void addUniformRotationsParameter();

    /// Draws up to `limit` uniform random configurations into `configuration`, counting each,
    /// until one is free (`wantFree`) or collides (otherwise); false after `limit` failures.
    bool drawUniformUntil(Robot& robot, int limit, bool wantFree, CVector& configuration);

    /// The robot's collision test against the scene.
    static bool collides(Robot& robot, const CVector& configuration);

private:
    Metric* metrics_;
    CGraph* graph_ = nullptr;
    CConnectedComponents* components_ = nullptr;
    Neighbor* neighbors_ = nullptr;
    Construction* constructions_ = nullptr;
    int nrSamples_ = 0;
    bool uniformRotations_ = false;
    /// Trial configuration of the nearest-contact search, kept to avoid an allocation per
    /// trial.
    CVector trial_;
};

} // namespace planex
