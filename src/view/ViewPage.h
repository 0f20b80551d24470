#pragma once

#include "view/ViewLegend.h"

#include <string>

namespace planex
{

/// The page `view.html`: one self-contained file that shows a scene in a browser opened from
/// disk, without a network. It holds the scene (.glb, base64) and the legend, and inlines the
/// viewer script: three.js with its glTF loader and orbit controls and the page's own code,
/// bundled by `scripts/install-viewer` from `viewer/`.
class ViewPage
{
public:
    static constexpr const char* kScriptName = "planex-view.js";

    /// The viewer script's text, read from the first of: the file named by the environment
    /// variable PLANEX_VIEWER_SCRIPT; BASE/../viewer/dist/planex-view.js, where the data
    /// files are found too ("../robots"), for a host in a build directory at the root of the
    /// source tree; BASE/share/planex/planex-view.js, for an installed host. BASE is the
    /// planner's base directory (`PRM::getBaseDirectory`). Empty, with the places looked at
    /// in `problem`, when none can be read.
    static std::string findScript(const std::string& baseDirectory, std::string& problem);

    /// The page for the scene `glb` (the bytes of a .glb file).
    static std::string html(const std::string& glb, const ViewLegend& legend,
                            const std::string& script);
};

} // namespace planex
