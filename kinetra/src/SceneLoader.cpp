/*
 * Loads a scene description from an XML file into a tree of groups and objects. load checks that
 * the file exists and is within the size limit, then parses it with XmlReader. It accepts only a
 * <scene> root whose only permitted attribute is version="1", and hands the root's children to
 * DescriptionReader. The reader walks the elements depth first: <group> becomes a nested group and
 * every other element becomes an object. Small parsers check each attribute; the first problem is
 * written, prefixed with the element's line, into the caller's error string, and the walk stops.
 * Mesh elements go through MeshLoader, and the reader caches both imports and builds for the
 * length of one load.
 */
#include "SceneLoader.h"

#include "MeshLoader.h"
#include "XmlReader.h"

#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace kinetra::detail
{

namespace
{

// Scene files are hand-written or generated descriptions; anything larger is not one.
constexpr std::uintmax_t kMaxSceneFileBytes = 64u << 20;
// Sizes, positions and scalings beyond this are no scene of a planning problem; the
// collision structures lose all precision with them (bounding volumes become infinite).
constexpr double kMaxMagnitude = 1e6;

// Holds one scene's walk: the scene file's directory for relative mesh paths, the import options,
// the caller's error string, and mesh caches that live as long as the reader.
class DescriptionReader
{
public:
    // options and error are held by reference, so both must outlive the reader; load passes its
    // own locals.
    DescriptionReader(std::filesystem::path directory, const MeshImportOptions& options,
                      std::string& error)
        : directory_(std::move(directory)), options_(options), error_(error)
    {
    }

    bool readChildren(const XmlElement& element, SceneGroupDescription& group)
    {
        // Children are read in document order, and the first one that fails ends the walk with
        // error_ already set.
        for (const XmlElement& child : element.children)
        {
            if (child.name == "group")
            {
                group.groups.emplace_back();
                if (!readGroup(child, group.groups.back()))
                    return false;
            }
            else if (!readObject(child, group))
                return false;
        }
        return true;
    }

private:
    bool fail(const XmlElement& element, const std::string& message)
    {
        error_ = "line " + std::to_string(element.line) + ": <" + element.name + "> " + message;
        return false;
    }

    bool checkAttributes(const XmlElement& element, std::initializer_list<std::string_view> allowed)
    {
        // Any attribute outside the list rejects the element, so a misspelt 'raduis' is reported
        // instead of being ignored.
        for (const auto& [key, value] : element.attributes)
            if (std::find(allowed.begin(), allowed.end(), key) == allowed.end())
                return fail(element, "has an unknown attribute '" + key + "'");
        return true;
    }

    // Whitespace-separated numbers, each consumed whole; count -1 accepts any count.
    bool numbers(const XmlElement& element, std::string_view key, std::vector<double>& values)
    {
        values.clear();
        const std::string* text = element.attribute(key);
        // The attribute is dereferenced without a check; every caller first makes sure it is
        // present.
        const char* p = text->data();
        const char* end = p + text->size();
        for (;;)
        {
            // Splits on space, tab, newline and carriage return only. A blank attribute yields no
            // numbers, which callers then reject by count.
            while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
                ++p;
            if (p == end)
                break;
            const char* tokenEnd = p;
            while (tokenEnd < end && !(*tokenEnd == ' ' || *tokenEnd == '\t' || *tokenEnd == '\n' ||
                                       *tokenEnd == '\r'))
                ++tokenEnd;
            double value = 0.0;
            // Each token must parse whole and be finite. '1.5x' stops early, 'inf' and 'nan' parse
            // but are not finite, and from_chars takes no leading '+', so '+1' is refused too.
            const auto [last, status] = std::from_chars(p, tokenEnd, value);
            if (status != std::errc() || last != tokenEnd || !std::isfinite(value))
                return fail(element, "attribute '" + std::string(key) + "' holds '" +
                                         std::string(p, tokenEnd) + "', not a number");
            // '2e6' parses, but it exceeds 1e6 and is reported as beyond 1000000.
            if (std::abs(value) > kMaxMagnitude)
                return fail(element, "attribute '" + std::string(key) + "' holds '" +
                                         std::string(p, tokenEnd) + "', beyond " +
                                         std::to_string(static_cast<long>(kMaxMagnitude)));
            values.push_back(value);
            p = tokenEnd;
        }
        return true;
    }

    bool fixedNumbers(const XmlElement& element, std::string_view key, std::size_t count,
                      std::vector<double>& values)
    {
        if (!numbers(element, key, values))
            return false;
        // '1 2' given for a three-number attribute fails here with "needs 3 numbers".
        if (values.size() != count)
            return fail(element, "attribute '" + std::string(key) + "' needs " +
                                     std::to_string(count) + " numbers");
        return true;
    }

    bool vector(const XmlElement& element, std::string_view key, Vec3& out)
    {
        // An absent attribute leaves out unchanged, so the field's default stands.
        if (element.attribute(key) == nullptr)
            return true;
        std::vector<double> values;
        if (!fixedNumbers(element, key, 3, values))
            return false;
        out = Vec3(values[0], values[1], values[2]);
        return true;
    }

    bool positive(const XmlElement& element, std::string_view key, double& out, bool required)
    {
        if (element.attribute(key) == nullptr)
            return required ? fail(element, "needs the attribute '" + std::string(key) + "'")
                            : true;
        std::vector<double> values;
        if (!fixedNumbers(element, key, 1, values))
            return false;
        if (values[0] <= 0.0)
            return fail(element, "attribute '" + std::string(key) + "' must be greater than 0");
        out = values[0];
        return true;
    }

    bool flag(const XmlElement& element, std::string_view key, bool& out)
    {
        const std::string* text = element.attribute(key);
        if (text == nullptr)
            return true;
        // Only the exact text 0 or 1 is accepted; 'true' and ' 1' are refused.
        if (*text != "0" && *text != "1")
            return fail(element, "attribute '" + std::string(key) + "' must be 0 or 1");
        out = *text == "1";
        return true;
    }

    bool rotation(const XmlElement& element, Quat& out)
    {
        const bool euler = element.attribute("orientation") != nullptr;
        const bool quaternion = element.attribute("quaternion") != nullptr;
        // The two forms exclude each other; when neither is present, out keeps its value.
        if (euler && quaternion)
            return fail(element, "has both 'orientation' and 'quaternion'");
        std::vector<double> values;
        if (euler)
        {
            if (!fixedNumbers(element, "orientation", 3, values))
                return false;
            out = quaternionFromEuler(values[0], values[1], values[2]);
        }
        else if (quaternion)
        {
            if (!fixedNumbers(element, "quaternion", 4, values))
                return false;
            // The attribute lists w last, but the fourth number goes first to the Quat
            // constructor.
            const Quat q(values[3], values[0], values[1], values[2]);
            if (q.norm() == 0.0)
                return fail(element, "has a zero quaternion");
            out = q.normalized();
        }
        return true;
    }

    bool color(const XmlElement& element, std::optional<ViewerColor>& out)
    {
        if (element.attribute("color") == nullptr)
            return true;
        std::vector<double> values;
        if (!numbers(element, "color", values))
            return false;
        if (values.size() != 3 && values.size() != 4)
            return fail(element, "attribute 'color' needs 3 or 4 numbers");
        // Alpha stays 1 when three numbers are given. Each channel is clamped into 0..1, so '1.5
        // 0.2 -1' becomes 1, 0.2, 0.
        ViewerColor c{0.0f, 0.0f, 0.0f, 1.0f};
        for (std::size_t i = 0; i < values.size(); ++i)
            c[i] = static_cast<float>(std::clamp(values[i], 0.0, 1.0));
        out = c;
        return true;
    }

    bool readGroup(const XmlElement& element, SceneGroupDescription& group)
    {
        if (!checkAttributes(element, {"label", "collision", "visible", "position", "orientation",
                                       "quaternion", "scaling", "clearance", "color"}))
            return false;
        if (const std::string* label = element.attribute("label"))
            group.label = *label;
        if (!flag(element, "collision", group.collisionFlag) ||
            !flag(element, "visible", group.visible) ||
            !vector(element, "position", group.position) || !rotation(element, group.rotation) ||
            !vector(element, "scaling", group.scaling) || !color(element, group.color))
            return false;
        // Checked after reading, so it applies to the group's scaling whether it was read or left
        // at its default.
        if ((group.scaling.array() <= 0.0).any())
            return fail(element, "attribute 'scaling' must be greater than 0");
        if (element.attribute("clearance") != nullptr)
        {
            std::vector<double> values;
            if (!fixedNumbers(element, "clearance", 1, values))
                return false;
            // Zero is allowed here, unlike the attributes read through positive.
            if (values[0] < 0.0)
                return fail(element, "attribute 'clearance' must not be negative");
            group.clearance = values[0];
        }
        return readChildren(element, group);
    }

    bool readObject(const XmlElement& element, SceneGroupDescription& group)
    {
        SceneObjectDescription object;
        const std::string& kind = element.name;
        // Index of the first object this element may add; readMesh appends the mesh file's
        // polylines before the mesh object itself is pushed.
        const std::size_t first = group.objects.size(); // a mesh may add polylines first
        if (kind == "sphere")
        {
            if (!checkAttributes(element, {"label", "color", "center", "radius"}))
                return false;
            object.shape.type = ShapeType::Sphere;
            if (!positive(element, "radius", object.shape.radius, true))
                return false;
        }
        else if (kind == "box")
        {
            if (!checkAttributes(element,
                                 {"label", "color", "center", "orientation", "quaternion", "size"}))
                return false;
            object.shape.type = ShapeType::Box;
            if (element.attribute("size") == nullptr)
                return fail(element, "needs the attribute 'size'");
            if (!vector(element, "size", object.shape.size))
                return false;
            // A zero edge is allowed, unlike a zero radius or height.
            if ((object.shape.size.array() < 0.0).any())
                return fail(element, "attribute 'size' must not be negative");
        }
        else if (kind == "cylinder")
        {
            if (!checkAttributes(element, {"label", "color", "center", "orientation", "quaternion",
                                           "radius", "height"}))
                return false;
            object.shape.type = ShapeType::Cylinder;
            if (!positive(element, "radius", object.shape.radius, true) ||
                !positive(element, "height", object.shape.height, true))
                return false;
        }
        else if (kind == "polyline")
        {
            if (!checkAttributes(
                    element, {"label", "color", "center", "orientation", "quaternion", "points"}))
                return false;
            object.shape.type = ShapeType::Polyline;
            std::vector<double> values;
            if (element.attribute("points") == nullptr)
                return fail(element, "needs the attribute 'points'");
            if (!numbers(element, "points", values))
                return false;
            // '0 0 0 1 0 0' gives two points and lineCounts {2}. Five numbers, or a single point,
            // are refused.
            if (values.size() < 6 || values.size() % 3 != 0)
                return fail(element, "attribute 'points' needs at least two points of 3 numbers");
            for (std::size_t i = 0; i < values.size(); i += 3)
                object.shape.points.emplace_back(values[i], values[i + 1], values[i + 2]);
            object.shape.lineCounts = {static_cast<int>(object.shape.points.size())};
        }
        else if (kind == "mesh")
        {
            if (!checkAttributes(element, {"label", "color", "center", "orientation", "quaternion",
                                           "file", "scale"}))
                return false;
            if (!readMesh(element, object, group))
                return false;
        }
        else
            return fail(element, "is not a scene element");

        // Shared attributes are read after the shape, so checkAttributes has already refused any
        // attribute this element does not allow.
        if (const std::string* label = element.attribute("label"))
            object.label = *label;
        if (!vector(element, "center", object.centre) || !rotation(element, object.rotation) ||
            !color(element, object.color))
            return false;
        // A mesh file's line primitives sit next to its triangles with the same placement.
        if (object.shape.type != ShapeType::Mesh || object.shape.mesh)
            group.objects.push_back(object);
        // Copies placement, label and colour onto the object just pushed and onto every polyline
        // readMesh added, so all parts of one mesh element are placed alike. A mesh file with
        // lines but no triangles leaves only its polylines.
        for (std::size_t i = first; i < group.objects.size(); ++i)
        {
            group.objects[i].centre = object.centre;
            group.objects[i].rotation = object.rotation;
            group.objects[i].label = object.label;
            group.objects[i].color = object.color;
        }
        return true;
    }

    bool readMesh(const XmlElement& element, SceneObjectDescription& object,
                  SceneGroupDescription& group)
    {
        const std::string* file = element.attribute("file");
        // An empty 'file' is refused the same way as an absent one.
        if (file == nullptr || file->empty())
            return fail(element, "needs the attribute 'file'");
        Vec3 scale = Vec3::Ones();
        if (element.attribute("scale") != nullptr)
        {
            std::vector<double> values;
            if (!numbers(element, "scale", values))
                return false;
            // One number scales all axes alike: scale="2" gives (2, 2, 2). Two or four numbers are
            // refused.
            if (values.size() == 1)
                scale = Vec3::Constant(values[0]);
            else if (values.size() == 3)
                scale = Vec3(values[0], values[1], values[2]);
            else
                return fail(element, "attribute 'scale' needs 1 or 3 numbers");
            if ((scale.array() <= 0.0).any())
                return fail(element, "attribute 'scale' must be greater than 0");
        }
        // Relative names resolve against the scene file's directory; an absolute name replaces the
        // directory, as std::filesystem's operator/ does.
        const std::filesystem::path path = directory_ / std::filesystem::path(*file);
        std::error_code status;
        if (!std::filesystem::is_regular_file(path, status))
            return fail(element, "names the missing mesh file " + path.string());
        // A mesh file named more than once in one scene is imported once; each scale it is
        // named with gets its own geometry.
        const std::string meshFile = path.lexically_normal().string();
        // Keyed by the normalized path, so 'meshes/../a.stl' and 'a.stl' in the same scene share
        // one import.
        auto imported = imports_.find(meshFile);
        std::string message;
        if (imported == imports_.end())
        {
            ImportedMesh mesh;
            // The helper runs only on a cache miss. Its one-line error is reported as it is, while
            // build errors below get the file name as a prefix.
            if (!MeshLoader::import(meshFile, options_, mesh, message))
                return fail(element, message);
            imported = imports_.emplace(meshFile, std::move(mesh)).first;
        }
        // Scale is compared exactly: '1' and '1 1 1' give the same key, while 1 and 1.0000001 are
        // built separately.
        const MeshKey key{meshFile, {scale.x(), scale.y(), scale.z()}};
        auto cached = meshes_.find(key);
        if (cached == meshes_.end())
        {
            LoadedMesh loaded;
            if (!MeshLoader::build(imported->second, scale, loaded, message))
                return fail(element, "mesh file " + meshFile + ": " + message);
            cached = meshes_.emplace(key, std::move(loaded)).first;
        }
        const LoadedMesh& loaded = cached->second;
        object.shape.type = ShapeType::Mesh;
        object.shape.mesh = loaded.mesh;
        for (const std::vector<Vec3>& line : loaded.lines)
        {
            SceneObjectDescription polyline;
            polyline.shape.type = ShapeType::Polyline;
            // Each line primitive becomes its own polyline object with a single count, copied from
            // the cached geometry.
            polyline.shape.points = line;
            polyline.shape.lineCounts = {static_cast<int>(line.size())};
            group.objects.push_back(std::move(polyline));
        }
        return true;
    }

    // Directory of the scene file, the base for relative mesh paths.
    std::filesystem::path directory_;
    const MeshImportOptions& options_;
    std::string& error_;
    using MeshKey = std::pair<std::string, std::array<double, 3>>; // file and scale
    // Unscaled imported geometry per normalized mesh path.
    std::map<std::string, ImportedMesh> imports_;
    // Built geometry per path and scale, reused by every element that names both.
    std::map<MeshKey, LoadedMesh> meshes_;
};

} // namespace

bool SceneLoader::load(const std::string& path, const MeshImportOptions& options,
                       SceneGroupDescription& root, std::string& error)
{
    // Reset first, so nothing from an earlier call mixes into this scene.
    root = SceneGroupDescription();
    std::error_code status;
    const std::filesystem::path file(path);
    if (path.empty() || !std::filesystem::is_regular_file(file, status))
    {
        error = "scene file " + path + " does not exist";
        return false;
    }
    // Files above 64 MiB, or whose size cannot be read, are refused before anything is read into
    // memory.
    const std::uintmax_t size = std::filesystem::file_size(file, status);
    if (status || size > kMaxSceneFileBytes)
    {
        error = "scene file " + path + " cannot be read";
        return false;
    }
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream contents;
    contents << stream.rdbuf();
    if (!stream.good() && !stream.eof())
    {
        error = "scene file " + path + " cannot be read";
        return false;
    }
    XmlElement document;
    std::string message;
    if (!XmlReader::parse(contents.str(), document, message))
    {
        error = path + ": " + message;
        return false;
    }
    if (document.name != "scene")
    {
        error = path + ": the root element is <" + document.name + ">, not <scene>";
        return false;
    }
    // With no attributes the loop does nothing, so a bare <scene> is accepted. Any attribute other
    // than version, or any version other than 1, is refused.
    for (const auto& [key, value] : document.attributes)
        if (key != "version" || value != "1")
        {
            error = path + ": <scene> accepts only version=\"1\"";
            return false;
        }
    // message is reused as the reader's error string, so errors come out as 'path: line N:
    // <element> reason'.
    DescriptionReader reader(file.parent_path(), options, message);
    if (!reader.readChildren(document, root))
    {
        error = path + ": " + message;
        return false;
    }
    return true;
}

// Walks the groups depth first, adding each group's label before those of its subgroups. The
// root's own label and object labels are not collected, empty labels are skipped, and labels is
// appended to, not cleared.
void SceneLoader::collectLabels(const SceneGroupDescription& root, std::vector<std::string>& labels)
{
    for (const SceneGroupDescription& group : root.groups)
    {
        if (!group.label.empty())
            labels.push_back(group.label);
        collectLabels(group, labels);
    }
}

} // namespace kinetra::detail
