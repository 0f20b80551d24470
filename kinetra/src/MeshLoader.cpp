/*
 * Imports a mesh file by running a separate helper program and decoding its answer, then turns the
 * imported geometry into scaled triangles and lines. import first settles the options (explicit
 * values, else environment variables, else defaults) and locates the helper. It then runs the
 * helper under a timeout and output cap, turns each way the run can end into an error prefixed
 * with the file path, and decodes the output through MeshWireFormat. build is a separate step that
 * takes an ImportedMesh, scales it, and hands its triangles to MeshData::create.
 */
#include "MeshLoader.h"

#include "HelperProcess.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <unistd.h>

namespace kinetra::detail
{

namespace
{

constexpr const char* kHelperName = "planex-mesh-import";
constexpr const char* kHelperVariable = "PLANEX_MESH_IMPORT_HELPER";
constexpr const char* kTimeoutVariable = "PLANEX_MESH_IMPORT_TIMEOUT";
constexpr const char* kMemoryVariable = "PLANEX_MESH_IMPORT_MEMORY_MIB";

std::string environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    // An unset variable and an empty one both come back as an empty string, and every caller
    // treats that as "not set".
    return value == nullptr ? std::string() : std::string(value);
}

bool runnable(const std::filesystem::path& file)
{
    std::error_code status;
    // Needs a regular file with execute permission for this process, so a directory or a
    // non-executable file fails; the error_code overload keeps a missing path from throwing.
    return std::filesystem::is_regular_file(file, status) && ::access(file.c_str(), X_OK) == 0;
}

// The helper named by the options or the environment, else the one next to the running
// executable (how the host and the tests find it), else the installed one (embedding hosts
// whose executable lives elsewhere).
bool findHelper(const std::string& configured, std::string& helper, std::string& error)
{
    const std::string named = configured.empty() ? environmentValue(kHelperVariable) : configured;
    if (!named.empty())
    {
        // A helper named explicitly or by the environment that cannot be run is an error, with no
        // fallback to the other places.
        if (!runnable(named))
        {
            error = "the mesh import helper " + named + " cannot be run";
            return false;
        }
        helper = named;
        return true;
    }
    std::error_code status;
    // If /proc/self/exe cannot be read, status is set and the search goes straight to the
    // installed directory.
    const std::filesystem::path executable =
        std::filesystem::read_symlink("/proc/self/exe", status);
    std::string searched;
    if (!status)
    {
        const std::filesystem::path besideExecutable = executable.parent_path() / kHelperName;
        if (runnable(besideExecutable))
        {
            helper = besideExecutable.string();
            return true;
        }
        // This fragment makes the final error name both searched directories; without an
        // executable path it names only the installed one.
        searched = executable.parent_path().string() + " nor in ";
    }
    const std::filesystem::path installed = KINETRA_INSTALLED_HELPER_DIRECTORY;
    if (runnable(installed / kHelperName))
    {
        helper = (installed / kHelperName).string();
        return true;
    }
    error = std::string("the mesh import helper ") + kHelperName + " is neither in " + searched +
            installed.string() + " (set " + kHelperVariable + " to its path)";
    return false;
}

bool parseNumber(const std::string& text, double& value)
{
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed and the value finite, so "30s" fails, and "inf" or "nan"
    // parse but are rejected.
    return status == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// The options with every unset value taken from the environment or the defaults.
bool effectiveOptions(const MeshImportOptions& requested, MeshImportOptions& options,
                      std::string& error)
{
    options = requested;
    // Zero means unset, so the environment is read only then; the default stays unless the
    // variable holds a valid value.
    if (options.timeoutSeconds == 0.0)
    {
        options.timeoutSeconds = MeshLoader::kDefaultTimeoutSeconds;
        const std::string text = environmentValue(kTimeoutVariable);
        if (!text.empty() &&
            (!parseNumber(text, options.timeoutSeconds) || options.timeoutSeconds <= 0.0 ||
             options.timeoutSeconds > MeshLoader::kMaxTimeoutSeconds))
        {
            error = std::string(kTimeoutVariable) + " holds '" + text +
                    "', not a number of seconds above 0 and up to 86400";
            return false;
        }
    }
    if (options.memoryLimitBytes == 0)
    {
        options.memoryLimitBytes = MeshLoader::kDefaultMemoryLimitBytes;
        const std::string text = environmentValue(kMemoryVariable);
        if (!text.empty())
        {
            std::uint64_t mebibytes = 0;
            const auto [end, status] =
                std::from_chars(text.data(), text.data() + text.size(), mebibytes);
            // The cap is compared in MiB, which also keeps the shift below from overflowing; "512"
            // becomes 512 << 20 = 536870912 bytes.
            if (status != std::errc() || end != text.data() + text.size() || mebibytes == 0 ||
                mebibytes > (MeshLoader::kMaxMemoryLimitBytes >> 20))
            {
                error = std::string(kMemoryVariable) + " holds '" + text +
                        "', not a whole number of MiB from 1 to 1048576";
                return false;
            }
            options.memoryLimitBytes = mebibytes << 20;
        }
    }
    return true;
}

std::string signalName(int signal)
{
    // An unknown signal number gives a null abbreviation and so an empty suffix; 11 gives "
    // (SIGSEGV)".
    const char* abbreviation = ::sigabbrev_np(signal);
    return abbreviation == nullptr ? std::string() : std::string(" (SIG") + abbreviation + ")";
}

std::string seconds(double value)
{
    char text[32];
    // %g drops trailing zeros: 30 prints "30 s" and 0.5 prints "0.5 s".
    std::snprintf(text, sizeof text, "%g s", value);
    return text;
}

} // namespace

bool MeshLoader::import(const std::string& path, const MeshImportOptions& requested,
                        ImportedMesh& mesh, std::string& error)
{
    const std::string prefix = "cannot read mesh file " + path + ": ";
    MeshImportOptions options;
    std::string helper;
    if (!effectiveOptions(requested, options, error) || !findHelper(options.helper, helper, error))
    {
        error = prefix + error;
        return false;
    }
    // Rounds up to whole milliseconds so a tiny timeout never becomes zero: 0.0005 s gives 1 ms.
    const auto timeout = std::chrono::milliseconds(
        static_cast<std::chrono::milliseconds::rep>(std::ceil(options.timeoutSeconds * 1000.0)));
    const HelperProcess::Result run = HelperProcess::run(
        helper, {"--memory-limit", std::to_string(options.memoryLimitBytes), path}, timeout,
        MeshWireFormat::kMaxAnswerBytes);
    // Truncated to whole MiB and used only in the out-of-memory message.
    const std::string memoryLimit = std::to_string(options.memoryLimitBytes >> 20) + " MiB";
    switch (run.ending)
    {
    case HelperProcess::Ending::NotStarted:
        error = prefix + "the mesh import helper " + helper + " cannot be run (" + run.detail + ")";
        return false;
    case HelperProcess::Ending::TimedOut:
        error = prefix + "the importer timed out after " + seconds(options.timeoutSeconds);
        return false;
    case HelperProcess::Ending::OutputTooLarge:
        error = prefix + "too large (more than " +
                std::to_string(MeshWireFormat::kMaxAnswerBytes >> 20) + " MiB of geometry)";
        return false;
    case HelperProcess::Ending::Signalled:
        error = prefix + "the importer crashed with signal " + std::to_string(run.status) +
                signalName(run.status);
        return false;
    case HelperProcess::Ending::Exited:
        // The helper's out-of-memory status is checked before the generic non-zero case, so it
        // gets its own message.
        if (run.status == MeshWireFormat::kExitOutOfMemory)
        {
            error =
                prefix + "too large (the importer needs more than " + memoryLimit + " of memory)";
            return false;
        }
        // A status the system took from us (-1) leaves the answer to speak for itself.
        if (run.status != 0 && run.status != -1)
        {
            error = prefix + "the mesh import helper failed with exit status " +
                    std::to_string(run.status);
            return false;
        }
        break;
    }
    std::string message;
    // Fills mesh; only the Mesh outcome lets the import go on.
    switch (MeshWireFormat::decode(run.output, mesh, message))
    {
    case MeshWireFormat::Decoded::ImportError:
        error = prefix + message;
        return false;
    case MeshWireFormat::Decoded::Malformed:
        error = prefix + "malformed answer from the mesh import helper: " + message;
        return false;
    case MeshWireFormat::Decoded::Mesh:
        break;
    }
    // A file with only line segments still counts as content. This message carries no prefix.
    if (mesh.triangles.empty() && mesh.segments.empty())
    {
        error = "mesh file " + path + " holds no triangles";
        return false;
    }
    return true;
}

bool MeshLoader::build(const ImportedMesh& mesh, const Vec3& scale, LoadedMesh& result,
                       std::string& error)
{
    // Resets result first, so a failed build leaves no lines or mesh from an earlier call.
    result = LoadedMesh();
    std::vector<Vec3> vertices;
    vertices.reserve(mesh.vertices.size());
    for (const Vec3& vertex : mesh.vertices)
    {
        // Scales per axis, e.g. (1, 2, 3) by (2, 2, 0.5) gives (2, 4, 1.5); a huge scale can
        // overflow to infinity, which the check rejects.
        vertices.push_back(vertex.cwiseProduct(scale));
        if (!vertices.back().allFinite())
        {
            error = "the scaled mesh has coordinates beyond the range of numbers";
            return false;
        }
    }
    result.lines.reserve(mesh.segments.size());
    // The lines read the scaled vertices before they are moved into MeshData::create below.
    for (const std::array<int, 2>& segment : mesh.segments)
        result.lines.push_back({vertices[segment[0]], vertices[segment[1]]});
    if (!mesh.triangles.empty())
        result.mesh = MeshData::create(std::move(vertices), mesh.triangles);
    return true;
}

} // namespace kinetra::detail
