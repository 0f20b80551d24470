#pragma once

/*
 * Kinetra: the collision and visualisation layer.
 *
 * A tree of groups holds geometric objects. Groups are placed relative to their parent; the
 * layer answers collision, point, segment, closest-pair and penetration queries over whole
 * subtrees, loads scene files and, when visualisation is on, keeps what a viewer needs.
 *
 * Conventions shared by every function
 * - Every function returns an int: 0 (or a documented non-negative value) on success, one of
 *   the negative KIN_ codes below on error. On error nothing has changed unless the function
 *   says otherwise, and out arguments are left untouched unless documented.
 * - Every function except KIN_Initialisation, KIN_ErrorName and KIN_LastErrorText returns
 *   KIN_NOT_INIT while the layer is not initialised.
 * - Numbers must be finite; a NaN or infinite argument gives KIN_ILLEGAL_VALUE. A null pointer
 *   where an out argument or an array is needed gives KIN_ILLEGAL_VALUE.
 * - An internal failure (out of memory) gives -4, named "UNKNOWN_ERROR".
 * - The layer is not thread-safe: one thread at a time.
 *
 * Group tree
 * - Group IDs are positive ints handed out in increasing order and never reused; 0 is the root
 *   group, which always exists, has no label and cannot be destroyed, placed, scaled or given
 *   a clearance (KIN_ILLEGAL_VALUE). Object IDs are a separate sequence of positive ints,
 *   also never reused.
 * - Labels are unique among labelled groups; the empty label (or a null pointer) means
 *   "unlabelled", and any number of groups may be unlabelled. KIN_GetID finds labelled groups
 *   only. Object labels are free text kept for the viewer; they need not be unique and are
 *   never looked up.
 * - Clones (KIN_CloneGroupRecursive) are unlabelled, so that KIN_GetID of a label keeps
 *   naming the original group.
 * - Collision flag: a group created with flag 0, and every group below it, takes part in no
 *   collision, point, segment, distance or penetration test: its objects are skipped when an
 *   ancestor is queried, and a query naming it (or a group below it) directly returns
 *   KIN_GROUP_NOT_COL_CAPABLE with a count of 0. The root counts as flag 1.
 *
 * Placement
 * - A group's placement relative to its parent is translation * rotation * scaling (the
 *   scaling is applied first, in the group's own axes). Its world placement is the parent's
 *   world placement times its own.
 * - There is one rotation per group: KIN_SetGroupOrientation and KIN_SetGroupQuaternion both
 *   set it, and the call made last wins.
 * - KIN_SetGroupOrientation (x, y, z), in radians, is the rotation R = Rz(z) * Ry(y) * Rx(x)
 *   (roll x, then pitch y, then yaw z, about the fixed axes), i.e. the quaternion with
 *   ci = cos(angle_i / 2), si = sin(angle_i / 2) (i = 1, 2, 3 for x, y, z):
 *     w = c1 c2 c3 + s1 s2 s3,  x = s1 c2 c3 - c1 s2 s3,
 *     y = c1 s2 c3 + s1 c2 s3,  z = c1 c2 s3 - s1 s2 c3.
 *   Angles of any size are accepted.
 * - Quaternions are passed as (x, y, z, w), w the scalar part; they are normalised on entry;
 *   a zero quaternion gives KIN_ILLEGAL_VALUE.
 * - Scaling factors must be greater than 0 (KIN_ILLEGAL_VALUE otherwise). Scaling is exact for
 *   every shape: a non-uniformly scaled sphere is an ellipsoid, a box scaled along axes that
 *   are not its own becomes a parallelepiped, meshes are scaled vertex by vertex. The one
 *   approximation: a cylinder whose cross-section is scaled non-uniformly becomes a
 *   32-sided prism circumscribing the elliptic cross-section (never smaller than the true
 *   shape). Scaled geometry is rebuilt only when the scale seen by an object changes.
 *
 * Objects
 * - Every object belongs to one group and is placed in that group's frame by a centre and a
 *   rotation (KIN_SetObjectQuaternion, about the object's centre; identity at creation).
 * - Sphere: radius > 0. Box: sizes >= 0 (a size of 0 makes a flat box, which is a solid
 *   obstacle like any other). Cylinder: radius > 0, height > 0, axis along the group's y
 *   axis, centred on its centre. Polyline: drawing only, never collides. Meshes come from
 *   scene files; their vertices are given in the group's frame.
 * - Solids: spheres, boxes, cylinders and closed meshes are solid, so a point or body inside
 *   them collides. A mesh is closed when every edge (after merging vertices at equal
 *   positions) is shared by exactly two triangles that run through it in opposite directions
 *   and the enclosed volume is positive (triangles facing outward). Any other mesh is a
 *   surface: only touching or crossing its triangles counts.
 * - Touching counts as colliding everywhere: distance 0 is a collision. Point and segment
 *   tests and pairs of spheres, boxes and meshes decide a touch exactly; pairs that the
 *   collision library solves iteratively (a cylinder, ellipsoid or polytope against a box,
 *   cylinder, ellipsoid or polytope) may miss a touch or overlap shallower than about 1e-7.
 *
 * Queries
 * - Group queries take every collision-capable object in the subtree of A against every one
 *   in the subtree of B. A and B must not be the same group nor one inside the other's
 *   subtree (KIN_GROUPS_IN_SAME_SUBTREE).
 * - Clearance: a pair (a, b) whose distance is smaller than max(clearance of a, clearance of
 *   b) counts as colliding in KIN_CheckGroupCollision, where an object's clearance is the
 *   largest clearance set (KIN_SetGroupClearance) on its group or any ancestor. Clearance
 *   affects only KIN_CheckGroupCollision.
 * - Results: KIN_GetClosestPairs and KIN_GetPenetrationDepths keep at most one record (the
 *   closest pair / the deepest pair) until the next such query, which first discards it;
 *   KIN_GetResults copies it.
 *
 * Visualisation
 * - With visualise on, the layer keeps colours, visibility, the camera, the view options,
 *   the suspend state and the key states in memory (read them with kinetra/ViewerState.h).
 *   With it off none of that is kept, the visual-only functions return KIN_VIS_NOT_RUNNING
 *   and do nothing (KIN_GetViewParams still writes the default camera), and every other
 *   function behaves exactly as with it on.
 * - Visual-only functions: KIN_SuspendVisualisation, KIN_ResumeVisualisation,
 *   KIN_SetViewOptions, KIN_SetViewParams, KIN_GetViewParams, the four key-state functions,
 *   KIN_SetGroupVisibility, KIN_SetGroupColor and KIN_SetObjectColor.
 * - There is one view, number 0; any other view number gives KIN_VIEW_NOT_VISIBLE.
 */

