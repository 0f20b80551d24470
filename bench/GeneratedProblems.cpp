/*
 * Writes two benchmark problems to disk, each as a scene file plus a problem file. For the
 * twisting passage, buildWalls has addWall append one slab per wall centre to a shared Wall mesh.
 * Each slab is a fine grid over the central square, with the cells inside a rotated slot left out
 * and their borders closed by side quads, plus four coarse rectangles per face out to the passage
 * width; writeObj saves the mesh with 1-based indices. For the maze, mazeWalls carves passages by
 * a seeded depth-first search and turns the walls left standing into boxes. writeProblem then
 * writes the problem XML with fixed planner methods and one start/goal query.
 */
#include "GeneratedProblems.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <numbers>
#include <random>
#include <vector>

namespace planex::bench
{

namespace
{

// Half the side of the maze's 40 x 40 square: the maze cells and its four outer walls are laid out
// from it.
constexpr double kHalfWorkspace = 20.0;
// The passage's workspace is 40 long (x) and 12 wide (y and z): the walls close it across.
constexpr double kHalfPassageWidth = 6.0;
constexpr std::array<double, 3> kWallCentres = {-6.0, 0.0, 6.0};
constexpr double kHalfThickness = 0.5;
// The body's cross-bar is 2.2 x 0.6 and its rod 0.8 x 0.8 in cross-section.
constexpr double kSlotLength = 3.6;
// The slot is a 3.6 x 1.8 rectangle in a wall's (y, z) plane, centred on the passage axis.
constexpr double kSlotWidth = 1.8;
// Wall k's slot is turned k * kSlotTurn, which gives 0, 45 and 90 degrees for the three walls.
constexpr double kSlotTurn = std::numbers::pi / 4;
// Around the slot each wall is a grid of cells (two triangles per cell and face) over
// [-kFineHalf, kFineHalf]²; the rest of the wall is four large rectangles.
constexpr double kFineHalf = 2.0;
// Cells per side of the fine grid: each cell is 4 / 76 ≈ 0.053 wide, and each face has 77 x 77
// grid points.
constexpr int kCells = 76;
// The goal is the mirror of this start, at x = 14.
constexpr double kStartX = -14.0;

// Triangle soup for all three walls: triangles hold zero-based indices into vertices, and each
// addWall call appends to both lists.
struct Wall
{
    std::vector<std::array<double, 3>> vertices;
    std::vector<std::array<int, 3>> triangles;
};

// Rotates (y, z) by -angle into the slot's frame and tests the result against the slot's half
// extents. Example: at angle 0 the point (0, 1.5) has across = 1.5 > 0.9, so it is outside; at
// angle π/2 it has along = 1.5 ≤ 1.8 and across = 0, so it is inside.
bool inSlot(double y, double z, double angle)
{
    const double along = std::cos(angle) * y + std::sin(angle) * z;
    const double across = -std::sin(angle) * y + std::cos(angle) * z;
    return std::abs(along) <= 0.5 * kSlotLength && std::abs(across) <= 0.5 * kSlotWidth;
}

// Appends one wall at x: its front and back faces, the side quads lining the slot, and the coarse
// frame.
void addWall(Wall& mesh, double x, double angle)
{
    const int points = kCells + 1;
    const double cell = 2.0 * kFineHalf / kCells;
    // Indices of this wall's grid points start after the vertices of the walls already added.
    const int base = static_cast<int>(mesh.vertices.size());
    // Grid points of the front (side 0) and back (side 1) faces.
    for (int side = 0; side < 2; ++side)
        for (int a = 0; a < points; ++a)
            for (int b = 0; b < points; ++b)
                mesh.vertices.push_back({side == 0 ? x - kHalfThickness : x + kHalfThickness,
                                         -kFineHalf + a * cell, -kFineHalf + b * cell});
    // Grid point index: side-major, then a (the y step), then b (the z step), matching the push
    // order above.
    auto point = [&](int side, int a, int b)
    { return base + side * points * points + a * points + b; };
    // A cell is open when its centre lies in the slot, so the opening follows the slot outline in
    // cell-sized steps. Cells outside the grid count as closed, so no side quad is emitted at the
    // grid's border. For the three angles used, the slot's corners stay inside the fine square; at
    // 45 degrees the farthest corner reaches about 1.91.
    auto open = [&](int a, int b)
    {
        if (a < 0 || b < 0 || a >= kCells || b >= kCells)
            return false;
        return inSlot(-kFineHalf + (a + 0.5) * cell, -kFineHalf + (b + 0.5) * cell, angle);
    };
    for (int a = 0; a < kCells; ++a)
        for (int b = 0; b < kCells; ++b)
        {
            if (open(a, b))
                continue;
            // Front face: this winding gives a -x normal. The back face below uses the reverse
            // order, which gives a +x normal.
            mesh.triangles.push_back({point(0, a, b), point(0, a, b + 1), point(0, a + 1, b + 1)});
            mesh.triangles.push_back({point(0, a, b), point(0, a + 1, b + 1), point(0, a + 1, b)});
            mesh.triangles.push_back({point(1, a, b), point(1, a + 1, b + 1), point(1, a, b + 1)});
            mesh.triangles.push_back({point(1, a, b), point(1, a + 1, b), point(1, a + 1, b + 1)});
            // The slot's side walls: a quad from front to back on each edge to an open cell.
            const std::array<std::array<int, 4>, 4> edges = {
                {{a - 1, b, a, b}, {a + 1, b, a + 1, b}, {a, b - 1, a, b}, {a, b + 1, a, b + 1}}};
            for (int e = 0; e < 4; ++e)
            {
                // Only an edge shared with an open cell borders the slot; edges between two closed
                // cells lie inside the solid.
                if (!open(edges[e][0], edges[e][1]))
                    continue;
                // The edge runs from grid point (p, q) along b (e < 2) or along a.
                const int p = edges[e][2], q = edges[e][3];
                // For the left and right neighbours (e < 2) the shared edge goes from (p, q) to
                // (p, q + 1); otherwise it goes to (p + 1, q). Example: e = 1 with cell (a, b)
                // gives the edge from (a + 1, b) to (a + 1, b + 1).
                const int p1 = e < 2 ? p : p + 1, q1 = e < 2 ? q + 1 : q;
                // Two triangles join the edge on the front face to the same edge on the back face.
                mesh.triangles.push_back({point(0, p, q), point(0, p1, q1), point(1, p1, q1)});
                mesh.triangles.push_back({point(0, p, q), point(1, p1, q1), point(1, p, q)});
            }
        }
    // The frame around the fine grid, as four rectangles per face (y, z ranges).
    const std::array<std::array<double, 4>, 4> frame = {{
        {-kHalfPassageWidth, kHalfPassageWidth, kFineHalf, kHalfPassageWidth},
        {-kHalfPassageWidth, kHalfPassageWidth, -kHalfPassageWidth, -kFineHalf},
        {-kHalfPassageWidth, -kFineHalf, -kFineHalf, kFineHalf},
        {kFineHalf, kHalfPassageWidth, -kFineHalf, kFineHalf},
    }};
    // Each frame rectangle has four corner vertices of its own, which are not shared with the
    // grid.
    for (int side = 0; side < 2; ++side)
    {
        const double faceX = side == 0 ? x - kHalfThickness : x + kHalfThickness;
        for (const auto& r : frame)
        {
            // first is the index of the rectangle's first corner; the corners go (y0, z0), (y1,
            // z0), (y1, z1), (y0, z1).
            const int first = static_cast<int>(mesh.vertices.size());
            mesh.vertices.push_back({faceX, r[0], r[2]});
            mesh.vertices.push_back({faceX, r[1], r[2]});
            mesh.vertices.push_back({faceX, r[1], r[3]});
            mesh.vertices.push_back({faceX, r[0], r[3]});
            mesh.triangles.push_back({first, first + 1, first + 2});
            mesh.triangles.push_back({first, first + 2, first + 3});
        }
    }
}

// Builds the three walls into one mesh, with slot turns of 0, π/4 and π/2 at x = -6, 0 and 6.
Wall buildWalls()
{
    Wall mesh;
    for (std::size_t k = 0; k < kWallCentres.size(); ++k)
        addWall(mesh, kWallCentres[k], kSlotTurn * static_cast<double>(k));
    return mesh;
}

// OBJ face indices count from 1, hence the + 1 on the zero-based triangle indices.
void writeObj(const std::filesystem::path& path, const Wall& mesh)
{
    std::ofstream out(path);
    out << "# Three walls with slots turned 45 degrees apart, written by the benchmarks.\n";
    for (const auto& v : mesh.vertices)
        out << "v " << v[0] << " " << v[1] << " " << v[2] << "\n";
    for (const auto& t : mesh.triangles)
        out << "f " << t[0] + 1 << " " << t[1] + 1 << " " << t[2] + 1 << "\n";
}

// Writes the values, in order, as parameters named v0, v1, ... inside a Configuration element.
void writeConfiguration(std::ofstream& out, const std::vector<double>& values)
{
    out << "        <Configuration>\n";
    for (std::size_t i = 0; i < values.size(); ++i)
        out << "          <Param name=\"v" << i << "\" value=\"" << values[i] << "\"/>\n";
    out << "        </Configuration>\n";
}

/// A problem file with the methods of the example problems and one query.
void writeProblem(const std::filesystem::path& problem, const std::filesystem::path& scene,
                  const char* workspace, const char* robot, const char* robotFile,
                  const char* sampler, const std::vector<double>& start,
                  const std::vector<double>& goal)
{
    // Only the scene file, workspace size, robot, robot file, sampler and query vary. The other
    // planner methods and the 20000 maximum running time are fixed.
    std::ofstream out(problem);
    out << "<?xml version=\"1.0\" ?>\n<Problem>\n  <Scene>\n"
           "    <Construction name=\"Load from file\">\n"
           "      <Param name=\"Size of workspace\" value=\""
        << workspace << "\"/>\n      <Param name=\"Filename\" value=\"" << scene.string()
        << "\"/>\n"
           "      <Param name=\"Create bounding box\" value=\"1\"/>\n"
           "      <Param name=\"Transformation (t r s)\" value=\"\"/>\n"
           "      <Param name=\"Width outline bounding box\" value=\"1\"/>\n"
           "    </Construction>\n"
           "    <Robot name=\""
        << robot << "\" import=\"" << robotFile
        << "\"/>\n  </Scene>\n  <Prm>\n    <Sampling name=\"" << sampler
        << "\"/>\n"
           "    <Neighbor name=\"Heuristic loop\"/>\n"
           "    <Metric name=\"Weighted Euclidean\"/>\n"
           "    <Local_planner name=\"Straight line - certified\"/>\n"
           "    <Adding_method name=\"In construction step\"/>\n"
           "    <Optimization name=\"Smooth all dofs\"/>\n"
           "    <Termination name=\"Path found\">\n"
           "      <Param name=\"Maximum running time\" value=\"20000\"/>\n"
           "    </Termination>\n"
           "    <Graph_construction name=\"From components\"/>\n"
           "  </Prm>\n  <Queries>\n    <Query nr=\"1\">\n      <Start>\n";
    // Start and goal are written with as many values as the caller passes; writeProblem does not
    // check that count against the robot.
    writeConfiguration(out, start);
    out << "      </Start>\n      <Goal>\n";
    writeConfiguration(out, goal);
    out << "      </Goal>\n    </Query>\n  </Queries>\n</Problem>\n";
}

// The planar maze: kMazeCells x kMazeCells cells over the 40-unit square, one passage between
// any two cells (a depth-first maze from a fixed seed), walls 0.5 thick and 2 high.
constexpr int kMazeCells = 8;
// Cell side: 40 / 8 = 5 units.
constexpr double kMazeCell = 2.0 * kHalfWorkspace / kMazeCells;
// Wall thickness; with cells of 5 units, a corridor is 4.5 wide.
constexpr double kMazeWall = 0.5;

/// The walls of the maze as boxes: centre x, y and length along x and y.
std::vector<std::array<double, 4>> mazeWalls()
{
    // open[x][y][0]: the wall east of cell (x, y) is gone; open[x][y][1]: the one north.
    std::vector<std::array<bool, 2>> open(kMazeCells * kMazeCells, {false, false});
    std::vector<bool> visited(kMazeCells * kMazeCells, false);
    // With a fixed seed, every run produces the same maze.
    std::mt19937 random(20261213u);
    // Depth-first search from cell 0, the corner at (-20, -20); cells are indexed y * kMazeCells +
    // x.
    std::vector<int> stack = {0};
    visited[0] = true;
    while (!stack.empty())
    {
        const int cell = stack.back();
        const int x = cell % kMazeCells, y = cell / kMazeCells;
        std::vector<int> next;
        // Collects the unvisited neighbours: west, east, south, north.
        if (x > 0 && !visited[cell - 1])
            next.push_back(cell - 1);
        if (x + 1 < kMazeCells && !visited[cell + 1])
            next.push_back(cell + 1);
        if (y > 0 && !visited[cell - kMazeCells])
            next.push_back(cell - kMazeCells);
        if (y + 1 < kMazeCells && !visited[cell + kMazeCells])
            next.push_back(cell + kMazeCells);
        // At a dead end, the search backtracks to the previous cell on the stack.
        if (next.empty())
        {
            stack.pop_back();
            continue;
        }
        // Picks a neighbour at random; the modulo keeps the index in range.
        const int chosen = next[random() % next.size()];
        const int low = std::min(cell, chosen);
        // A removed wall is recorded on the lower-indexed cell: an index difference of 1 means its
        // east wall, kMazeCells its north wall. Example: going from cell 10 (x 2, y 1) to cell 2
        // gives low = 2 and a difference of 8, so cell 2's north wall opens.
        open[static_cast<std::size_t>(low)][std::abs(chosen - cell) == 1 ? 0 : 1] = true;
        // Each cell is marked once, when first reached, and opens exactly one wall then. So the
        // opened walls form a tree over all 64 cells, with one path between any two.
        visited[static_cast<std::size_t>(chosen)] = true;
        stack.push_back(chosen);
    }
    // Outer walls are 40.5 long, so they overlap at the corners by half a wall thickness.
    const double side = 2.0 * kHalfWorkspace + kMazeWall;
    // Boundary: the south and north walls run along x, then the west and east walls along y.
    std::vector<std::array<double, 4>> walls = {{0.0, -kHalfWorkspace, side, kMazeWall},
                                                {0.0, kHalfWorkspace, side, kMazeWall},
                                                {-kHalfWorkspace, 0.0, kMazeWall, side},
                                                {kHalfWorkspace, 0.0, kMazeWall, side}};
    // Inner walls are 5.5 long, reaching half a thickness past each cell corner so that adjoining
    // walls meet without gaps.
    const double length = kMazeCell + kMazeWall;
    // Each cell adds its east and north walls unless they were removed or lie on the last column
    // or row, where the boundary walls already stand.
    for (int x = 0; x < kMazeCells; ++x)
        for (int y = 0; y < kMazeCells; ++y)
        {
            const double left = -kHalfWorkspace + x * kMazeCell;
            const double bottom = -kHalfWorkspace + y * kMazeCell;
            const auto& cellOpen = open[static_cast<std::size_t>(y * kMazeCells + x)];
            if (x + 1 < kMazeCells && !cellOpen[0])
                walls.push_back({left + kMazeCell, bottom + 0.5 * kMazeCell, kMazeWall, length});
            if (y + 1 < kMazeCells && !cellOpen[1])
                walls.push_back({left + 0.5 * kMazeCell, bottom + kMazeCell, length, kMazeWall});
        }
    return walls;
}

} // namespace

// Writes the wall mesh, a scene that names it by relative file name, and the rigid-body problem,
// then returns the problem file's path.
std::string writeTwistingPassage(const std::filesystem::path& directory)
{
    std::filesystem::create_directories(directory);
    writeObj(directory / "twisting_walls.obj", buildWalls());
    {
        std::ofstream scene(directory / "twisting_passage.xml");
        scene << "<?xml version=\"1.0\"?>\n<scene version=\"1\">\n"
                 "  <group label=\"twisting_passage\" color=\"0.55 0.6 0.7\">\n"
                 "    <mesh file=\"twisting_walls.obj\"/>\n  </group>\n</scene>\n";
    }
    const std::filesystem::path problem = directory / "twisting_passage_rigid_body.xml";
    // Workspace 40 x 12 x 12. Start and goal are six values each, at x = ∓14 with the other five
    // values zero.
    writeProblem(problem, directory / "twisting_passage.xml", "40 12 12", "Rigid body",
                 "../robots/rigid_body.xml", "Bridge test", {kStartX, 0, 0, 0, 0, 0},
                 {-kStartX, 0, 0, 0, 0, 0});
    return problem.string();
}

// Writes the maze scene as boxes 2 high centred at z = 0, then the planar-body problem.
std::string writePlanarMaze(const std::filesystem::path& directory)
{
    std::filesystem::create_directories(directory);
    {
        std::ofstream scene(directory / "generated_maze.xml");
        scene << "<?xml version=\"1.0\"?>\n<scene version=\"1\">\n"
                 "  <group label=\"generated_maze\" color=\"0.55 0.45 0.35\">\n";
        for (const auto& wall : mazeWalls())
            scene << "    <box size=\"" << wall[2] << " " << wall[3] << " 2\" center=\"" << wall[0]
                  << " " << wall[1] << " 0\"/>\n";
        scene << "  </group>\n</scene>\n";
    }
    const std::filesystem::path problem = directory / "generated_maze_planar_body.xml";
    // corner = 20 - 2.5 = 17.5, the centre of a corner cell. Start and goal are in diagonally
    // opposite corners, with the third value 0.
    const double corner = kHalfWorkspace - 0.5 * kMazeCell;
    writeProblem(problem, directory / "generated_maze.xml", "40 40", "Planar body",
                 "../robots/planar_body.xml", "Uniform random", {-corner, -corner, 0},
                 {corner, corner, 0});
    return problem.string();
}

} // namespace planex::bench
