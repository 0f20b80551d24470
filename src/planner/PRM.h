#pragma once

#include "core/PRMEvent.h"
#include "planner/PathChecker.h"
#include "util/CVector.h"
#include "util/RotationFormat.h"
#include "util/XMLInterface.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace planex
{

class CVertex;
class PRMComponent;
class PRMComponents;
class Statistic;

/// The planner: the one object a host creates. It owns the whole component set and drives
/// the stages (load a problem, build the scene, build the roadmap, answer the query, optimize
/// the path). A host may run a construction stage on a worker thread and call `requestStop`
/// and `isRunning` from another; nothing else may run concurrently with it.
class PRM : public XMLInterface
{
public:
    explicit PRM(bool visualise);
    /// Requests a stop, waits until the construction loop has ended, then destroys the set.
    ~PRM() override;

    // A planner owns its component set alone; copies would share or duplicate it, and the
    // stop flags cannot be handed over while a worker thread may be reading them.
    PRM(const PRM&) = delete;
    PRM& operator=(const PRM&) = delete;
    PRM(PRM&&) = delete;
    PRM& operator=(PRM&&) = delete;

    /// Returns the planner to an empty roadmap, path and timing; `PRM_EVENT_LOAD` also
    /// deletes the query configurations.
    void reset(PRM_EVENT event);

    void requestStop() { stopRequested_ = true; }
    bool isRunning() const { return running_; }
    /// A stop requested while nothing runs stays set until the next reset or loop end.
    bool isStopRequested() const { return stopRequested_; }

    /// The family named exactly `name` ("Local planner", "Adding method", ...), or null.
    PRMComponent* getComponent(std::string name) const;

    /// Removes the robots imported by a problem file from the scene and the robot family.
    void removeRobots();

    /// Builds the scene with the active scene-construction method.
    void createEnvironment();

    /// Starts a new roadmap (putting the queries in first when the adding method says so)
    /// and builds it until the termination criterion, a stop request or a message ends it.
    void createPRM(Statistic* statistic);
    /// Extends the current roadmap, or loads it from a graph file when the graph
    /// construction method says so.
    void addToPRM(Statistic* statistic);
    /// How far the construction in progress is, 0..100, by the active termination criterion;
    /// safe to ask from another thread while `createPRM` runs.
    int getConstructionProgress() const;

    /// Searches the roadmap for a path of the first query (or reads the path file); true
    /// when a path exists afterwards or there is nothing to answer.
    bool queryPRM(Statistic* statistic);

    /// Improves the current path (or the query path) with the active optimizer.
    void optimizePath(Statistic* statistic);

    /// Builds the key states that play the path back with the robot's animation copy;
    /// `timeStep` in milliseconds. `text` is neither read nor written.
    void animate(float stepSize, float timeStep, std::string& text);

    /// Plays the current path back like `animate`, with a step and time step chosen so that
    /// the playback lasts about `seconds`. Nothing without visualisation or without a path
    /// of two configurations; the current path stays as it was.
    void animateOver(float seconds);

    /// Writes what the viewer state holds into `directory` (made when missing): scene.glb (a
    /// glTF 2.0 file), view.html (a page showing it, see `ViewPage`) and, for a planar
    /// problem (a robot moving in x and y, turning about z at most), top.svg. Every stage
    /// display (roadmap, query path, optimized path, animation) is shown first and the robot
    /// itself hidden. Without a camera set by the problem the view frames the animation.
    /// `title` names the problem in the legend and `note` adds a line to it. Returns the
    /// files written; nothing, with the reason in `problem`, when visualisation is off, the
    /// viewer script cannot be found or a file cannot be written.
    std::vector<std::string> writeView(const std::string& directory, const std::string& title,
                                       const std::string& note, std::string& problem);

    /// Checks every motion of `path` with the active robot's edge test and with a walk that
    /// tests configurations at most `step` apart (0 or less: a thousandth of the workspace
    /// diagonal). Needs the environment (`createEnvironment`). When the path cannot be
    /// checked, says why in `problem` and returns nothing.
    std::vector<MotionCheck> checkPath(const std::vector<CVector>& path, float step,
                                       std::string& problem);

    /// Records the measurements of the stage named by `event` (2 to 6) in `statistic`.
    void getStatistics(Statistic* statistic, PRM_EVENT event);

    /// Samples the scene with the active sampler and robot: the share of free samples
    /// (collision-free, or with positive clearance when `collisionTest` is false) in
    /// percent and the milliseconds per test.
    void getEnvironmentStatistics(float& freePercentage, float& timePerTest,
                                  std::string& samplerName, std::string& robotName,
                                  bool collisionTest);

    /// Reads a problem file; false (with a message) when it cannot be read.
    bool loadXML(const std::string& fileName) override;
    bool fromXMLNode(XMLNode* node) override;
    XMLNode* toXMLNode(bool all) override;

    /// Writes the current path, or the query path when there is none, as a "Path" file with
    /// the active robot's rotations in `format`. The Euler form is named by the root's
    /// "rotation" attribute; the quaternion form writes the file as it has always been.
    bool savePath(const std::string& fileName, RotationFormat format = RotationFormat::Quaternion);
    /// Reads a path file, in the rotation format its root's "rotation" attribute names
    /// (quaternion without one); false (current path unchanged) when it has no complete
    /// document, names no known format, has no configuration, a node that is not a list of
    /// numbers or a configuration that the active robot does not admit (`RobotInfo::admits`).
    bool loadPath(const std::string& fileName);
    /// The rotation format of the last path file read.
    RotationFormat getPathFormat() const { return pathFormat_; }
    /// `configuration` of the active robot written in `format` (unchanged without a robot).
    CVector inFormat(const CVector& configuration, RotationFormat format) const;
    bool saveGraph(const std::string& fileName);
    bool loadGraph(const std::string& fileName);

    /// The current path, or the query path when the current path is empty.
    std::vector<CVector> getPath() const;

    /// The user-facing messages appended so far, oldest first.
    const std::vector<std::string>& getMessages() const;
    void clearMessages();

    /// The parent of the executable's directory with a trailing '/'; relative data file
    /// names ("../robots/...") are resolved against it.
    const std::string& getBaseDirectory() const { return baseDirectory_; }

    /// The base directory for an executable at `executablePath` (exposed for tests).
    static std::string baseDirectoryOf(const std::string& executablePath);

private:
    /// Sets the stop request and sleeps until the construction loop has ended.
    void waitUntilStopped();

    /// `loadPath`, saying in `problem` what is wrong with a file it refuses.
    bool readPath(const std::string& fileName, std::string& problem);
    /// Says which motion of `path` collides (or why it cannot be checked); empty when the
    /// robot can follow it.
    std::string firstCollisionOf(const std::vector<CVector>& path);

    bool addVertex(CVector* configuration, bool queryVertex, bool alreadyFree);
    void addToGraph(CVertex* vertex, bool queryVertex);
    /// True when the edge a-b is wanted although it closes a cycle: the roadmap offers no
    /// path between them within the neighbor method's cycle factor.
    bool cycleEdgeWanted(CVertex* a, CVertex* b);
    /// Puts the queries into the roadmap once per roadmap. With `connectNow` each query
    /// vertex is joined at once to its nearest reachable vertex, as "In query phase" does.
    bool addQueries(bool connectNow);
    /// False for the vertex itself and for a vertex `a` is already joined to.
    static bool canConnect(const CVertex& a, const CVertex& b);
    /// Replaces the roadmap with a graph file and puts queries that pointed into the old
    /// roadmap into the new one; false when the file cannot be read (the roadmap is then
    /// empty or unchanged, see `readGraphFile`) or holds a configuration the active robot
    /// does not admit (the roadmap is then empty).
    bool replaceRoadmap(const std::string& fileName, std::string& problem);
    bool connectStartToGoal();

    void drawRoadmap(int edgeForm);
    void showPath(const std::vector<CVector>& path);
    void measurePath(const std::vector<CVector>& path, float& translation, float& rotation);
    void recordClearance(const std::vector<CVector>& path, Statistic* statistic);

    bool visualise_;
    uint32_t constructionTime_ = 0;
    uint32_t queryTime_ = 0;
    float smoothedRotationLength_ = 0.0f;
    float smoothedTranslationLength_ = 0.0f;
    float queryTranslationLength_ = 0.0f;
    float queryRotationLength_ = 0.0f;
    std::vector<CVector> path_;
    RotationFormat pathFormat_ = RotationFormat::Quaternion;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopRequested_{false};
    bool queriesAdded_ = false;
    std::string baseDirectory_;
    std::unique_ptr<PRMComponents> components_;
};

} // namespace planex