/* The functions have C linkage. */
#ifdef __cplusplus
#define KIN_API extern "C"
#else
#define KIN_API
#endif

/* Result codes. */
enum
{
    KIN_OK = 0,
    KIN_NOT_INIT = -1,
    KIN_NO_SUCH_GROUP = -2,
    KIN_NO_SUCH_PARENT_GROUP = -3,
    KIN_NO_SUCH_OBJECT = -5,
    KIN_ILLEGAL_VALUE = -6,
    KIN_GROUPS_IN_SAME_SUBTREE = -7,
    KIN_LABEL_NOT_FOUND = -8,
    KIN_LABEL_ALREADY_EXISTS = -9,
    KIN_FILE_ERROR = -10,
    KIN_VIS_NOT_RUNNING = -11,
    KIN_CLONE_IN_SUBGROUP = -12,
    KIN_VIEW_NOT_VISIBLE = -13,
    KIN_GROUPS_DO_NOT_OVERLAP = -14,
    KIN_GROUP_NOT_COL_CAPABLE = -15,
    KIN_TEXTURE_ERROR = -16,
    KIN_ILLEGAL_KEY_STATE = -17,
    KIN_IS_DYNAMIC = -18
};

/* Parts of a group key state (the flags argument of KIN_AddGroupKeyState). */
enum
{
    KIN_KEY_POSITION = 1,
    KIN_KEY_ORIENTATION = 2,
    KIN_KEY_QUATERNION = 4,
    KIN_KEY_SCALING = 8
};

/*
 * One result record: 11 four-byte fields.
 * 0 group of the object on A's side, 1 that object, 2 group of the object on B's side,
 * 3 that object, 4-6 point on A, 7-9 point on B (world coordinates), 10 distance or depth.
 */
typedef struct KIN_Result
{
    int groupA;
    int objectA;
    int groupB;
    int objectB;
    float pointA[3];
    float pointB[3];
    float distance;
} KIN_Result;

/* The name of a result code: "NOT_INIT", "NO_SUCH_GROUP", ...; "UNKNOWN_ERROR" for any code
 * that has no name (-4 included). 0 is "OK". Works before initialisation. */
