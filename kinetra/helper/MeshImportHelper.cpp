// planex-mesh-import: reads one mesh file for the collision layer, which runs it in a child
// process for every mesh a scene names, so that a file that crashes, hangs or exhausts the
// importer costs this short-lived process and not the planner.
//
//   planex-mesh-import --memory-limit BYTES FILE
//
// Writes the answer (MeshWireFormat.h) to standard output and exits 0; exits 3 when the
// import needs more memory than BYTES, 2 on a usage error.

#include "AssimpMeshReader.h"
#include "MeshWireFormat.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace
{

using kinetra::detail::AssimpMeshReader;
using kinetra::detail::ImportedMesh;
using kinetra::detail::MeshWireFormat;

[[noreturn]] void outOfMemory()
{
    _exit(MeshWireFormat::kExitOutOfMemory);
}

bool parseBytes(std::string_view text, std::uint64_t& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value > 0;
}

bool writeAll(const std::string& bytes)
{
    std::size_t written = 0;
    while (written < bytes.size())
    {
        const ssize_t count =
            ::write(STDOUT_FILENO, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += static_cast<std::size_t>(count);
    }
    return true;
}

// The address-space limit makes an allocation beyond it fail here instead of exhausting the
// machine; core files of crashing imports would only litter the working directory.
bool limitResources(std::uint64_t memoryBytes)
{
    const rlimit memory{memoryBytes, memoryBytes};
    const rlimit noCoreFiles{0, 0};
    return ::setrlimit(RLIMIT_AS, &memory) == 0 && ::setrlimit(RLIMIT_CORE, &noCoreFiles) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::uint64_t memoryBytes = 0;
    if (argc != 4 || std::string_view(argv[1]) != "--memory-limit" ||
        !parseBytes(argv[2], memoryBytes))
    {
        std::fputs("usage: planex-mesh-import --memory-limit BYTES FILE\n"
                   "  Reads the mesh file for the planner's collision layer and writes its\n"
                   "  geometry in binary to standard output.\n",
                   stderr);
        return MeshWireFormat::kExitUsage;
    }
    // Ends with the process that started it rather than run on alone.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);

    std::string answer;
    if (!limitResources(memoryBytes))
        answer = MeshWireFormat::encodeError("the importer's memory cannot be limited");
    else
    {
        std::set_new_handler(outOfMemory);
        try
        {
            ImportedMesh mesh;
            std::string error;
            answer = AssimpMeshReader::read(argv[3], mesh, error)
                         ? MeshWireFormat::encodeMesh(mesh)
                         : MeshWireFormat::encodeError(error);
        }
        catch (const std::bad_alloc&)
        {
            outOfMemory();
        }
        catch (const std::exception& exception)
        {
            answer = MeshWireFormat::encodeError(exception.what());
        }
    }
    // Nothing is left to tear down that the operating system does not take back.
    _exit(writeAll(answer) ? 0 : 1);
}
