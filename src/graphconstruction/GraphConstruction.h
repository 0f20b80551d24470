#pragma once

#include "core/PRMComponent.h"

#include <string>

namespace planex
{

class MessageLog;

/// The "Graph construction" family (how a roadmap comes into being: built by the sampling
/// loop or loaded from a graph file) and the base class of its methods.
class GraphConstruction : public PRMComponent
{
public:
    /// The family: creates its methods in catalogue order, the first one active.
    explicit GraphConstruction(MessageLog* log);

    /// True when the roadmap is built by the construction loop, false when it is loaded
    /// from the graph file "Filename".
    virtual bool fromComponents() const;

    /// The active method, or null.
    GraphConstruction* getActiveGraphConstruction() const;

    /// Above 0 the roadmap is drawn after construction; the value selects the edge form.
    int getDrawGraphMode() const { return drawGraphMode_; }
    /// The graph file of a method that loads one; empty for the others.
    const std::string& getFilename() const { return fileName_; }

protected:
    /// A method of the family, with its "Draw graph" switch.
    explicit GraphConstruction(std::string methodName);

    std::string fileName_;

private:
    int drawGraphMode_ = 0;
};

} // namespace planex
