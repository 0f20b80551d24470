/*
 * Reads a mesh file with Assimp into one flat ImportedMesh of vertices, triangles and segments:
 * read imports it triangulated, then collectNode walks the node tree from the root, moving each
 * mesh's vertices by the transforms of its node and ancestors and appending them, with face
 * indices shifted past the vertices already collected.
 */
#include "AssimpMeshReader.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <limits>

namespace kinetra::detail
{

namespace
{

// Node hierarchies deeper than this are malformed files, not scenes.
constexpr int kMaxNodeDepth = 256;
// Vertex indices travel as ints.
constexpr std::size_t kMaxVertices = std::numeric_limits<int>::max();

// Returns false only when the vertices would no longer fit an int index; a subtree past the depth
// limit is skipped but counts as success.
bool collectNode(const aiScene& scene, const aiNode& node, const aiMatrix4x4& parentTransform,
                 ImportedMesh& out, int depth)
{
    if (depth > kMaxNodeDepth)
        return true;
    const aiMatrix4x4 transform = parentTransform * node.mTransformation;
    for (unsigned int m = 0; m < node.mNumMeshes; ++m)
    {
        if (node.mMeshes[m] >= scene.mNumMeshes)
            continue;
        const aiMesh& mesh = *scene.mMeshes[node.mMeshes[m]];
        // Written as a subtraction so it cannot overflow; size never passes kMaxVertices, as every
        // append is checked here first.
        if (mesh.mNumVertices > kMaxVertices - out.vertices.size())
            return false;
        // A face index i of this mesh becomes base + i, e.g. index 2 of a mesh read after 8
        // vertices becomes 10.
        const int base = static_cast<int>(out.vertices.size());
        for (unsigned int v = 0; v < mesh.mNumVertices; ++v)
        {
            const aiVector3D p = transform * mesh.mVertices[v];
            out.vertices.emplace_back(p.x, p.y, p.z);
        }
        for (unsigned int f = 0; f < mesh.mNumFaces; ++f)
        {
            const aiFace& face = mesh.mFaces[f];
            bool valid = true;
            for (unsigned int i = 0; i < face.mNumIndices; ++i)
                valid = valid && face.mIndices[i] < mesh.mNumVertices;
            if (!valid)
                continue;
            // Faces with other index counts, such as single points, are dropped.
            if (face.mNumIndices == 3)
                out.triangles.push_back({base + static_cast<int>(face.mIndices[0]),
                                         base + static_cast<int>(face.mIndices[1]),
                                         base + static_cast<int>(face.mIndices[2])});
            else if (face.mNumIndices == 2)
                out.segments.push_back({base + static_cast<int>(face.mIndices[0]),
                                        base + static_cast<int>(face.mIndices[1])});
        }
    }
    for (unsigned int c = 0; c < node.mNumChildren; ++c)
        if (node.mChildren[c] != nullptr &&
            !collectNode(scene, *node.mChildren[c], transform, out, depth + 1))
            return false;
    return true;
}

} // namespace

bool AssimpMeshReader::read(const std::string& path, ImportedMesh& mesh, std::string& error)
{
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(
        path, aiProcess_Triangulate | aiProcess_JoinIdenticalVertices | aiProcess_SortByPType);
    if (scene == nullptr || scene->mRootNode == nullptr)
    {
        error = importer.GetErrorString();
        return false;
    }
    // Cleared only once the import succeeded, so a failed import leaves the caller's mesh as it
    // was; a failed collection leaves it partly filled.
    mesh = ImportedMesh();
    if (!collectNode(*scene, *scene->mRootNode, aiMatrix4x4(), mesh, 0))
    {
        error = "more vertices than the layer can index";
        return false;
    }
    return true;
}

} // namespace kinetra::detail
