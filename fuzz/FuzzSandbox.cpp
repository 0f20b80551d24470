#include "FuzzSandbox.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace planex::fuzz
{

namespace
{

/// The meshes shipped with the repository, as scene and robot files name them.
constexpr std::string_view kShippedMeshes[] = {"meshes/wall_with_hole.obj", "meshes/rod.obj"};

} // namespace

FuzzSandbox& FuzzSandbox::instance()
{
    static FuzzSandbox sandbox;
    return sandbox;
}

FuzzSandbox::FuzzSandbox()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "planex_fuzz_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a fuzz sandbox");
    root_ = pattern;
    namespace fs = std::filesystem;
    const fs::path source(PLANEX_SOURCE_DIR);
    for (const char* directory : {"bin", "robots/meshes", "scenes/meshes"})
        fs::create_directories(fs::path(root_) / directory);
    // Scene and robot files are both read from either directory.
    for (const char* directory : {"robots", "scenes"})
    {
        fs::copy_file(source / "robots/meshes/rod.obj",
                      fs::path(root_) / directory / "meshes/rod.obj");
        fs::copy_file(source / "scenes/meshes/wall_with_hole.obj",
                      fs::path(root_) / directory / "meshes/wall_with_hole.obj");
    }
    fs::copy_file(source / "robots/RobotLookupTable.xml",
                  fs::path(root_) / "robots/RobotLookupTable.xml");
}

FuzzSandbox::~FuzzSandbox()
{
    std::error_code error;
    std::filesystem::remove_all(root_, error);
}

std::string FuzzSandbox::path(std::string_view relative) const
{
    return root_ + "/" + std::string(relative);
}

void FuzzSandbox::write(std::string_view relative, std::string_view content) const
{
    std::ofstream out(path(relative), std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

bool namesOnlyShippedMeshes(std::string_view text)
{
    // Every occurrence of "file" must open exactly file="<shipped mesh>"; anything else (an
    // escaped or differently quoted name, another file) is not offered to the mesh reader.
    for (std::size_t at = text.find("file"); at != std::string_view::npos;
         at = text.find("file", at + 1))
    {
        bool shipped = false;
        for (std::string_view mesh : kShippedMeshes)
        {
            const std::string attribute = "file=\"" + std::string(mesh) + "\"";
            shipped = shipped || text.substr(at, attribute.size()) == attribute;
        }
        if (!shipped)
            return false;
    }
    return true;
}

void silenceStandardOutput()
{
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
        std::perror("cannot silence standard output");
}

} // namespace planex::fuzz
