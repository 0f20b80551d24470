/*
 * Holds the viewer-side settings and key states between scene changes and turns them, together
 * with the scene tree, into snapshots.
 */
#pragma once

// What the layer keeps for a viewer while visualisation is on: colours, visibility, camera,
// view options, suspend state and key states. Exists only with visualisation on.

#include "SceneTree.h"
#include "kinetra/ViewerState.h"

#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

namespace kinetra::detail
{

// Listens to the scene so that removed or copied groups and objects carry their viewer settings
// along or drop them.
class ViewerStore : public SceneListener
{
public:
    // showViewer is only passed through into each snapshot.
    explicit ViewerStore(bool showViewer) : showViewer_(showViewer) {}

    void groupCreated(int id, bool visible);
    void setGroupVisible(int id, bool visible);
    void setGroupColor(int id, const ViewerColor& color);
    void clearGroupColor(int id);
    void setObjectColor(int id, const ViewerColor& color);
    void clearObjectColor(int id);

    // Suspends nest as a counter; resume never takes it below zero, so extra resumes are harmless.
    void suspend() { ++suspendDepth_; }
    void resume() { suspendDepth_ = std::max(0, suspendDepth_ - 1); }
    // A set, so repeating an option stores it once.
    void setViewOption(int option) { viewOptions_.insert(option); }
    void setCamera(const ViewerCamera& camera) { camera_ = camera; }
    const ViewerCamera& camera() const { return camera_; }

    void addGroupKeyState(const ViewerGroupKeyState& state);
    void clearGroupKeyStates(int group) { groupKeys_.erase(group); }
    void addViewKeyState(const ViewerViewKeyState& state);
    void clearViewKeyStates() { viewKeys_.clear(); }

    void snapshot(SceneTree& tree, ViewerSnapshot& result);

    void groupRemoved(int id) override;
    void objectRemoved(int id) override;
    void groupCopied(int from, int to) override;
    void objectCopied(int from, int to) override;

private:
    // The defaults match how snapshot treats a group with no entry: visible and without its own
    // colour.
    struct GroupView
    {
        bool visible = true;
        std::optional<ViewerColor> color;
    };

    bool showViewer_ = false;
    int suspendDepth_ = 0;
    ViewerCamera camera_;
    std::set<int> viewOptions_;
    std::unordered_map<int, GroupView> groups_;
    std::unordered_map<int, ViewerColor> objectColors_;
    std::map<int, std::vector<ViewerGroupKeyState>> groupKeys_;
    std::vector<ViewerViewKeyState> viewKeys_;
};

} // namespace kinetra::detail
