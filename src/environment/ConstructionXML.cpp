#include "environment/ConstructionXML.h"

#include <cmath>

#include "core/MessageLog.h"
#include "environment/CEnvironment.h"
#include "kinetra/Kinetra.h"

namespace planex
{

namespace
{
constexpr float kLargestTransformationValue = 1e6f;
constexpr float kSmallestScaling = 1e-6f;
} // namespace

ConstructionXML::ConstructionXML() : Construction(std::string("Load from file"))
{
    parameters_.addVectorScalar("Size of workspace", "40 40 40", "1 1 1", "10000 10000 10000",
                                &workspaceSize_);
    parameters_.addString("Filename", "../scenes/corridor.xml", "", "", &fileName_);
    parameters_.addBool("Create bounding box", "1", "0", "10", &createBoundingBox_);
    parameters_.addVectorScalar("Transformation (t r s)", "", "", "", &transformation_);
    parameters_.addScalar("Width outline bounding box", "1", "0", "10", &outlineWidth_);
}

void ConstructionXML::construct(CEnvironment* environment)
{
    const int scene = environment->getSceneGroup();
    environment->emptyGroup(scene);

    int target = scene;
    if (!createBoundingBox_)
    {
        environment->setWallsGroup(-1);
    }
    else
    {
        // The walls stay aligned with the workspace: the scene is loaded (and transformed)
        // under its own "Data" group beside them.
        const int walls = environment->createGroup("Solid wireframe", scene, 1);
        environment->setWallsGroup(walls);
        environment->setVisibility(walls, false);
        environment->setGroupColor(walls, 1.0f, 1.0f, 1.0f, 1.0f);
        target = environment->createGroup("Data", scene, 1);
    }

    // The scene's own sizes are bounded by its loader; the transformation must keep them so:
    // the collision structures lose all precision beyond that (a scene scaled by 1e30 collided
    // with nothing), and a scaling of zero flattens every obstacle.
    const CVector& t = transformation_;
    for (std::size_t i = 0; i < t.size(); ++i)
    {
        const bool scaling = i >= 6 && i < 9;
        if (!(std::fabs(t[i]) <= kLargestTransformationValue) ||
            (scaling && !(std::fabs(t[i]) >= kSmallestScaling)))
        {
            getLog()->addMessage("Error loading file " + fileName_ +
                                 ": \"Transformation (t r s)\" value " + std::to_string(i + 1) +
                                 " is out of range (at most 1e6 in size; a scaling at least " +
                                 "1e-6)");
            return;
        }
    }

    std::string cause;
    const int rc = environment->loadScene(fileName_, target, &cause);
    if (rc < 0)
    {
        // The code name, then the layer's own account (file, line and cause) when it has one.
        getLog()->addMessage("Error loading file " + fileName_ + " (" + KIN_ErrorName(rc) +
                             (cause.empty() ? "" : ": " + cause) + ")");
        return;
    }

    if (t.size() >= 3)
        environment->setPosition(target, t[0], t[1], t[2]);
    else
        environment->setPosition(target, 0.0f, 0.0f, 0.0f);
    if (t.size() >= 6)
        environment->setOrientation(target, t[3], t[4], t[5]);
    else
        environment->setOrientation(target, 0.0f, 0.0f, 0.0f);
    if (t.size() >= 9)
        environment->setScaling(target, t[6], t[7], t[8]);
    else
        environment->setScaling(target, 1.0f, 1.0f, 1.0f);
}

} // namespace planex
