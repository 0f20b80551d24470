// The layer's public functions: argument checks, then the scene tree, the collision world
// and the viewer store do the work.

#include "kinetra/Kinetra.h"

#include "CollisionWorld.h"
#include "SceneLoader.h"
#include "SceneTree.h"
#include "ViewerStore.h"
#include "kinetra/ViewerState.h"

#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <set>
#include <string>

namespace kinetra::detail
{

namespace
{

// A polyline object may hold this many points; more is a caller's mistake, not a drawing.
constexpr std::int64_t kMaxPolylinePoints = 100'000'000;
// The highest view option KIN_SetViewOptions passes on; any option below 0 or above this returns
// KIN_ILLEGAL_VALUE before the viewer sees it.
constexpr int kMaxViewOption = 31;
// The camera a viewer starts with, and what KIN_GetViewParams reports without one.
const ViewerCamera kDefaultCamera{};

// Holds all state behind the C functions. Members are built in declaration order, so `tree` exists
// before `collision` is handed a reference to it in the initialiser list; moving `collision` above
// `tree` would give CollisionWorld an unbuilt tree.
struct Library
{
    // With visualise false there is no viewer, and every function that needs one returns
    // KIN_VIS_NOT_RUNNING; showViewer only reaches the ViewerStore.
    Library(bool visualise, bool showViewer) : collision(tree)
    {
        if (visualise)
        {
            viewer = std::make_unique<ViewerStore>(showViewer);
            // The tree gets a plain pointer to report scene changes to the store; ownership stays
            // with `viewer`.
            tree.setListener(viewer.get());
        }
    }

