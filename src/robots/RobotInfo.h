#pragma once

#include "robots/RobotDof.h"

#include "util/RotationFormat.h"
#include "util/XMLInterface.h"
#include <cstdint>

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace planex
{

class CEnvironment;
class CVector;

/// The kind of robot a description is for; it decides which samplers and optimizers accept
/// the robot. The configuration layout follows from the DOF list alone.
enum class RobotType : int
{
    Translating2D = 0,
    Carlike = 1,
    Translating3D = 2,
    Freeflying = 3,
    Manipulator = 4,
    Rope = 5,
    Unknown = 6
};

/// A robot description: its type and its ordered DOFs, from which the layout of a
/// configuration follows (the values of the DOFs, concatenated in DOF order; translations
/// first, and a quaternion only right after exactly three translations).
class RobotInfo : public XMLInterface
{
public:
    /// `environment` resolves labels to scene groups and clones them; it may be null for a
    /// description used only for configuration-space arithmetic.
    explicit RobotInfo(CEnvironment* environment = nullptr);

    /// Reads the "DOFS" element of a lookup-table entry; the entry's "Name" child names the
    /// root group. A missing element ends the process. Always true otherwise.
    bool fromXMLNode(XMLNode* node) override;

    /// A "robotInfo" element with the type and one "dof" child per DOF.
    XMLNode* toXMLNode(bool flag) override;

    /// Gives translation DOF k (counted over the translations) the bounds bounds[2k] and
    /// bounds[2k + 1] for each pair `bounds` holds. False, with the DOFs from the first pair
    /// whose minimum lies above its maximum (or a pair without a translation, or an odd value
    /// left) unchanged, when `bounds` does not fit.
    bool setPositionBounds(const CVector& bounds);

    /// Gives every translation DOF k (counted over the translations) whose bounds are not
    /// both set the bounds ±size[k] / 2, or 0 and 0 when `size` has no entry k.
    void setWorkspaceBounds(const CVector& size);

    /// Clones the robot's groups under `parentGroup` and returns a description of the copy.
    /// The caller owns the description; the cloned groups stay in the scene after it is gone.
    /// With `standIn` (a group that shows a robot whose DOFs move no group of their own, as
    /// the point robot's marker does), that group is cloned instead and every DOF of the copy
    /// moves the clone.
    std::unique_ptr<RobotInfo> cloneInto(int parentGroup, int standIn = -1) const;

    /// True when `configuration` is one of this robot's: a value per configuration value,
    /// every value finite, each single value within its DOF's bounds where they are set, and
    /// each quaternion of unit length (to the three decimals files hold). Configurations
    /// read from files are checked with it, so that no motion between them is unbounded.
    bool admits(const CVector& configuration) const;

    /// Values a configuration of this robot holds when written in `format`: three instead of
    /// four for each quaternion DOF in the Euler form.
    std::size_t valueCount(RotationFormat format) const;

    /// `configuration`, written in `format`, in the robot's own form: each quaternion given
    /// as roll, pitch and yaw becomes the quaternion. A configuration that does not hold
    /// `valueCount(format)` values is returned unchanged: callers reading files
    /// check the count first.
    CVector fromFormat(const CVector& configuration, RotationFormat format) const;

    /// The inverse of `fromFormat`: `configuration` (the robot's own form) written in
    /// `format`. A configuration of the wrong size is returned unchanged.
    CVector toFormat(const CVector& configuration, RotationFormat format) const;

    /// The values of the first three translation DOFs (0 for a missing one).
    std::array<float, 3> point(const CVector& configuration) const;

    /// The last DOF of the run that starts at `index`: up to four consecutive DOFs of one
    /// type that move one group, so that they are placed by a single call.
    std::size_t runEnd(std::size_t index) const;

    const std::vector<RobotDof>& getDofs() const { return dofs_; }
    /// Differs between descriptions and changes whenever the DOFs do, so that what is
    /// derived from the DOFs (a metric's layout of terms) can be kept until it changes.
    std::uint64_t getDofsStamp() const { return dofsStamp_; }
    const RobotDof& getDof(std::size_t index) const { return dofs_[index]; }
    std::size_t getDofCount() const { return dofs_.size(); }
    int getConfigSize() const { return configSize_; }
    int getNumTranslations() const { return numTranslations_; }
    int getNumRotations() const { return numRotations_; }
    RobotType getRobotType() const { return robotType_; }
    const std::string& getName() const { return name_; }
    int getRootGroup() const { return rootGroup_; }

    static std::string robotTypeText(RobotType type);
    static RobotType robotTypeFromText(const std::string& text);

private:
    /// Appends `dof` and counts its values, translations and rotational freedom.
    void addDof(RobotDof dof);
    /// Gives the description a stamp no description had before.
    void restamp();

    CEnvironment* environment_;
    std::vector<RobotDof> dofs_;
    std::uint64_t dofsStamp_ = 0;
    int configSize_ = 0;
    int numTranslations_ = 0;
    int numRotations_ = 0;
    RobotType robotType_ = RobotType::Unknown;
    std::string name_;
    int rootGroup_ = -1;
};

} // namespace planex
