#pragma once

#include "view/Placement.h"

#include <unordered_map>

namespace kinetra
{
struct ViewerSnapshot;
}

namespace planex
{

/// The world placement of every group of a viewer snapshot at one moment of its animation:
/// a group with key states is placed as they say at that time (between two keys moving
/// smoothly, or still at the earlier one when the later jumps; before the first key at the
/// first, after the last at the last), every other group as the snapshot holds it.
class SnapshotPose
{
public:
    SnapshotPose(const kinetra::ViewerSnapshot& snapshot, float time);

    /// The group's world placement; the identity for a group the snapshot does not hold.
    const Placement& world(int group) const;

private:
    std::unordered_map<int, Placement> world_;
    Placement identity_;
};

} // namespace planex
