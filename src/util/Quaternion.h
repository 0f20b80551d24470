#pragma once

#include "util/CVector.h"

namespace planex
{

/// Pi and 2 pi as the nearest floats; periodic angles live in [0, kTwoPi].
inline constexpr float kPi = 3.1415927f;
inline constexpr float kTwoPi = 6.2831855f;

/// A rotation as a unit quaternion; w is the scalar part. Default-constructed it is the
/// identity.
struct Quaternion
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    static constexpr Quaternion identity() { return Quaternion{}; }
};

/// The quaternion stored as four consecutive values x, y, z, w from `values` on (the layout
/// of a quaternion DOF in a configuration).
inline Quaternion quaternionAt(const float* values)
{
    return Quaternion{values[0], values[1], values[2], values[3]};
}

/// Writes `q` as four consecutive values x, y, z, w from `values` on.
inline void storeQuaternion(const Quaternion& q, float* values)
{
    values[0] = q.x;
    values[1] = q.y;
    values[2] = q.z;
    values[3] = q.w;
}

/// Distance between two angles on the circle: the smallest of |a - b|, b + 2 pi - a and
/// a + 2 pi - b. Meant for angles in [0, 2 pi].
float angularDistance(float a, float b);

/// Moves an angle by one turn toward [0, 2π]: added when negative, subtracted when above.
float wrapAngleOnce(float angle);

/// The rotation "a, then b", i.e. the Hamilton product b * a.
Quaternion multiply(const Quaternion& a, const Quaternion& b);

/// Rotation for roll, pitch and yaw (radians): roll about x first, then pitch about y, then
/// yaw about z (so the product is qz(yaw) * qy(pitch) * qx(roll)).
Quaternion fromEuler(float roll, float pitch, float yaw);

/// Inverse of `fromEuler` as a three-element vector (roll, pitch, yaw). At gimbal lock
/// (pitch at +-pi/2) yaw is set to 0 and the whole turn about the vertical goes into roll.
CVector toEuler(const Quaternion& q);

/// Rotation angle between two rotations, in [0, pi]; q and -q are the same rotation.
float angleBetween(const Quaternion& a, const Quaternion& b);

/// Spherical interpolation from a (t = 0) to b (t = 1) along the shorter arc. Nearly equal
/// rotations are blended linearly. The result is not renormalized.
Quaternion slerp(const Quaternion& a, const Quaternion& b, float t);

/// Random rotation from three draws of the process-wide generator: an axis from two
/// spherical angles and a turn angle in [-pi, pi]. It is not uniform over all rotations.
Quaternion randomRotation();

/// Random rotation distributed uniformly over all rotations (Shoemake, "Uniform random
/// rotations", Graphics Gems III), from three draws of the process-wide generator.
Quaternion uniformRandomRotation();

} // namespace planex
