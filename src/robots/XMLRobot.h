#pragma once

#include "robots/Robot.h"

#include <filesystem>
#include <memory>
#include <string>

namespace planex
{

class XMLParser;

/// A rigid or articulated robot whose geometry is a scene file and whose DOFs come from the
/// lookup-table entry of that file: in a "RobotLookupTable.xml" next to the file when that
/// one has an entry for it, else in the global table. Its component name is the label of its
/// root group.
class XMLRobot : public Robot
{
public:
    /// Loads `file` as a scene under the environment's "Robots" group and reads the first
    /// lookup-table entry for it. Without an entry, or when its root group does not exist
    /// after loading, a warning is issued and the robot has no description (the family
    /// refuses it).
    XMLRobot(const std::string& file, LocalPlanner* localPlanners, CEnvironment* environment);
    ~XMLRobot() override;

    /// Reads a lookup-table entry: "Description", "DOFS" and "Name" (the name is taken when
    /// the robot is made). Always true.
    bool fromXMLNode(XMLNode* node) override;

    const std::string& getDescription() const { return description_; }

private:
    /// The lookup table, read before the robot exists because its entry names the robot.
    struct Entry
    {
        std::unique_ptr<XMLParser> table;
        XMLNode* node = nullptr;
        std::string name;
    };
    /// The entry for `file` in the definition file next to it, else in the global table.
    static Entry findEntry(const std::string& file, const CEnvironment& environment);
    /// The entry of `table` whose "filename" is `file` or names the file at `robotPath`.
    static Entry findEntryIn(const std::string& table, const std::string& file,
                             const std::filesystem::path& robotPath);

    XMLRobot(const std::string& file, LocalPlanner* localPlanners, CEnvironment* environment,
             Entry entry);

    std::string description_;
};

} // namespace planex
