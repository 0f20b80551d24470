#pragma once

#include "util/XMLInterface.h"

#include <limits>
#include <string>

namespace planex
{

class CEnvironment;

/// What a degree of freedom moves; the values are those of the robot description files.
enum class DofType : int
{
    Translation = 0,
    Rotation = 1,
    Quaternion = 2,
    Scaling = 3,
    Unknown = 4
};

/// The axis a degree of freedom acts along or about.
enum class DofAxis : int
{
    X = 0,
    Y = 1,
    Z = 2,
    XYZ = 3,
    Unknown = 4
};

/// One degree of freedom of a robot: the scene group it moves, how it moves it, its bounds
/// and its weight in the metric.
class RobotDof : public XMLInterface
{
public:
    /// A bound equal to these markers is unset: the smallest positive normal float (not the
    /// most negative one) for the minimum, the largest float for the maximum.
    static constexpr float kUnsetMin = std::numeric_limits<float>::min();
    static constexpr float kUnsetMax = std::numeric_limits<float>::max();

    /// `environment` resolves the DOF's label to a scene group; without one (a description
    /// used only for configuration-space arithmetic) every DOF gets group -1.
    explicit RobotDof(const CEnvironment* environment = nullptr);

    /// Reads the attributes of a DOF element in document order (an "isPeriodic" attribute
    /// sets the bounds to 0 and 2π, so a "min" or "max" after it wins and one before it
    /// loses), then looks up the scene group of the DOF's label. False when the DOF cannot
    /// be used: an unknown type, a bound or weight that is no finite number, a negative
    /// weight, or a minimum above the maximum.
    bool fromXMLNode(XMLNode* node) override;

    /// A "dof" element; unset bounds and the periodic flag are not written.
    XMLNode* toXMLNode(bool flag) override;

    /// The copy used by a clone of the robot: same name, type, weight, bounds and axis, the
    /// given group, not periodic.
    RobotDof cloneWithGroup(int group) const;

    /// Configuration values the DOF occupies: 4 for a quaternion, 0 for an unknown type, else 1.
    int valueCount() const;

    const std::string& getName() const { return name_; }
    DofType getType() const { return type_; }
    float getWeight() const { return weight_; }
    float getMin() const { return min_; }
    float getMax() const { return max_; }
    DofAxis getAxis() const { return axis_; }
    int getGroup() const { return group_; }
    bool isPeriodic() const { return isPeriodic_; }
    bool hasMin() const { return min_ != kUnsetMin; }
    bool hasMax() const { return max_ != kUnsetMax; }

    void setBounds(float min, float max)
    {
        min_ = min;
        max_ = max;
    }

    static std::string typeText(DofType type);
    static std::string axisText(DofAxis axis);

private:
    const CEnvironment* environment_;
    std::string name_;
    DofType type_ = DofType::Unknown;
    float weight_ = 1.0f;
    float min_ = kUnsetMin;
    float max_ = kUnsetMax;
    DofAxis axis_ = DofAxis::Unknown;
    int group_ = -1;
    bool isPeriodic_ = false;
};

} // namespace planex
