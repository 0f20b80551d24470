#pragma once

#include <string>

namespace planex
{

/// Writes whole text files. Every document the library saves goes through here.
class File
{
public:
    /// Replaces the content of `fileName` with `text`, byte for byte.
    ///
    /// The text goes to a new file next to the target (unnamed while it is written, where
    /// the file system allows), which is renamed over the target only once it is completely
    /// written, so a failed or interrupted write leaves the previous file as it was and no
    /// partial file behind; temporaries an earlier interrupted save left are removed. A
    /// symbolic link at `fileName` is replaced by the file, never written through. A
    /// replaced file keeps its permission bits; a new one gets the usual ones (0666 less the
    /// umask).
    ///
    /// Returns false when the file cannot be written (missing directory, target is a
    /// directory, disk full ...); nothing is left open either way. An empty text gives an
    /// empty file and true.
    [[nodiscard]] static bool write(const std::string& fileName, const std::string& text);
};

} // namespace planex
