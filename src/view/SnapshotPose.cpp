/*
 * Computes each group's world placement at one animation time. The constructor gathers the
 * snapshot's key states by group. For each group it brackets the time separately among the keys
 * that set position, rotation and scaling, and blends each part. It then builds the local
 * Placement and composes it under the parent's world placement. A part with no keys keeps the
 * snapshot's own value.
 */
#include "view/SnapshotPose.h"

#include "kinetra/Kinetra.h"
#include "kinetra/ViewerState.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace planex
{

namespace
{

using Key = kinetra::ViewerGroupKeyState;

// A key flagged KIN_KEY_QUATERNION gives its quaternion directly; any other key is converted from
// its orientation angles by fromEuler.
Quaternion rotationOf(const Key& key)
{
    if ((key.flags & KIN_KEY_QUATERNION) != 0)
        return {key.quaternion[0], key.quaternion[1], key.quaternion[2], key.quaternion[3]};
    return fromEuler(key.orientation[0], key.orientation[1], key.orientation[2]);
}

/// The keys (of one group, by time) that set `flag`, and where `time` falls among them: the
/// two keys around it and the fraction of the way from the first to the second.
struct Bracket
{
    const Key* before = nullptr;
    const Key* after = nullptr;
    float fraction = 0.0f;
};

// Only keys whose flags share a bit with flag count, and the search treats them as ordered by
// ascending time, in the order they appear in keys.
std::optional<Bracket> bracket(const std::vector<const Key*>& keys, int flag, float time)
{
    std::vector<const Key*> setting;
    for (const Key* key : keys)
        if ((key->flags & flag) != 0)
            setting.push_back(key);
    if (setting.empty())
        return std::nullopt;
    // At or before the first such key, the pose holds that key.
    if (time <= setting.front()->time)
        return Bracket{setting.front(), setting.front(), 0.0f};
    for (std::size_t k = 1; k < setting.size(); ++k)
    {
        if (time < setting[k]->time)
        {
            const Key* a = setting[k - 1];
            const Key* b = setting[k];
            // When the later key does not interpolate, the pose stays at the earlier key until
            // time reaches the later one, and then jumps.
            if (!b->interpolate)
                return Bracket{a, a, 0.0f};
            // With keys at 2 and 6 and time 3, the fraction is (3 − 2) / (6 − 2) = 0.25; time
            // already exceeds the earlier key's time here, so equal times never divide by zero.
            return Bracket{a, b, (time - a->time) / (b->time - a->time)};
        }
    }
    // After the last key, the pose holds the last key.
    return Bracket{setting.back(), setting.back(), 0.0f};
}

std::array<float, 3> mix(const std::array<float, 3>& a, const std::array<float, 3>& b, float t)
{
    // t = 0 gives a, t = 1 gives b, and values in between blend linearly.
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

} // namespace

SnapshotPose::SnapshotPose(const kinetra::ViewerSnapshot& snapshot, float time)
{
    // Pointers into snapshot.groupKeys, grouped by group id and kept in snapshot order.
    std::unordered_map<int, std::vector<const Key*>> keysOf;
    for (const Key& key : snapshot.groupKeys)
        keysOf[key.group].push_back(&key);

    for (const kinetra::ViewerGroup& group : snapshot.groups)
    {
        std::array<float, 3> position = group.position;
        Quaternion rotation{group.quaternion[0], group.quaternion[1], group.quaternion[2],
                            group.quaternion[3]};
        std::array<float, 3> scaling = group.scaling;
        const auto keys = keysOf.find(group.id);
        if (keys != keysOf.end())
        {
            if (const auto b = bracket(keys->second, KIN_KEY_POSITION, time))
                position = mix(b->before->position, b->after->position, b->fraction);
            // Quaternion keys and orientation keys share one bracket, so a rotation of either kind
            // can blend with one of the other kind, both read through rotationOf.
            if (const auto b =
                    bracket(keys->second, KIN_KEY_QUATERNION | KIN_KEY_ORIENTATION, time))
                rotation = slerp(rotationOf(*b->before), rotationOf(*b->after), b->fraction);
            if (const auto b = bracket(keys->second, KIN_KEY_SCALING, time))
                scaling = mix(b->before->scaling, b->after->scaling, b->fraction);
        }
        // Normalising keeps the quaternion's length from scaling the linear part in fromParts; a
        // zero quaternion is left unchanged.
        const float norm = std::sqrt(rotation.x * rotation.x + rotation.y * rotation.y +
                                     rotation.z * rotation.z + rotation.w * rotation.w);
        if (norm > 0.0f)
            rotation = {rotation.x / norm, rotation.y / norm, rotation.z / norm, rotation.w / norm};
        const Placement local = Placement::fromParts(position, rotation, scaling);
        // A parent's world placement is found only if the parent came earlier in snapshot.groups;
        // otherwise world() returns the identity and the group is placed as if it had no parent.
        world_[group.id] = group.parent < 0 ? local : world(group.parent) * local;
    }
}

const Placement& SnapshotPose::world(int group) const
{
    const auto found = world_.find(group);
    // identity_ is default-constructed, so an unknown group gets the identity placement.
    return found != world_.end() ? found->second : identity_;
}

} // namespace planex
