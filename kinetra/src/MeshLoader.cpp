#include "MeshLoader.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <exception>

namespace kinetra::detail
{

namespace
{

void collectNode(const aiScene& scene, const aiNode& node, const aiMatrix4x4& parentTransform,
                 const Vec3& scale, std::vector<Vec3>& vertices, std::vector<MeshData::Face>& faces,
                 std::vector<std::vector<Vec3>>& lines, int depth)
{
    // Node hierarchies deeper than this are malformed files, not scenes.
    constexpr int kMaxNodeDepth = 256;
    if (depth > kMaxNodeDepth)
        return;
    const aiMatrix4x4 transform = parentTransform * node.mTransformation;
    for (unsigned int m = 0; m < node.mNumMeshes; ++m)
    {
        if (node.mMeshes[m] >= scene.mNumMeshes)
            continue;
        const aiMesh& mesh = *scene.mMeshes[node.mMeshes[m]];
        const int base = static_cast<int>(vertices.size());
        for (unsigned int v = 0; v < mesh.mNumVertices; ++v)
        {
            const aiVector3D p = transform * mesh.mVertices[v];
            vertices.push_back(Vec3(p.x, p.y, p.z).cwiseProduct(scale));
        }
        for (unsigned int f = 0; f < mesh.mNumFaces; ++f)
        {
            const aiFace& face = mesh.mFaces[f];
            bool valid = true;
            for (unsigned int i = 0; i < face.mNumIndices; ++i)
                valid = valid && face.mIndices[i] < mesh.mNumVertices;
            if (!valid)
                continue;
            if (face.mNumIndices == 3)
                faces.push_back({base + static_cast<int>(face.mIndices[0]),
                                 base + static_cast<int>(face.mIndices[1]),
                                 base + static_cast<int>(face.mIndices[2])});
            else if (face.mNumIndices == 2)
                lines.push_back(
                    {vertices[base + face.mIndices[0]], vertices[base + face.mIndices[1]]});
        }
    }
    for (unsigned int c = 0; c < node.mNumChildren; ++c)
        if (node.mChildren[c] != nullptr)
            collectNode(scene, *node.mChildren[c], transform, scale, vertices, faces, lines,
                        depth + 1);
}

} // namespace

bool MeshLoader::load(const std::string& path, const Vec3& scale, LoadedMesh& result,
                      std::string& error)
{
    try
    {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(
            path, aiProcess_Triangulate | aiProcess_JoinIdenticalVertices | aiProcess_SortByPType);
        if (scene == nullptr || scene->mRootNode == nullptr)
        {
            error = "cannot read mesh file " + path + ": " + importer.GetErrorString();
            return false;
        }
        std::vector<Vec3> vertices;
        std::vector<MeshData::Face> faces;
        result = LoadedMesh();
        collectNode(*scene, *scene->mRootNode, aiMatrix4x4(), scale, vertices, faces, result.lines,
                    0);
        if (faces.empty() && result.lines.empty())
        {
            error = "mesh file " + path + " holds no triangles";
            return false;
        }
        if (!faces.empty())
            result.mesh = MeshData::create(std::move(vertices), faces);
        return true;
    }
    catch (const std::exception& exception)
    {
        error = "cannot read mesh file " + path + ": " + exception.what();
        return false;
    }
}

} // namespace kinetra::detail
