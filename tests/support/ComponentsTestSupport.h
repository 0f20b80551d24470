#pragma once

// A component set wired as the planner wires it, over the shipped data (robots/, scenes/),
// with the default corridor scene built.

#include "core/MessageLog.h"
#include "environment/CEnvironment.h"
#include "environment/Construction.h"
#include "planner/PRMComponents.h"
#include "robots/Robot.h"
#include "util/XMLParser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace planex::testing
{

/// The repository's data directories lie at "../" from this directory.
inline std::string dataBaseDirectory()
{
    return std::string(PLANEX_SOURCE_DIR) + "/tests/";
}

class ComponentsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        components_ = std::make_unique<PRMComponents>(false, dataBaseDirectory());
        auto* construction = components_->getConstruction()->activeAs<Construction>();
        construction->construct(components_->getEnvironment());
        components_->getRobot()->setWorkspaceBounds(construction->getWorkspaceSize());
    }

    /// Reads a family element as a problem file would.
    void readFamily(PRMComponent& family, const std::string& element)
    {
        const XMLParser parser = XMLParser::fromString(element);
        ASSERT_TRUE(family.fromXMLNode(parser.getRoot()));
    }

    const std::vector<std::string>& messages() const
    {
        return components_->getLog()->getMessages();
    }

    std::unique_ptr<PRMComponents> components_;
};

} // namespace planex::testing