KIN_API const char* KIN_ErrorName(int code);

/* A human-readable account of the last KIN_FILE_ERROR or KIN_LABEL_ALREADY_EXISTS of
 * KIN_LoadScene (file, line and cause); empty when there was none. Valid until the next
 * call into the layer. */
KIN_API const char* KIN_LastErrorText(void);

/* ---- Lifetime ---------------------------------------------------------------------------- */

/* Starts the layer with an empty tree (only the root group 0). visualise: keep viewer state;
 * showViewer: recorded for the viewer (this layer opens no window); flags: reserved, pass 1.
 * Calling it again while running joins the running session and changes nothing (the first
 * call's visualise setting stays); each call must be matched by one KIN_End. */
KIN_API int KIN_Initialisation(int visualise, int showViewer, int flags);
/* Ends one session; the last matching call frees every group and object. */
KIN_API int KIN_End(void);

/* ---- Viewer (visual only) ------------------------------------------------------------------
 */

/* Suspending stops the viewer from redrawing until the matching resume; calls nest.
 * Resuming more often than suspending is ignored. */
KIN_API int KIN_SuspendVisualisation(void);
KIN_API int KIN_ResumeVisualisation(void);
/* Switches a numbered view option on (0 to 31, else KIN_ILLEGAL_VALUE); the numbers are kept
 * for the viewer, which gives them their meaning. */
KIN_API int KIN_SetViewOptions(int view, int option);
/* Camera: eye position, target point, up vector (not zero). The default camera is eye
 * (40, 40, 40), target (0, 0, 0), up (0, 1, 0). */
KIN_API int KIN_SetViewParams(int view, float eyeX, float eyeY, float eyeZ, float targetX,
                              float targetY, float targetZ, float upX, float upY, float upZ);
KIN_API int KIN_GetViewParams(int view, float* eyeX, float* eyeY, float* eyeZ, float* targetX,
                              float* targetY, float* targetZ, float* upX, float* upY, float* upZ);

/* Key states for playback: at time (seconds, >= 0) the group has the given local placement.
 * flags: the KIN_KEY_ parts that are set; the arrays of other parts may be null (position 3,
 * orientation 3 angles in radians, quaternion 4 as x, y, z, w, scaling 3). When both an
 * orientation and a quaternion are set, the quaternion wins. interpolate: 1 = the viewer
 * moves smoothly from the previous key state, 0 = it jumps. A key state at a time that the
 * group already has replaces it. Negative or non-finite time or values, a zero quaternion,
 * unknown flag bits or no flag: KIN_ILLEGAL_KEY_STATE; a null array for a set part:
 * KIN_ILLEGAL_VALUE. */
KIN_API int KIN_AddGroupKeyState(int group, float time, const float* position,
                                 const float* orientation, const float* quaternion,
                                 const float* scaling, int flags, int interpolate);
/* Clears the group's key states; recursive = 1 also those of every group below it. */
KIN_API int KIN_ClearGroupKeyStates(int group, int recursive);
/* Camera key state: eye, target and up (3 floats each) at time (seconds, >= 0); a state at
 * the same time replaces the earlier one. */
KIN_API int KIN_AddViewKeyState(int view, float time, const float* eye, const float* target,
                                const float* up);
KIN_API int KIN_ClearViewKeyStates(int view);

/* ---- Groups ------------------------------------------------------------------------------ */

/* Creates a group under parent (0 = root) and writes its ID to *id. collisionFlag: 0 or 1
 * (see the header comment). label: unique label or empty/null. reserved: pass 0.
 * visible: initial visibility (1 shown, 0 hidden). */
KIN_API int KIN_CreateGroup(int* id, int parent, int collisionFlag, const char* label, int reserved,
                            int visible);
/* Writes the ID of the group labelled label to *id; KIN_LABEL_NOT_FOUND (and *id = -1) when
 * no group has that label (the empty label never names a group). */
KIN_API int KIN_GetID(int* id, const char* label);
/* Destroys the group, its objects and its whole subtree. */
KIN_API int KIN_DestroyGroup(int group);
/* recursive = 1: removes every object and every subgroup (with their subtrees), leaving the
 * group itself with its placement; recursive = 0: removes only the group's own objects. */
KIN_API int KIN_EmptyGroup(int group, int recursive);
/* Visibility of the group in view 0 (a hidden group hides its subtree); recursive = 1 also
 * sets every group below it. Visual only. */
