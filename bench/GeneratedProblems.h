#pragma once

#include <filesystem>
#include <string>

namespace planex::bench
{

/// Writes a problem of the free-flying T-shaped body ("../robots/rigid_body.xml") through a
/// twisting narrow passage into `directory`: three walls across a workspace 40 long and 12 wide
/// and high, each
/// with a slot barely wider than the body's cross-bar, every slot turned 45 degrees further
/// about the passage axis than the one before, so that the body must turn as it goes. The
/// walls are one mesh of about 50 000 triangles, finely tessellated around the slots. The
/// problem file names its scene with an absolute path and uses the methods of the
/// narrow-passage example. Returns the problem file's path.
std::string writeTwistingPassage(const std::filesystem::path& directory);

/// Writes a problem of the planar body ("../robots/planar_body.xml", 3.5 long and 1 wide) in a
/// maze of 8 x 8 cells of 5 units (corridors 4.5 wide, one path between any two cells, drawn
/// from a fixed seed: another maze than the example's) into `directory`, from the corner cell
/// at (-17.5, -17.5) to the one at (17.5, 17.5), with uniform random sampling and otherwise
/// the methods of the example problems. Returns the problem file's path.
std::string writePlanarMaze(const std::filesystem::path& directory);

} // namespace planex::bench
