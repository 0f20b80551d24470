#pragma once

#include "environment/Construction.h"

#include <string>

namespace planex
{

/// "Load from file": loads a scene file through the collision layer, optionally walls the
/// workspace in, and places the loaded scene with a translation, rotation and scaling.
class ConstructionXML : public Construction
{
public:
    ConstructionXML();

    void construct(CEnvironment* environment) override;

private:
    std::string fileName_;
    bool createBoundingBox_ = true;
};

} // namespace planex
