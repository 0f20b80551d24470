#pragma once

#include "core/PRMComponent.h"
#include "util/CVector.h"

#include <string>

namespace planex
{

class CEnvironment;
class MessageLog;

/// The "Construction" family: fills the environment's "Scene" group with the obstacles of
/// the problem and fixes the size of the workspace. Base class of its methods.
class Construction : public PRMComponent
{
public:
    /// The family: creates its methods in catalogue order, the first one active.
    explicit Construction(MessageLog* log);

    /// Extent of the workspace along x, y and (when present) z, centred at the origin.
    virtual const CVector& getWorkspaceSize() const;
    /// Translation, rotation (radians) and scaling applied to the loaded scene.
    virtual const CVector& getTransformation() const;
    /// Builds the scene into `environment`; the base builds nothing.
    virtual void construct(CEnvironment* environment);

    /// Width of the drawn workspace outline.
    float getOutlineWidth() const { return outlineWidth_; }

protected:
    /// A method of the family.
    explicit Construction(std::string methodName) : PRMComponent(std::move(methodName)) {}

    CVector workspaceSize_;
    CVector transformation_;
    float outlineWidth_ = 1.0f;
};

} // namespace planex
