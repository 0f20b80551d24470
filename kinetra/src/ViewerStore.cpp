/*
 * Keeps the viewer's per-group visibility and colour, per-object colours, camera, view options,
 * suspend depth and time-ordered key states, and flattens them with the scene tree into a
 * ViewerSnapshot. The setters write into maps keyed by scene id, and the listener callbacks keep
 * those maps in step when the scene removes or copies a group or object. snapshot walks the tree
 * depth-first from the root with an explicit stack. Each step carries down whether every ancestor
 * is visible and the nearest ancestor colour, so a group's entry and then its objects can be
 * emitted in one pass.
 */
#include "ViewerStore.h"

#include <algorithm>

namespace kinetra::detail
{

namespace
{

// Shown for objects when neither they nor any group above them has a colour.
constexpr ViewerColor kDefaultColor{0.7f, 0.7f, 0.7f, 1.0f};

// Narrows each double coordinate to float, so values lose precision beyond float's range of about
// seven digits.
ViewerVector toViewer(const Vec3& v)
{
    return {static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z())};
}

// The output order is x, y, z, w, with w last.
std::array<float, 4> toViewer(const Quat& q)
{
    return {static_cast<float>(q.x()), static_cast<float>(q.y()), static_cast<float>(q.z()),
            static_cast<float>(q.w())};
}

// Keeps states sorted by ascending time, and a state with exactly the same time replaces the
// stored one. For example, with times [0, 1, 3], inserting 2 gives [0, 1, 2, 3], and inserting
// another 1 overwrites the old 1.
template <typename State> void insertByTime(std::vector<State>& states, const State& state)
{
    auto it = std::lower_bound(states.begin(), states.end(), state.time,
                               [](const State& s, float time) { return s.time < time; });
    if (it != states.end() && it->time == state.time)
        *it = state;
    else
        states.insert(it, state);
}

} // namespace

// operator[] creates the entry when missing; an existing entry keeps its colour and only its
// visibility is overwritten.
void ViewerStore::groupCreated(int id, bool visible)
{
    groups_[id].visible = visible;
}

// An id with no entry gets one, with no colour.
void ViewerStore::setGroupVisible(int id, bool visible)
{
    groups_[id].visible = visible;
}

void ViewerStore::setGroupColor(int id, const ViewerColor& color)
{
    groups_[id].color = color;
}

// Uses find rather than operator[] so that clearing an unknown group adds no entry.
void ViewerStore::clearGroupColor(int id)
{
    const auto it = groups_.find(id);
    if (it != groups_.end())
        it->second.color.reset();
}

void ViewerStore::setObjectColor(int id, const ViewerColor& color)
{
    objectColors_[id] = color;
}

void ViewerStore::clearObjectColor(int id)
{
    objectColors_.erase(id);
}

// Key states are kept per group, so groupRemoved and clearGroupKeyStates can drop one group's
// states without touching the others.
void ViewerStore::addGroupKeyState(const ViewerGroupKeyState& state)
{
    insertByTime(groupKeys_[state.group], state);
}

void ViewerStore::addViewKeyState(const ViewerViewKeyState& state)
{
    insertByTime(viewKeys_, state);
}

// Drops both the visibility and colour and the key states, so a later id reuse starts from
// defaults.
void ViewerStore::groupRemoved(int id)
{
    groups_.erase(id);
    groupKeys_.erase(id);
}

void ViewerStore::objectRemoved(int id)
{
    objectColors_.erase(id);
}

// Copies visibility and colour only, not key states. When the source has no entry, any entry for
// the target is left as it was.
void ViewerStore::groupCopied(int from, int to)
{
    const auto it = groups_.find(from);
    if (it != groups_.end())
        groups_[to] = it->second;
}

// When the source has no own colour, the target's colour map is left as it was.
void ViewerStore::objectCopied(int from, int to)
{
    const auto it = objectColors_.find(from);
    if (it != objectColors_.end())
        objectColors_[to] = it->second;
}

