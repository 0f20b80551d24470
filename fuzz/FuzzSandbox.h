#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace planex::fuzz
{

/// A private directory laid out like an installation (bin/, robots/, scenes/ with the shipped
/// meshes) in which a fuzz target writes its input as the file a reader opens. One per
/// process, removed at exit.
class FuzzSandbox
{
public:
    /// The sandbox of this process, made on first use.
    static FuzzSandbox& instance();

    FuzzSandbox(const FuzzSandbox&) = delete;
    FuzzSandbox& operator=(const FuzzSandbox&) = delete;

    /// The base directory the library resolves "../robots/..." and "../scenes/..." against.
    std::string baseDirectory() const { return root_ + "/bin/"; }
    /// `relative` below the sandbox root.
    std::string path(std::string_view relative) const;
    /// Replaces the file `relative` (below the root) with `content`.
    void write(std::string_view relative, std::string_view content) const;

private:
    FuzzSandbox();
    ~FuzzSandbox();

    std::string root_;
};

/// The fuzz input as text.
inline std::string_view inputText(const uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

/// True when every `file` attribute in `text` names one of the shipped meshes. Mesh files are
/// read by an outside library that is not under test here; other file names are left out.
bool namesOnlyShippedMeshes(std::string_view text);

/// Sends the library's warnings (standard output) away, so that the fuzzer's own reports
/// are not drowned.
void silenceStandardOutput();

} // namespace planex::fuzz