KIN_API int KIN_SetGroupVisibility(int group, int view, int visible, int recursive);
/* Colour (components clamped to [0, 1]). Objects without a colour of their own and subgroups
 * without a colour of their own show the colour of their nearest coloured group.
 * recursive = 1 also clears the colours set on groups and objects below, so the whole
 * subtree shows this colour. reserved: pass 0. Visual only. */
KIN_API int KIN_SetGroupColor(int group, float r, float g, float b, float a, int recursive,
                              int reserved);
/* Colour of one object, overriding its group's. reserved: pass 0. Visual only. */
KIN_API int KIN_SetObjectColor(int object, float r, float g, float b, float a, int reserved);

/* Copies the subtree of root, with its objects, placements, clearances, collision flags,
 * colours and visibility, as a new child of parent. The clones are unlabelled. For each
 * i < count, oldIds[i] names a group of root's subtree (root included) and newIds[i]
 * receives the ID of its copy. parent inside root's subtree: KIN_CLONE_IN_SUBGROUP.
 * An oldIds entry that is not a group of root's subtree gets -1 in newIds; the clone is
 * still made and the call returns KIN_NO_SUCH_GROUP to report it. reserved1, reserved3:
 * pass 0; withObjects: 1 copies the objects, 0 copies the groups only. */
KIN_API int KIN_CloneGroupRecursive(int* newIds, int root, int parent, int count, const int* oldIds,
                                    int reserved1, int withObjects, int reserved3);

/* Loads a scene file (format in kinetra/README.md) under parent. flags: reserved, pass 0.
 * All or nothing: a missing, unreadable or malformed file, or a mesh that cannot be read,
 * gives KIN_FILE_ERROR (details in KIN_LastErrorText); a label that exists already or twice
 * in the file gives KIN_LABEL_ALREADY_EXISTS; in both cases nothing is created. */
KIN_API int KIN_LoadScene(const char* path, int parent, int flags);
/* Mesh files are parsed in a child process, one per file, by the helper executable
 * planex-mesh-import; a file that crashes the importer, runs past the time limit or needs
 * more memory than the limit makes KIN_LoadScene fail with KIN_FILE_ERROR and the cause in
 * KIN_LastErrorText. helper: the helper's path; timeoutSeconds (<= 86400): the time limit;
 * memoryLimitMiB (<= 1048576): the helper's address-space limit. An unset value (null or
 * empty helper, 0) comes from the environment variables PLANEX_MESH_IMPORT_HELPER,
 * PLANEX_MESH_IMPORT_TIMEOUT (seconds) and PLANEX_MESH_IMPORT_MEMORY_MIB when they are set,
 * else from the defaults: planex-mesh-import next to the running executable, else in the
 * directory the programs are installed in; 20 s; 4096 MiB. Values out of range:
 * KIN_ILLEGAL_VALUE. The options hold until the last KIN_End. */
KIN_API int KIN_SetMeshImportOptions(const char* helper, float timeoutSeconds, int memoryLimitMiB);

/* ---- Placement --------------------------------------------------------------------------- */

KIN_API int KIN_SetGroupPosition(int group, float x, float y, float z);
KIN_API int KIN_SetGroupOrientation(int group, float x, float y, float z);
KIN_API int KIN_SetGroupScaling(int group, float x, float y, float z);
KIN_API int KIN_SetGroupQuaternion(int group, float x, float y, float z, float w);
KIN_API int KIN_SetObjectQuaternion(int object, float x, float y, float z, float w);
/* Clearance of the group's subtree (>= 0), see the header comment. */
KIN_API int KIN_SetGroupClearance(int group, float distance);

/* ---- Objects ----------------------------------------------------------------------------- */

KIN_API int KIN_CreateSphere(int group, float radius, float x, float y, float z, int* object,
                             const char* label);
KIN_API int KIN_CreateBox(int group, float sizeX, float sizeY, float sizeZ, float centreX,
                          float centreY, float centreZ, int* object, const char* label);
KIN_API int KIN_CreateCylinder(int group, float radius, float height, float centreX, float centreY,
                               float centreZ, int* object, const char* label);
/* lineCount polylines (>= 1) in one object; pointCounts[i] >= 2 points each; points holds
 * x, y, z for every point of every line in order. Drawing only. */
KIN_API int KIN_CreatePolyline(int group, int lineCount, const int* pointCounts,
                               const float* points, int* object, const char* label);