// Overwrites result completely. Group keys come out grouped by ascending group id (the std::map
// order), and each group's states stay sorted by time.
void ViewerStore::snapshot(SceneTree& tree, ViewerSnapshot& result)
{
    result = ViewerSnapshot();
    result.showViewer = showViewer_;
    result.suspendDepth = suspendDepth_;
    result.camera = camera_;
    result.viewOptions.assign(viewOptions_.begin(), viewOptions_.end());
    for (const auto& [group, states] : groupKeys_)
        result.groupKeys.insert(result.groupKeys.end(), states.begin(), states.end());
    result.viewKeys = viewKeys_;

    // shown is true only when every ancestor is visible; inherited is the colour of the nearest
    // ancestor that has one.
    struct Pending
    {
        Group* group;
        bool shown;
        std::optional<ViewerColor> inherited;
    };
    // The root starts shown and without an inherited colour.
    std::vector<Pending> stack{{&tree.root(), true, std::nullopt}};
    while (!stack.empty())
    {
        const Pending current = stack.back();
        stack.pop_back();
        Group& group = *current.group;
        // Refreshes the world transform before worldLinear and worldTranslation are read below.
        // Parents are always popped before their children.
        tree.updateGroupWorld(group);
        const auto view = groups_.find(group.id);
        // A group with no stored entry counts as visible.
        const bool visible = view == groups_.end() || view->second.visible;
        // A group's own colour overrides the one inherited from above, and the result is what its
        // objects and children fall back to.
        std::optional<ViewerColor> color = current.inherited;
        if (view != groups_.end() && view->second.color)
            color = view->second.color;

        ViewerGroup& entry = result.groups.emplace_back();
        entry.id = group.id;
        entry.parent = group.parent != nullptr ? group.parent->id : -1;
        entry.label = group.label;
        entry.visible = visible;
        // A group is shown only when it and all its ancestors are visible; visible alone reflects
        // just its own flag.
        entry.shownInViewer = current.shown && visible;
        // hasColor reports only the group's own colour; an inherited colour leaves it false and
        // the colour zero-initialised.
        entry.hasColor = view != groups_.end() && view->second.color.has_value();
        entry.color = entry.hasColor ? *view->second.color : ViewerColor{};
        entry.position = toViewer(group.position);
        entry.quaternion = toViewer(group.rotation);
        entry.scaling = toViewer(group.scaling);
        // Writes a column-major 4x4 matrix: element (row, column) goes to column * 4 + row. The
        // linear part fills the upper 3x3 block and the translation fills indices 12 to 14.
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row)
                entry.worldMatrix[column * 4 + row] =
                    static_cast<float>(group.worldLinear(row, column));
        for (int row = 0; row < 3; ++row)
            entry.worldMatrix[12 + row] = static_cast<float>(group.worldTranslation[row]);
        entry.worldMatrix[15] = 1.0f;

        for (const Object* object : group.objects)
        {
            ViewerObject& item = result.objects.emplace_back();
            item.id = object->id;
            item.group = group.id;
            item.label = object->label;
            item.centre = toViewer(object->centre);
            item.quaternion = toViewer(object->rotation);
            const Shape& shape = object->shape;
            switch (shape.type)
            {
            case ShapeType::Sphere:
                item.shape = ViewerShape::Sphere;
                item.radius = static_cast<float>(shape.radius);
                break;
            case ShapeType::Box:
                item.shape = ViewerShape::Box;
                item.size = toViewer(shape.size);
                break;
            case ShapeType::Cylinder:
                item.shape = ViewerShape::Cylinder;
                item.radius = static_cast<float>(shape.radius);
                item.height = static_cast<float>(shape.height);
                break;
            case ShapeType::Polyline:
                item.shape = ViewerShape::Polyline;
                item.lineCounts = shape.lineCounts;
                // Points are flattened as x, y, z triples, so point k occupies floats 3k to 3k+2.
                for (const Vec3& p : shape.points)
                    for (int axis = 0; axis < 3; ++axis)
                        item.points.push_back(static_cast<float>(p[axis]));
                break;
            case ShapeType::Mesh:
                item.shape = ViewerShape::Mesh;
                for (const Vec3& p : shape.mesh->vertices())
                    for (int axis = 0; axis < 3; ++axis)
                        item.points.push_back(static_cast<float>(p[axis]));
                // Each face's vertex indices are appended in turn to one flat index list.
                for (const MeshData::Face& face : shape.mesh->faces())
                    item.triangles.insert(item.triangles.end(), face.begin(), face.end());
                break;
            }
            // Colour precedence is the object's own colour, then the nearest group colour on the
            // path from the root, then kDefaultColor.
            const auto own = objectColors_.find(object->id);
            item.hasOwnColor = own != objectColors_.end();
            item.color = item.hasOwnColor ? own->second : color.value_or(kDefaultColor);
        }
        // Children in reverse so that they come out in creation order.
        for (auto it = group.children.rbegin(); it != group.children.rend(); ++it)
            stack.push_back({*it, entry.shownInViewer, color});
    }
}

} // namespace kinetra::detail
