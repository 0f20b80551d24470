#pragma once

#include "core/PRMComponent.h"

#include <string>

namespace planex
{

class MessageLog;

/// The "Adding method" family and the base class of its methods. A method decides when the
/// queries enter the roadmap (before construction, at query time, never) or whether the path
/// is read from a file instead of searched for. Every method carries the display switches
/// that query answering, optimization and animation read.
class QueryAdding : public PRMComponent
{
public:
    /// The family: creates its methods in catalogue order, the first one active.
    explicit QueryAdding(MessageLog* log);

    /// True when the queries are put into the roadmap before construction starts, so that
    /// the roadmap grows towards them.
    virtual bool addsQueriesInConstruction() const;
    /// True when the path is read from the file named by "Filename" instead of searched.
    virtual bool pathFromFile() const;
    /// False when there is nothing to answer at all.
    virtual bool hasQueries() const;

    /// The active method, or null.
    QueryAdding* getActiveAdding() const;

    bool getDrawPath() const { return drawPath_; }
    bool getDrawOptimizedPath() const { return drawOptimizedPath_; }
    bool getUpdateCameraView() const { return updateCameraView_; }
    /// The path file of a method that reads one; empty for the others.
    const std::string& getFilename() const { return fileName_; }

protected:
    /// A method of the family, with the display switches every method has.
    explicit QueryAdding(std::string methodName);

    std::string fileName_;

private:
    bool drawPath_ = true;
    bool drawOptimizedPath_ = true;
    bool updateCameraView_ = false;
};

} // namespace planex