/* ---- Queries ----------------------------------------------------------------------------- */

/* mode 0: *count = 1 when any pair collides, else 0 (stops at the first colliding pair);
 * mode 1: *count = the number of colliding object pairs. */
KIN_API int KIN_CheckGroupCollision(int groupA, int groupB, int mode, int* count);
/* The point lies inside or on a solid of the subtree (see "Solids"). mode as above, counting
 * objects. */
KIN_API int KIN_CheckPointCollision(int group, float x, float y, float z, int mode, int* count);
/* The segment touches or crosses a solid of the subtree, or touches the triangles of an open
 * mesh; exact, never sampled. mode as above, counting objects. */
KIN_API int KIN_CheckLineCollision(int group, float x0, float y0, float z0, float x1, float y1,
                                   float z1, int mode, int* count);

/* The closest pair between the subtrees: *count = 1 and one record (point on A, point on B,
 * distance). Overlapping subtrees give distance 0 with both points at one point of the
 * overlap (use KIN_GetPenetrationDepths for a depth). When either subtree has no
 * collision-capable object there is no pair: *count = 0 and the call succeeds. */
KIN_API int KIN_GetClosestPairs(int groupA, int groupB, int* count);
/* The deepest overlapping pair: *count = 1 and one record with the depth (> 0, or 0 for a
 * touch) in field 10, the point of A that lies deepest inside B as point on A and the point
 * of B that lies deepest inside A as point on B, so that moving A by (point on B - point on
 * A) separates the pair. Exact for two spheres, a sphere and a box, two boxes and a sphere
 * against a mesh; other pairs of primitives use the collision library's contact estimate
 * (cylinders, ellipsoids); other pairs with a mesh use per-triangle contacts or, for two meshes,
 * the deepest vertex of one inside the other (a body inside a closed mesh without touching
 * it: its distance to the surface), which are estimates. No overlapping pair:
 * KIN_GROUPS_DO_NOT_OVERLAP and *count = 0. */
KIN_API int KIN_GetPenetrationDepths(int groupA, int groupB, int* count);
/* The distances that prove a motion of a robot free. The bodies of `robot` are the groups of
 * its subtree (itself included, in preorder, collision-capable) that hold collision-capable
 * objects of their own. For each body: its ID in groups[i] and in distances[i] the smallest
 * distance between its own objects and the subtree of `obstacles` minus the larger clearance
 * of the two sides, so that a body collides (in KIN_CheckGroupCollision's sense) only where
 * this is 0 or less. A distance between meshes may be given up to 20 % short (never long):
 * the traversal stops once nothing left can be much closer. With `limits` (null: none), a body whose distance is limits[i] or more
 * may get limits[i] instead: pairs that far apart are not measured, which makes far
 * obstacles cheap. Without a limit, the largest float when `obstacles` has no
 * collision-capable object. Writes at most `capacity` entries and sets *count to the number
 * of bodies (which may be larger). Group arguments as in KIN_GetClosestPairs. */
KIN_API int KIN_GetBodyDistances(int robot, int obstacles, int capacity, const float* limits,
                                 int* groups, float* distances, int* count);
/* Bounds on how far the points of `body` move when `group` (the body itself or a group above
 * it) moves: *shift, the distance per unit change of group's position; *reach, the largest
 * distance from group's origin of any point of the collision-capable objects body holds
 * itself, whatever the rotations of the groups from group down to body (their positions and
 * scalings as they are now). A rotation of group by an angle a thus moves no point of body
 * farther than a * reach. `body` outside group's subtree: KIN_ILLEGAL_VALUE. */
KIN_API int KIN_GetBodyReach(int group, int body, float* shift, float* reach);
/* The mean of the vertices of the meshes that `group` holds itself (not those of its
 * subgroups), in the group's frame: each mesh's distinct vertex positions (equal positions
 * merged on loading, mesh scale applied) moved by its object's rotation and centre. *count
 * receives the number of vertices averaged; with none, *count is 0 and mean is 0 0 0.
 * mean: three floats. */
KIN_API int KIN_GetGroupVertexMean(int group, float* mean, int* count);

/* Copies up to count records of the last closest-pair or penetration query into buffer and
 * returns the number of records copied. When that query found no pair (or none was made)
 * and count >= 1, one record meaning "no pair" is written (IDs -1, points 0, distance
 * 3.4028235e38, the largest float) and 0 is returned. */
KIN_API int KIN_GetResults(KIN_Result* buffer, int count);