    SceneTree tree;
    std::unique_ptr<ViewerStore> viewer; // only with visualisation on
    CollisionWorld collision;
    MeshImportOptions meshImport; // set by KIN_SetMeshImportOptions
    // The number of KIN_Initialisation calls not yet matched by KIN_End; the call that creates the
    // library counts as the first.
    int sessions = 1;
    // True only while `result` holds the outcome of the latest closest-pair or penetration query;
    // both queries clear it first, so a failed query leaves nothing stale for KIN_GetResults.
    bool haveResult = false;
    KIN_Result result{};
};

// Null before the first KIN_Initialisation and after the last KIN_End; `guarded` then answers
// KIN_NOT_INIT.
std::unique_ptr<Library> library;
// Kept outside Library, so the text survives KIN_End and can be read when no library exists;
// KIN_LastErrorText hands out its buffer.
std::string lastErrorText;

// No exception may cross the C interface; internal failures are reported as code -4.
constexpr int kInternalError = -4;

// Wraps every call that needs the library: checks it exists, runs `body`, and turns any exception
// into kInternalError. A std::exception leaves its message in lastErrorText; other exceptions
// leave the text as it was.
template <typename Body> int guarded(Body&& body) noexcept
{
    try
    {
        if (!library)
            return KIN_NOT_INIT;
        return body(*library);
    }
    catch (const std::exception& exception)
    {
        lastErrorText = exception.what();
        return kInternalError;
    }
    catch (...)
    {
        return kInternalError;
    }
}

// True when no value is NaN or infinite; used for scalar arguments before they reach the tree or
// viewer.
bool finite(std::initializer_list<float> values)
{
    for (float value : values)
        if (!std::isfinite(value))
            return false;
    return true;
}

// Reads exactly `count` floats, so the caller must supply at least that many; a count of 0 or less
// reads nothing and returns true.
bool finiteArray(const float* values, int count)
{
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

Vec3 vec(float x, float y, float z)
{
    return Vec3(x, y, z);
}

// A null label and an empty string give the same text, so both are looked up and stored as the
// same label.
std::string labelText(const char* label)
{
    return label == nullptr ? std::string() : label;
}

// A placeable group: exists and is not the root.
int placeable(Library& lib, int id, Group*& group)
{
    // The root is the only group without a parent; it exists but cannot be moved, scaled or
    // destroyed, so it gets KIN_ILLEGAL_VALUE rather than KIN_NO_SUCH_GROUP.
    group = lib.tree.group(id);
    if (group == nullptr)
        return KIN_NO_SUCH_GROUP;
    if (group->parent == nullptr)
        return KIN_ILLEGAL_VALUE;
    return KIN_OK;
}

// Runs `body` (library, group) on the placeable group `id` under `guarded`; a missing group
// or the root ends the call with its code.
template <typename Body> int guardedPlaceable(int id, Body&& body) noexcept
{
    // `body` runs only when the group passed `placeable`; otherwise that check's code is returned
    // unchanged.
    return guarded(
        [&](Library& lib) -> int
        {
            Group* group = nullptr;
            const int rc = placeable(lib, id, group);
            return rc != KIN_OK ? rc : body(lib, *group);
        });
}

// Two groups that a pair query may take.
int queryPair(Library& lib, int idA, int idB, Group*& a, Group*& b)
{
    // Checks run in a fixed order, which decides the code reported when several fail: missing
    // group, then nesting in either direction, then collision capability. These are the
    // preconditions CollisionWorld states for pair queries.
    a = lib.tree.group(idA);
    b = lib.tree.group(idB);
    if (a == nullptr || b == nullptr)
        return KIN_NO_SUCH_GROUP;
    if (SceneTree::inSubtree(*a, *b) || SceneTree::inSubtree(*b, *a))
        return KIN_GROUPS_IN_SAME_SUBTREE;
    if (!SceneTree::collisionCapable(*a) || !SceneTree::collisionCapable(*b))
        return KIN_GROUP_NOT_COL_CAPABLE;
    return KIN_OK;
}

// Clamps each channel into [0, 1], e.g. (1.5, -0.2, 0.5, 2) becomes (1, 0, 0.5, 1). Callers reject
// non-finite input first, because std::clamp returns NaN unchanged.
ViewerColor color(float r, float g, float b, float a)
{
    auto unit = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    return {unit(r), unit(g), unit(b), unit(a)};
}

// Clears the own colours of the group's objects, of every descendant group and of their objects,
// but not of `group` itself, which the caller has just set.
void clearColorsBelow(ViewerStore& viewer, const Group& group)
{
    for (const Object* object : group.objects)
        viewer.clearObjectColor(object->id);
    for (const Group* child : group.children)
    {
        viewer.clearGroupColor(child->id);
        clearColorsBelow(viewer, *child);
    }
}

// Only descendants are touched; the caller sets the group itself.
void setVisibilityBelow(ViewerStore& viewer, const Group& group, bool visible)
{
    for (const Group* child : group.children)
    {
        viewer.setGroupVisible(child->id, visible);
        setVisibilityBelow(viewer, *child, visible);
    }
}

// Descendants only; KIN_ClearGroupKeyStates clears the group itself before calling this.
void clearKeyStatesBelow(ViewerStore& viewer, const Group& group)
{
    for (const Group* child : group.children)
    {
        viewer.clearGroupKeyStates(child->id);
        clearKeyStatesBelow(viewer, *child);
    }
}

// Builds a loaded scene description under `target`, depth first: the level's objects first, then
// each subgroup, whose placement, clearance and viewer entry are all set before its own contents
// are built.
void instantiate(Library& lib, const SceneGroupDescription& description, Group& target)
{
    for (const SceneObjectDescription& objectDescription : description.objects)
    {
        Object& object = lib.tree.addObject(target, objectDescription.shape,
                                            objectDescription.centre, objectDescription.label);
        // The rotation call is skipped when the quaternion's coefficients are approximately the
        // identity's, so objects without a rotation in the file only get a centre.
        if (!objectDescription.rotation.coeffs().isApprox(Quat::Identity().coeffs()))
            lib.tree.setObjectRotation(object, objectDescription.rotation);
        if (lib.viewer && objectDescription.color)
            lib.viewer->setObjectColor(object.id, *objectDescription.color);
    }
    for (const SceneGroupDescription& groupDescription : description.groups)
    {
        Group& group =
            lib.tree.createGroup(target, groupDescription.label, groupDescription.collisionFlag);
        lib.tree.setPosition(group, groupDescription.position);
        lib.tree.setRotation(group, groupDescription.rotation);
        lib.tree.setScaling(group, groupDescription.scaling);
        lib.tree.setClearance(group, groupDescription.clearance);
        if (lib.viewer)
        {
            // Registered with the viewer before its colour is set, the same order KIN_CreateGroup
            // and KIN_SetGroupColor give a group made by hand.
            lib.viewer->groupCreated(group.id, groupDescription.visible);
            if (groupDescription.color)
                lib.viewer->setGroupColor(group.id, *groupDescription.color);
        }
        instantiate(lib, groupDescription, group);
    }
}

// The group ids come from the objects' own groups, which may be descendants of the queried groups
// rather than those groups. Points and distance are narrowed to float.
void storeResult(Library& lib, const PairResult& pair)
{
    KIN_Result& record = lib.result;
    record.groupA = pair.objectA->group->id;
    record.objectA = pair.objectA->id;
    record.groupB = pair.objectB->group->id;
    record.objectB = pair.objectB->id;
    for (int axis = 0; axis < 3; ++axis)
    {
        record.pointA[axis] = static_cast<float>(pair.pointA[axis]);
        record.pointB[axis] = static_cast<float>(pair.pointB[axis]);
    }
    record.distance = static_cast<float>(pair.distance);
    lib.haveResult = true;
}

} // namespace

} // namespace kinetra::detail

using namespace kinetra;
using namespace kinetra::detail;

// ---- Codes and lifetime ---------------------------------------------------------------------

extern "C" const char* KIN_ErrorName(int code)
{
    // Needs no library and returns string literals, so the pointer stays valid for the program's
    // life; any code not listed gives UNKNOWN_ERROR.
    switch (code)
    {
    case KIN_OK:
        return "OK";
    case KIN_NOT_INIT:
        return "NOT_INIT";
    case KIN_NO_SUCH_GROUP:
        return "NO_SUCH_GROUP";
    case KIN_NO_SUCH_PARENT_GROUP:
        return "NO_SUCH_PARENT_GROUP";
    case KIN_NO_SUCH_OBJECT:
        return "NO_SUCH_OBJECT";
    case KIN_ILLEGAL_VALUE:
        return "ILLEGAL_VALUE";
    case KIN_GROUPS_IN_SAME_SUBTREE:
        return "GROUPS_IN_SAME_SUBTREE";
    case KIN_LABEL_NOT_FOUND:
        return "LABEL_NOT_FOUND";
    case KIN_LABEL_ALREADY_EXISTS:
        return "LABEL_ALREADY_EXISTS";
    case KIN_FILE_ERROR:
        return "FILE_ERROR";
    case KIN_VIS_NOT_RUNNING:
        return "VIS_NOT_RUNNING";
    case KIN_CLONE_IN_SUBGROUP:
        return "CLONE_IN_SUBGROUP";
    case KIN_VIEW_NOT_VISIBLE:
        return "VIEW_NOT_VISIBLE";
    case KIN_GROUPS_DO_NOT_OVERLAP:
        return "GROUPS_DO_NOT_OVERLAP";
    case KIN_GROUP_NOT_COL_CAPABLE:
        return "GROUP_NOT_COL_CAPABLE";
    case KIN_TEXTURE_ERROR:
        return "TEXTURE_ERROR";
    case KIN_ILLEGAL_KEY_STATE:
        return "ILLEGAL_KEY_STATE";
    case KIN_IS_DYNAMIC:
        return "IS_DYNAMIC";
    default:
        return "UNKNOWN_ERROR";
    }
}

// Works without a library; the pointer stays valid only until lastErrorText next changes.
extern "C" const char* KIN_LastErrorText(void)
{
    return lastErrorText.c_str();
}

// Later calls only add a session: their visualise and showViewer arguments are ignored while a
// library exists, and the error text is cleared only when a new library is made.
extern "C" int KIN_Initialisation(int visualise, int showViewer, int /*flags*/)
{
    try
    {
        if (library)
        {
            ++library->sessions;
            return KIN_OK;
        }
        library = std::make_unique<Library>(visualise != 0, showViewer != 0);
        lastErrorText.clear();
        return KIN_OK;
    }
    catch (...)
    {
        return kInternalError;
    }
}

extern "C" int KIN_End(void)
{
    return guarded(
        [](Library& lib) -> int
        {
            // The last session destroys the library with its tree, viewer and collision world;
            // `lib` refers to it, so nothing after the reset may touch `lib`.
            if (--lib.sessions == 0)
                library.reset();
            return KIN_OK;
        });
}

// ---- Viewer ---------------------------------------------------------------------------------

extern "C" int KIN_SuspendVisualisation(void)
{
    return guarded(
        [](Library& lib) -> int
        {
            // Suspending and resuming are forwarded to the store without a view number; any other
            // effect is the store's.
            if (!lib.viewer)
                return KIN_VIS_NOT_RUNNING;
            lib.viewer->suspend();
            return KIN_OK;
        });
}

extern "C" int KIN_ResumeVisualisation(void)
{
    return guarded(
        [](Library& lib) -> int
        {
            if (!lib.viewer)
                return KIN_VIS_NOT_RUNNING;
            lib.viewer->resume();
            return KIN_OK;
        });
}

extern "C" int KIN_SetViewOptions(int view, int option)
{
    return guarded(
        [&](Library& lib) -> int
        {
            if (!lib.viewer)
                return KIN_VIS_NOT_RUNNING;
            // Only view 0 exists; any other number is refused as not visible.
            if (view != 0)
                return KIN_VIEW_NOT_VISIBLE;
            if (option < 0 || option > kMaxViewOption)
                return KIN_ILLEGAL_VALUE;
            lib.viewer->setViewOption(option);
            return KIN_OK;
        });
}

extern "C" int KIN_SetViewParams(int view, float eyeX, float eyeY, float eyeZ, float targetX,
                                 float targetY, float targetZ, float upX, float upY, float upZ)
{
    return guarded(
        [&](Library& lib) -> int
        {
            if (!lib.viewer)
                return KIN_VIS_NOT_RUNNING;
            if (view != 0)
                return KIN_VIEW_NOT_VISIBLE;
            // A zero up vector is refused, since it gives no direction to orient the camera by.
            if (!finite({eyeX, eyeY, eyeZ, targetX, targetY, targetZ, upX, upY, upZ}) ||
                (upX == 0.0f && upY == 0.0f && upZ == 0.0f))
                return KIN_ILLEGAL_VALUE;
            lib.viewer->setCamera(
                ViewerCamera{{eyeX, eyeY, eyeZ}, {targetX, targetY, targetZ}, {upX, upY, upZ}});
            return KIN_OK;
        });
}

// All nine pointers are checked before anything else, even the view number. Without a viewer the
// default camera is still written out and the call returns KIN_VIS_NOT_RUNNING, so the values
// arrive together with that code.
extern "C" int KIN_GetViewParams(int view, float* eyeX, float* eyeY, float* eyeZ, float* targetX,
                                 float* targetY, float* targetZ, float* upX, float* upY, float* upZ)
{
    return guarded(
        [&](Library& lib) -> int
        {
            // Indices 0 to 2 receive the eye, 3 to 5 the target and 6 to 8 the up vector.
            float* out[9] = {eyeX, eyeY, eyeZ, targetX, targetY, targetZ, upX, upY, upZ};
            for (float* p : out)
                if (p == nullptr)
                    return KIN_ILLEGAL_VALUE;
            if (view != 0)
                return KIN_VIEW_NOT_VISIBLE;
            const ViewerCamera& camera = lib.viewer ? lib.viewer->camera() : kDefaultCamera;
            for (int i = 0; i < 3; ++i)
            {
                *out[i] = camera.eye[i];
                *out[3 + i] = camera.target[i];
                *out[6 + i] = camera.up[i];
            }
            return lib.viewer ? KIN_OK : KIN_VIS_NOT_RUNNING;
        });
}

extern "C" int KIN_AddGroupKeyState(int group, float time, const float* position,
                                    const float* orientation, const float* quaternion,
                                    const float* scaling, int flags, int interpolate)
{
    return guarded(
        [&](Library& lib) -> int
        {
            if (!lib.viewer)
                return KIN_VIS_NOT_RUNNING;
            // Any existing group may take key states, the root included, since no placeability
            // check is made.
            if (lib.tree.group(group) == nullptr)
                return KIN_NO_SUCH_GROUP;
            constexpr int kAllParts =
                KIN_KEY_POSITION | KIN_KEY_ORIENTATION | KIN_KEY_QUATERNION | KIN_KEY_SCALING;
            // At least one part must be chosen and no bit outside the four part flags may be set;
            // e.g. flags 0, or any unknown bit, return KIN_ILLEGAL_KEY_STATE.
            if (flags == 0 || (flags & ~kAllParts) != 0 || !std::isfinite(time) || time < 0.0f)
                return KIN_ILLEGAL_KEY_STATE;
            ViewerGroupKeyState state;
            state.group = group;
            state.time = time;
            state.flags = flags;
            state.interpolate = interpolate != 0;
            // Copies one flagged part: a null source is KIN_ILLEGAL_VALUE and a non-finite entry
            // KIN_ILLEGAL_KEY_STATE. Parts whose flag is off are never read, so their pointers may
            // be null.
            auto take = [](const float* source, float* target, int count) -> int
            {
                if (source == nullptr)
                    return KIN_ILLEGAL_VALUE;
                if (!finiteArray(source, count))
                    return KIN_ILLEGAL_KEY_STATE;
                std::copy(source, source + count, target);
                return KIN_OK;
            };
            int rc = KIN_OK;
            // Parts are taken in the order position, orientation, quaternion, scaling; once one
            // fails, `rc` stops the rest and its code is returned.
            if ((flags & KIN_KEY_POSITION) != 0 && rc == KIN_OK)
                rc = take(position, state.position.data(), 3);
            if ((flags & KIN_KEY_ORIENTATION) != 0 && rc == KIN_OK)
                rc = take(orientation, state.orientation.data(), 3);
            if ((flags & KIN_KEY_QUATERNION) != 0 && rc == KIN_OK)
            {
                rc = take(quaternion, state.quaternion.data(), 4);
                // The caller's array is x, y, z, w, the order it is written back in after
                // normalising; the zero-norm test only counts when the copy succeeded. E.g. (0, 0,
                // 2, 0) is stored as (0, 0, 1, 0).
                const Quat q(state.quaternion[3], state.quaternion[0], state.quaternion[1],
                             state.quaternion[2]);
                if (rc == KIN_OK && q.norm() == 0.0)
                    rc = KIN_ILLEGAL_KEY_STATE;
                if (rc == KIN_OK)
                {
                    const Quat unit = q.normalized();
                    state.quaternion = {static_cast<float>(unit.x()), static_cast<float>(unit.y()),
                                        static_cast<float>(unit.z()), static_cast<float>(unit.w())};
                }
            }
            if ((flags & KIN_KEY_SCALING) != 0 && rc == KIN_OK)
                rc = take(scaling, state.scaling.data(), 3);
            if (rc != KIN_OK)
                return rc;
            lib.viewer->addGroupKeyState(state);
            return KIN_OK;
        });
}

extern "C" int KIN_ClearGroupKeyStates(int group, int recursive)
{
    return guarded(
        [&](Library& lib) -> int
        {
            if (!lib.viewer)
                return KIN_VIS_NOT_RUNNING;
            // The group must exist, but the root is allowed.
            Group* target = lib.tree.group(group);
            if (target == nullptr)
                return KIN_NO_SUCH_GROUP;
            lib.viewer->clearGroupKeyStates(group);
            if (recursive != 0)
                clearKeyStatesBelow(*lib.viewer, *target);
            return KIN_OK;
        });
}

extern "C" int KIN_AddViewKeyState(int view, float time, const float* eye, const float* target,
                                   const float* up)
{
    return guarded(
        [&](Library& lib) -> int
        {
            if (!lib.viewer)
                return KIN_VIS_NOT_RUNNING;
            if (view != 0)
                return KIN_VIEW_NOT_VISIBLE;
            // Null pointers are checked before values, so a null and a non-finite array in one
            // call report KIN_ILLEGAL_VALUE.
            if (eye == nullptr || target == nullptr || up == nullptr)
                return KIN_ILLEGAL_VALUE;
            if (!std::isfinite(time) || time < 0.0f || !finiteArray(eye, 3) ||
                !finiteArray(target, 3) || !finiteArray(up, 3))
                return KIN_ILLEGAL_KEY_STATE;
            // The camera is copied as given; no up-vector check is made here, unlike
            // KIN_SetViewParams.
            ViewerViewKeyState state;
            state.time = time;
            std::copy(eye, eye + 3, state.camera.eye.begin());
            std::copy(target, target + 3, state.camera.target.begin());
            std::copy(up, up + 3, state.camera.up.begin());
            lib.viewer->addViewKeyState(state);
            return KIN_OK;
        });
}

extern "C" int KIN_ClearViewKeyStates(int view)
{
    return guarded(
        [&](Library& lib) -> int
        {
            if (!lib.viewer)
                return KIN_VIS_NOT_RUNNING;
            if (view != 0)
                return KIN_VIEW_NOT_VISIBLE;
            lib.viewer->clearViewKeyStates();
            return KIN_OK;
        });
}

// ---- Groups ---------------------------------------------------------------------------------

extern "C" int KIN_CreateGroup(int* id, int parent, int collisionFlag, const char* label,
                               int /*reserved*/, int visible)
{
    return guarded(
        [&](Library& lib) -> int
        {
            // The collision flag must be exactly 0 or 1, and the id pointer is checked before the
            // parent is looked up.
            if (id == nullptr || (collisionFlag != 0 && collisionFlag != 1))
                return KIN_ILLEGAL_VALUE;
            Group* parentGroup = lib.tree.group(parent);
            if (parentGroup == nullptr)
                return KIN_NO_SUCH_PARENT_GROUP;
            const std::string text = labelText(label);
            // Labels are unique across all groups; the new group's label is tested against every
            // existing one.
            if (lib.tree.groupByLabel(text) != nullptr)
                return KIN_LABEL_ALREADY_EXISTS;
            Group& group = lib.tree.createGroup(*parentGroup, text, collisionFlag == 1);
            if (lib.viewer)
                lib.viewer->groupCreated(group.id, visible != 0);
            *id = group.id;
            return KIN_OK;
        });
}

extern "C" int KIN_GetID(int* id, const char* label)
{
    return guarded(
        [&](Library& lib) -> int
        {
            if (id == nullptr)
                return KIN_ILLEGAL_VALUE;
            const Group* group = lib.tree.groupByLabel(labelText(label));
            *id = group == nullptr ? -1 : group->id;
            return group == nullptr ? KIN_LABEL_NOT_FOUND : KIN_OK;
        });
}

extern "C" int KIN_DestroyGroup(int group)
{
    // The root is refused with KIN_ILLEGAL_VALUE through `placeable`; any other group is handed to
    // the tree whole.
    return guardedPlaceable(group,
                            [&](Library& lib, Group& target) -> int
                            {
                                lib.tree.destroyGroup(target);
                                return KIN_OK;
                            });
}

extern "C" int KIN_EmptyGroup(int group, int recursive)
{
    return guarded(
        [&](Library& lib) -> int
        {
            Group* target = lib.tree.group(group);
            if (target == nullptr)
                return KIN_NO_SUCH_GROUP;
            // The root may be emptied. Without `recursive` only the group's own objects go and its
            // subgroups keep all their contents.
            lib.tree.removeObjects(*target);
            if (recursive != 0)
                lib.tree.removeSubgroups(*target);
            return KIN_OK;
        });
}

extern "C" int KIN_SetGroupVisibility(int group, int view, int visible, int recursive)
{
    return guarded(
        [&](Library& lib) -> int
        {
            if (!lib.viewer)
                return KIN_VIS_NOT_RUNNING;
            if (view != 0)
                return KIN_VIEW_NOT_VISIBLE;
            Group* target = lib.tree.group(group);
            if (target == nullptr)
                return KIN_NO_SUCH_GROUP;
            // The group's own flag is set first; with `recursive` each descendant gets the same
            // value.
            lib.viewer->setGroupVisible(group, visible != 0);
            if (recursive != 0)
                setVisibilityBelow(*lib.viewer, *target, visible != 0);
            return KIN_OK;
        });
}

extern "C" int KIN_SetGroupColor(int group, float r, float g, float b, float a, int recursive,
                                 int /*reserved*/)
{
    return guarded(
        [&](Library& lib) -> int
        {
            if (!lib.viewer)
                return KIN_VIS_NOT_RUNNING;
            Group* target = lib.tree.group(group);
            if (target == nullptr)
                return KIN_NO_SUCH_GROUP;
            if (!finite({r, g, b, a}))
                return KIN_ILLEGAL_VALUE;
            // With `recursive` the descendants' own colours are cleared after this; without it,
            // colours already set below stay.
            lib.viewer->setGroupColor(group, color(r, g, b, a));
            if (recursive != 0)
                clearColorsBelow(*lib.viewer, *target);
            return KIN_OK;
        });
}

extern "C" int KIN_SetObjectColor(int object, float r, float g, float b, float a, int /*reserved*/)
{
    return guarded(
        [&](Library& lib) -> int
        {
            if (!lib.viewer)
                return KIN_VIS_NOT_RUNNING;
            if (lib.tree.object(object) == nullptr)
                return KIN_NO_SUCH_OBJECT;
            if (!finite({r, g, b, a}))
                return KIN_ILLEGAL_VALUE;
            // Object ids are checked against the tree, so an id with only a viewer entry is not
            // accepted.
            lib.viewer->setObjectColor(object, color(r, g, b, a));
            return KIN_OK;
        });
}

extern "C" int KIN_CloneGroupRecursive(int* newIds, int root, int parent, int count,
                                       const int* oldIds, int /*reserved1*/, int withObjects,
                                       int /*reserved3*/)
{
    return guarded(
        [&](Library& lib) -> int
        {
            Group* source = lib.tree.group(root);
            if (source == nullptr)
                return KIN_NO_SUCH_GROUP;
            Group* target = lib.tree.group(parent);
            if (target == nullptr)
                return KIN_NO_SUCH_PARENT_GROUP;
            // With count 0 the id arrays are not read and may be null.
            if (count < 0 || (count > 0 && (newIds == nullptr || oldIds == nullptr)))
                return KIN_ILLEGAL_VALUE;
            // A target inside the source's own subtree, the source itself included or not as
            // inSubtree decides, is refused before anything is copied.
            if (SceneTree::inSubtree(*target, *source))
                return KIN_CLONE_IN_SUBGROUP;
            std::unordered_map<int, int> idMap;
            // The clone is made before the caller's ids are translated, so a bad entry in `oldIds`
            // does not undo it: the copy stays, that entry gets -1 and the call returns
            // KIN_NO_SUCH_GROUP.
            lib.tree.cloneSubtree(*source, *target, withObjects != 0, idMap);
            int rc = KIN_OK;
            for (int i = 0; i < count; ++i)
            {
                const auto it = idMap.find(oldIds[i]);
                newIds[i] = it == idMap.end() ? -1 : it->second;
                if (it == idMap.end())
                    rc = KIN_NO_SUCH_GROUP;
            }
            return rc;
        });
}

extern "C" int KIN_LoadScene(const char* path, int parent, int /*flags*/)
{
    return guarded(
        [&](Library& lib) -> int
        {
            // Cleared first, so any text present after this call belongs to it.
            lastErrorText.clear();
            Group* target = lib.tree.group(parent);
            if (target == nullptr)
                return KIN_NO_SUCH_PARENT_GROUP;
            if (path == nullptr)
            {
                lastErrorText = "no scene file name";
                return KIN_FILE_ERROR;
            }
            SceneGroupDescription scene;
            // The whole file becomes a description before the tree is touched; the loader writes
            // its reason into lastErrorText on failure, and the mesh import options in force now
            // apply.
            if (!SceneLoader::load(path, lib.meshImport, scene, lastErrorText))
                return KIN_FILE_ERROR;
            std::vector<std::string> labels;
            SceneLoader::collectLabels(scene, labels);
            std::set<std::string> seen;
            // Every label is checked, both repeats inside the file and clashes with existing
            // groups, before `instantiate` runs, so a clash adds nothing to the tree.
            for (const std::string& label : labels)
                if (!seen.insert(label).second || lib.tree.groupByLabel(label) != nullptr)
                {
                    lastErrorText = std::string(path) + ": the label " + label + " exists already";
                    return KIN_LABEL_ALREADY_EXISTS;
                }
            instantiate(lib, scene, *target);
            return KIN_OK;
        });
}

extern "C" int KIN_SetMeshImportOptions(const char* helper, float timeoutSeconds,
                                        int memoryLimitMiB)
{
    return guarded(
        [&](Library& lib) -> int
        {
            // The MiB limit is compared with the byte maximum shifted down by 20, so the
            // conversion below cannot exceed that maximum in whole MiB. Zero values pass this
            // check.
            if (!std::isfinite(timeoutSeconds) || timeoutSeconds < 0.0f ||
                timeoutSeconds > MeshLoader::kMaxTimeoutSeconds || memoryLimitMiB < 0 ||
                static_cast<std::uint64_t>(memoryLimitMiB) >
                    (MeshLoader::kMaxMemoryLimitBytes >> 20))
                return KIN_ILLEGAL_VALUE;
            lib.meshImport.helper = helper == nullptr ? std::string() : std::string(helper);
            lib.meshImport.timeoutSeconds = timeoutSeconds;
            // Whole MiB become bytes, e.g. 512 gives 512 << 20 = 536870912.
            lib.meshImport.memoryLimitBytes = static_cast<std::uint64_t>(memoryLimitMiB) << 20;
            return KIN_OK;
        });
}

// ---- Placement ------------------------------------------------------------------------------

extern "C" int KIN_SetGroupPosition(int group, float x, float y, float z)
{
    // Position, orientation, scaling, quaternion and clearance all go through guardedPlaceable, so
    // the root can never be placed.
    return guardedPlaceable(group,
                            [&](Library& lib, Group& target) -> int
                            {
                                if (!finite({x, y, z}))
                                    return KIN_ILLEGAL_VALUE;
                                lib.tree.setPosition(target, vec(x, y, z));
                                return KIN_OK;
                            });
}

extern "C" int KIN_SetGroupOrientation(int group, float x, float y, float z)
{
    return guardedPlaceable(group,
                            [&](Library& lib, Group& target) -> int
                            {
                                if (!finite({x, y, z}))
                                    return KIN_ILLEGAL_VALUE;
                                lib.tree.setRotation(target, quaternionFromEuler(x, y, z));
                                return KIN_OK;
                            });
}

extern "C" int KIN_SetGroupScaling(int group, float x, float y, float z)
{
    return guardedPlaceable(group,
                            [&](Library& lib, Group& target) -> int
                            {
                                // Each scale factor must be strictly positive; zero and negative
                                // factors are refused.
                                if (!finite({x, y, z}) || x <= 0.0f || y <= 0.0f || z <= 0.0f)
                                    return KIN_ILLEGAL_VALUE;
                                lib.tree.setScaling(target, vec(x, y, z));
                                return KIN_OK;
                            });
}

extern "C" int KIN_SetGroupQuaternion(int group, float x, float y, float z, float w)
{
    return guardedPlaceable(group,
                            [&](Library& lib, Group& target) -> int
                            {
                                // The caller passes x, y, z, w while Quat takes w first. Any
                                // non-zero length is accepted and normalised, e.g. (0, 0, 0, 2)
                                // becomes the identity.
                                const Quat q(w, x, y, z);
                                if (!finite({x, y, z, w}) || q.norm() == 0.0)
                                    return KIN_ILLEGAL_VALUE;
                                lib.tree.setRotation(target, q.normalized());
                                return KIN_OK;
                            });
}

extern "C" int KIN_SetObjectQuaternion(int object, float x, float y, float z, float w)
{
    return guarded(
        [&](Library& lib) -> int
        {
            // Objects have no placeability rule, so an object held by the root can be rotated too.
            Object* target = lib.tree.object(object);
            if (target == nullptr)
                return KIN_NO_SUCH_OBJECT;
            const Quat q(w, x, y, z);
            if (!finite({x, y, z, w}) || q.norm() == 0.0)
                return KIN_ILLEGAL_VALUE;
            lib.tree.setObjectRotation(*target, q.normalized());
            return KIN_OK;
        });
}

extern "C" int KIN_SetGroupClearance(int group, float distance)
{
    return guardedPlaceable(group,
                            [&](Library& lib, Group& target) -> int
                            {
                                if (!std::isfinite(distance) || distance < 0.0f)
                                    return KIN_ILLEGAL_VALUE;
                                // The tree is called only when the value changes, so repeating the
                                // current clearance does nothing.
                                if (target.clearance != distance)
                                    lib.tree.setClearance(target, distance);
                                return KIN_OK;
                            });
}

// ---- Objects --------------------------------------------------------------------------------

namespace
{

// Shared by the shape functions once they have checked their arguments; the group need only exist,
// so objects can be added to the root. The id is written only on success.
int createObject(Library& lib, int group, int* object, const char* label, Shape shape,
                 const Vec3& centre)
{
    Group* target = lib.tree.group(group);
    if (target == nullptr)
        return KIN_NO_SUCH_GROUP;
    Object& created = lib.tree.addObject(*target, std::move(shape), centre, labelText(label));
    *object = created.id;
    return KIN_OK;
}

} // namespace

extern "C" int KIN_CreateSphere(int group, float radius, float x, float y, float z, int* object,
                                const char* label)
{
    return guarded(
        [&](Library& lib) -> int
        {
            // The radius must be strictly positive, whereas box sizes below may be zero.
            if (object == nullptr || !finite({radius, x, y, z}) || radius <= 0.0f)
                return KIN_ILLEGAL_VALUE;
            Shape shape;
            shape.type = ShapeType::Sphere;
            shape.radius = radius;
            return createObject(lib, group, object, label, std::move(shape), vec(x, y, z));
        });
}

extern "C" int KIN_CreateBox(int group, float sizeX, float sizeY, float sizeZ, float centreX,
                             float centreY, float centreZ, int* object, const char* label)
{
    return guarded(
        [&](Library& lib) -> int
        {
            // Only negative sizes are refused, so a box may be flat or zero in any axis.
            if (object == nullptr || !finite({sizeX, sizeY, sizeZ, centreX, centreY, centreZ}) ||
                sizeX < 0.0f || sizeY < 0.0f || sizeZ < 0.0f)
                return KIN_ILLEGAL_VALUE;
            Shape shape;
            shape.type = ShapeType::Box;
            shape.size = vec(sizeX, sizeY, sizeZ);
            return createObject(lib, group, object, label, std::move(shape),
                                vec(centreX, centreY, centreZ));
        });
}

extern "C" int KIN_CreateCylinder(int group, float radius, float height, float centreX,
                                  float centreY, float centreZ, int* object, const char* label)
{
    return guarded(
        [&](Library& lib) -> int
        {
            if (object == nullptr || !finite({radius, height, centreX, centreY, centreZ}) ||
                radius <= 0.0f || height <= 0.0f)
                return KIN_ILLEGAL_VALUE;
            Shape shape;
            shape.type = ShapeType::Cylinder;
            shape.radius = radius;
            shape.height = height;
            return createObject(lib, group, object, label, std::move(shape),
                                vec(centreX, centreY, centreZ));
        });
}

extern "C" int KIN_CreatePolyline(int group, int lineCount, const int* pointCounts,
                                  const float* points, int* object, const char* label)
{
    return guarded(
        [&](Library& lib) -> int
        {
            // Points are given as x, y, z per point, the lines one after another in the order of
            // `pointCounts`.
            if (object == nullptr || lineCount < 1 || pointCounts == nullptr || points == nullptr)
                return KIN_ILLEGAL_VALUE;
            std::int64_t total = 0;
            for (int i = 0; i < lineCount; ++i)
            {
                // Every line needs at least two points. The running total is checked after each
                // addition, so it stays at or below kMaxPolylinePoints, and 3 * total is at most
                // 300,000,000, within the int passed to finiteArray.
                if (pointCounts[i] < 2)
                    return KIN_ILLEGAL_VALUE;
                total += pointCounts[i];
                if (total > kMaxPolylinePoints)
                    return KIN_ILLEGAL_VALUE;
            }
            if (!finiteArray(points, static_cast<int>(3 * total)))
                return KIN_ILLEGAL_VALUE;
            Shape shape;
            shape.type = ShapeType::Polyline;
            shape.lineCounts.assign(pointCounts, pointCounts + lineCount);
            shape.points.reserve(static_cast<std::size_t>(total));
            for (std::int64_t i = 0; i < total; ++i)
                shape.points.emplace_back(points[3 * i], points[3 * i + 1], points[3 * i + 2]);
            // The object's centre is the origin, so the points stay in the group's coordinates as
            // given.
            return createObject(lib, group, object, label, std::move(shape), Vec3::Zero());
        });
}

// ---- Queries --------------------------------------------------------------------------------

extern "C" int KIN_CheckGroupCollision(int groupA, int groupB, int mode, int* count)
{
    return guarded(
        [&](Library& lib) -> int
        {
            // Mode 0 stops at the first hit (count 0 or 1), mode 1 counts every hit. The count is
            // zeroed before the group checks, so it reads 0 after any error they return.
            if (count == nullptr || (mode != 0 && mode != 1))
                return KIN_ILLEGAL_VALUE;
            *count = 0;
            Group *a = nullptr, *b = nullptr;
            const int rc = queryPair(lib, groupA, groupB, a, b);
            if (rc != KIN_OK)
                return rc;
            *count = lib.collision.groupCollisions(*a, *b, mode == 1);
            return KIN_OK;
        });
}

namespace
{

// Checks shared by the point and segment queries, in this order: count pointer and mode, then the
// group's existence and capability. The caller checks coordinates afterwards, so a missing group
// is reported before a non-finite point.
int checkSingleGroup(Library& lib, int group, int mode, int* count, Group*& target)
{
    if (count == nullptr || (mode != 0 && mode != 1))
        return KIN_ILLEGAL_VALUE;
    *count = 0;
    target = lib.tree.group(group);
    if (target == nullptr)
        return KIN_NO_SUCH_GROUP;
    if (!SceneTree::collisionCapable(*target))
        return KIN_GROUP_NOT_COL_CAPABLE;
    return KIN_OK;
}

} // namespace

extern "C" int KIN_CheckPointCollision(int group, float x, float y, float z, int mode, int* count)
{
    return guarded(
        [&](Library& lib) -> int
        {
            Group* target = nullptr;
            const int rc = checkSingleGroup(lib, group, mode, count, target);
            if (rc != KIN_OK)
                return rc;
            if (!finite({x, y, z}))
                return KIN_ILLEGAL_VALUE;
            *count = lib.collision.pointCollisions(*target, vec(x, y, z), mode == 1);
            return KIN_OK;
        });
}

extern "C" int KIN_CheckLineCollision(int group, float x0, float y0, float z0, float x1, float y1,
                                      float z1, int mode, int* count)
{
    return guarded(
        [&](Library& lib) -> int
        {
            Group* target = nullptr;
            const int rc = checkSingleGroup(lib, group, mode, count, target);
            if (rc != KIN_OK)
                return rc;
            if (!finite({x0, y0, z0, x1, y1, z1}))
                return KIN_ILLEGAL_VALUE;
            *count = lib.collision.segmentCollisions(*target, vec(x0, y0, z0), vec(x1, y1, z1),
                                                     mode == 1);
            return KIN_OK;
        });
}

extern "C" int KIN_GetClosestPairs(int groupA, int groupB, int* count)
{
    return guarded(
        [&](Library& lib) -> int
        {
            // Cleared before any check, so KIN_GetResults cannot return the record of an earlier
            // query after this one fails.
            lib.haveResult = false;
            if (count == nullptr)
                return KIN_ILLEGAL_VALUE;
            *count = 0;
            Group *a = nullptr, *b = nullptr;
            const int rc = queryPair(lib, groupA, groupB, a, b);
            if (rc != KIN_OK)
                return rc;
            PairResult pair;
            // When a subtree has no collision-capable object no pair exists; the call still
            // returns KIN_OK, with count 0 and no stored result.
            if (lib.collision.closestPair(*a, *b, pair))
            {
                storeResult(lib, pair);
                *count = 1;
            }
            return KIN_OK;
        });
}

extern "C" int KIN_GetBodyDistances(int robot, int obstacles, int capacity, const float* limits,
                                    int* groups, float* distances, int* count)
{
    return guarded(
        [&](Library& lib) -> int
        {
            // A capacity of 0 with null arrays asks only for the number of bodies.
            if (count == nullptr || capacity < 0 ||
                (capacity > 0 && (groups == nullptr || distances == nullptr)))
                return KIN_ILLEGAL_VALUE;
            *count = 0;
            Group *a = nullptr, *b = nullptr;
            const int rc = queryPair(lib, robot, obstacles, a, b);
            if (rc != KIN_OK)
                return rc;
            // When given, `limits` must hold `capacity` finite values, one per entry that can be
            // written.
            if (limits != nullptr && !finiteArray(limits, capacity))
                return KIN_ILLEGAL_VALUE;
            *count = lib.collision.bodyDistances(*a, *b, capacity, limits, groups, distances);
            return KIN_OK;
        });
}

extern "C" int KIN_GetBodyReach(int group, int body, float* shift, float* reach)
{
    return guarded(
        [&](Library& lib) -> int
        {
            if (shift == nullptr || reach == nullptr)
                return KIN_ILLEGAL_VALUE;
            Group* from = nullptr;
            // `group` must be placeable and `body` must be in its subtree; the tree computes both
            // values, which are narrowed to float.
            const int rc = placeable(lib, group, from);
            if (rc != KIN_OK)
                return rc;
            Group* to = lib.tree.group(body);
            if (to == nullptr)
                return KIN_NO_SUCH_GROUP;
            if (!SceneTree::inSubtree(*to, *from))
                return KIN_ILLEGAL_VALUE;
            *shift = static_cast<float>(lib.tree.positionShift(*from));
            *reach = static_cast<float>(lib.tree.bodyReach(*from, *to));
            return KIN_OK;
        });
}

extern "C" int KIN_GetGroupVertexMean(int group, float* mean, int* count)
{
    return guarded(
        [&](Library& lib) -> int
        {
            if (mean == nullptr || count == nullptr)
                return KIN_ILLEGAL_VALUE;
            const Group* holder = lib.tree.group(group);
            if (holder == nullptr)
                return KIN_NO_SUCH_GROUP;
            Vec3 sum = Vec3::Zero();
            long long vertices = 0;
            // Only the group's own objects count, not its subgroups, and only mesh shapes holding
            // a mesh.
            for (const Object* object : holder->objects)
            {
                if (object->shape.type != ShapeType::Mesh || object->shape.mesh == nullptr)
                    continue;
                // Each vertex is rotated by its object's rotation and moved by its centre, so the
                // mean is in the group's coordinates; e.g. vertices (0, 0, 0) and (2, 0, 0) on an
                // object centred at (1, 1, 0) without rotation give a mean of (2, 1, 0).
                for (const Vec3& vertex : object->shape.mesh->vertices())
                    sum += object->centre + object->rotationMatrix * vertex;
                vertices += static_cast<long long>(object->shape.mesh->vertices().size());
            }
            // With no vertices the zero sum is reported and count is 0, so no division by zero
            // takes place.
            const Vec3 average = vertices > 0 ? Vec3(sum / static_cast<double>(vertices)) : sum;
            for (int axis = 0; axis < 3; ++axis)
                mean[axis] = static_cast<float>(average[axis]);
            *count = static_cast<int>(vertices);
            return KIN_OK;
        });
}

extern "C" int KIN_GetPenetrationDepths(int groupA, int groupB, int* count)
{
    return guarded(
        [&](Library& lib) -> int
        {
            lib.haveResult = false;
            if (count == nullptr)
                return KIN_ILLEGAL_VALUE;
            *count = 0;
            Group *a = nullptr, *b = nullptr;
            const int rc = queryPair(lib, groupA, groupB, a, b);
            if (rc != KIN_OK)
                return rc;
            PairResult pair;
            // Unlike the closest-pair query, finding no overlapping pair is reported as an error
            // code and leaves no stored result.
            if (!lib.collision.deepestPenetration(*a, *b, pair))
                return KIN_GROUPS_DO_NOT_OVERLAP;
            storeResult(lib, pair);
            *count = 1;
            return KIN_OK;
        });
}

// Returns the number of records written, at most one, rather than KIN_OK; guarded's codes share
// the same return channel.
extern "C" int KIN_GetResults(KIN_Result* buffer, int count)
{
    return guarded(
        [&](Library& lib) -> int
        {
            if (buffer == nullptr || count < 0)
                return KIN_ILLEGAL_VALUE;
            // A count of 0 writes nothing, even when a result is stored.
            if (count == 0)
                return 0;
            if (lib.haveResult)
            {
                buffer[0] = lib.result;
                return 1;
            }
            // Without a stored result one record is still written, holding ids of -1 and the
            // largest float as distance, and 0 is returned.
            KIN_Result none{};
            none.groupA = none.objectA = none.groupB = none.objectB = -1;
            none.distance = std::numeric_limits<float>::max();
            buffer[0] = none;
            return 0;
        });
}

// ---- Viewer state ---------------------------------------------------------------------------

bool kinetra::takeViewerSnapshot(ViewerSnapshot& snapshot)
{
    // Called from C++ outside `guarded`, so no exception is caught here; without a library or
    // viewer the snapshot is reset to its defaults and false is returned.
    if (!library || !library->viewer)
    {
        snapshot = ViewerSnapshot();
        return false;
    }
    // The store reads the scene from the tree while filling the snapshot.
    library->viewer->snapshot(library->tree, snapshot);
    return true;
}
