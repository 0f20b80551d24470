#pragma once

#include "core/PRMComponent.h"

#include <string>

namespace planex
{

class CVector;
class MessageLog;
class Robot;

/// The "Metric" family (distance between configurations of the active robot) and the base
/// class of its methods. Distances are squared; the operations ending in Root take the
/// square root.
class Metric : public PRMComponent
{
public:
    /// The family: creates its methods in catalogue order, the first one active.
    explicit Metric(MessageLog* log);

    /// Squared distance between two configurations; `rotations` asks for the rotational
    /// terms (they are always included). Every method measures; the base has nothing to
    /// measure with and calling it is a caller error.
    virtual float distance(const CVector& a, const CVector& b, bool rotations);

    /// √`distance`, or -1 when `distance` is -1.
    virtual float distanceRoot(const CVector& a, const CVector& b, bool rotations);

    /// The squared distance when it is at most `limit` (a squared bound), else -1.
    virtual float distanceBounded(const CVector& a, const CVector& b, float limit, bool rotations);

    /// Squared distance over the translational values only, unweighted. Same contract as
    /// `distance`.
    virtual float distanceTranslation(const CVector& a, const CVector& b);

    virtual float distanceTranslationRoot(const CVector& a, const CVector& b);

    /// The squared distance of a and b over every value except those of the DOF at value
    /// index `index` (four values when `quaternion` >= 0).
    float distanceExceptDof(const CVector& a, const CVector& b, int index, int quaternion);
    float distanceExceptDofRoot(const CVector& a, const CVector& b, int index, int quaternion);

    /// The active robot of the robot family; a missing family or robot is a caller error.
    Robot* getRobot() const;
    /// Links the family and every method to the robot family.
    void setRobots(Robot* robots);

protected:
    /// A method of the family.
    explicit Metric(std::string methodName) : PRMComponent(std::move(methodName)) {}

    /// Rotational terms are always measured, whatever the callers ask for.
    bool includeRotations_ = true;

private:
    Robot* robots_ = nullptr;
};

} // namespace planex
