// Looking at a run: the playback sized for a viewer and the files a viewer reads.
#include "planner/PRM.h"

#include "core/PRMComponent.h"
#include "environment/CEnvironment.h"
#include "environment/Construction.h"
#include "kinetra/ViewerState.h"
#include "metrics/Metric.h"
#include "planner/PRMComponents.h"
#include "queries/QueryAdding.h"
#include "robots/Robot.h"
#include "robots/RobotInfo.h"
#include "search/CDijkstra.h"
#include "util/File.h"
#include "view/CameraFraming.h"
#include "view/GltfScene.h"
#include "view/TopView.h"
#include "view/ViewPage.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

namespace planex
{

namespace
{

/// Key states per playback: smooth at any speed a viewer plays it.
constexpr float kPlaybackFrames = 240.0f;
/// `animate` keys dense configuration k at k × time step × this many seconds.
constexpr float kKeySecondsPerTimeStep = 0.002f;
/// A playback off its duration by more than this factor is made again with the time step
/// corrected: `animate` makes more key states than the step alone says when the local
/// planner splits motions finely.
constexpr float kDurationTolerance = 1.25f;

/// The camera the layer starts with: a problem that leaves it has set none.
constexpr std::array<float, 9> kDefaultCamera{40, 40, 40, 0, 0, 0, 0, 1, 0};

/// The families the legend names, in problem-file order.
constexpr std::array<const char*, 6> kLegendFamilies{
    "Sampling", "Neighbor", "Local planner", "Adding method", "Optimization", "Termination"};

float lastKeyTime(const CEnvironment& environment)
{
    kinetra::ViewerSnapshot snapshot;
    environment.takeViewerSnapshot(snapshot);
    float last = 0.0f;
    for (const kinetra::ViewerGroupKeyState& key : snapshot.groupKeys)
        last = std::max(last, key.time);
    return last;
}

std::vector<std::array<float, 2>> planarPoints(const std::vector<CVector>& path)
{
    std::vector<std::array<float, 2>> points;
    for (const CVector& configuration : path)
        if (configuration.size() >= 2)
            points.push_back({configuration[0], configuration[1]});
    return points;
}

} // namespace

void PRM::animateOver(float seconds)
{
    const std::vector<CVector> path = getPath();
    auto* metric = components_->getMetric()->activeAs<Metric>();
    if (!visualise_ || path.size() < 2 || metric == nullptr || !(seconds > 0.0f))
        return;
    float length = 0.0f;
    for (std::size_t i = 1; i < path.size(); ++i)
        length += std::max(0.0f, metric->distanceRoot(path[i - 1], path[i], false));
    const float step = length > 0.0f ? length / kPlaybackFrames : 1.0f;
    float timeStep = seconds / (kPlaybackFrames * kKeySecondsPerTimeStep);
    // `animate` makes the query path the current path when there is none; the view tells
    // the two apart, so the current path stays as it was.
    const bool hadCurrentPath = !path_.empty();
    std::string unused;
    animate(step, timeStep, unused);
    const float duration = lastKeyTime(*components_->getEnvironment());
    if (duration > 0.0f &&
        (duration > seconds * kDurationTolerance || duration * kDurationTolerance < seconds))
    {
        timeStep *= seconds / duration;
        animate(step, timeStep, unused);
    }
    if (!hadCurrentPath)
        path_.clear();
}

std::vector<std::string> PRM::writeView(const std::string& directory, const std::string& title,
                                        const std::string& note, std::string& problem)
{
    if (!visualise_)
    {
        problem = "the planner runs without visualisation";
        return {};
    }
    std::string script = ViewPage::findScript(baseDirectory_, problem);
    if (script.empty())
        return {};
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error)
    {
        problem = "cannot create " + directory + ": " + error.message();
        return {};
    }

    CEnvironment* environment = components_->getEnvironment();
    Robot* robot = components_->getRobot()->getActiveRobot();
    const RobotInfo* info = robot != nullptr ? robot->getInfo() : nullptr;
    // Every display is shown and the page switches them; the robot itself stands where the
    // planner tested it last, so only its animated copy is shown.
    environment->showAllDisplays();
    if (info != nullptr)
        environment->setVisibility(info->getRootGroup(), false);
    kinetra::ViewerSnapshot snapshot;
    environment->takeViewerSnapshot(snapshot);

    const auto* construction = components_->getConstruction()->activeAs<Construction>();
    const CVector& workspace = construction->getWorkspaceSize();
    const bool flatWorkspace = workspace.size() < 3 || workspace[2] == 0.0f;
    const RobotType type = info != nullptr ? info->getRobotType() : RobotType::Unknown;
    const bool planar = type == RobotType::Translating2D || type == RobotType::Carlike ||
                        (type == RobotType::Translating3D && flatWorkspace);
    if (environment->getViewParams() == kDefaultCamera)
        CameraFraming::frame(snapshot, environment->getAnimationGroup(),
                             environment->getSceneGroup(), planar, snapshot.camera);

    // The paths: the query path is the shortest-path engine's, the other the current path
    // (optimized, or read from a file).
    std::vector<CVector> queryPath;
    for (const CVector* configuration : components_->getDijkstra()->getPath())
        queryPath.push_back(*configuration);
    const std::vector<CVector>& optimizedPath = path_;
    const bool fromFile = components_->getQueryAdding()->activeAs<QueryAdding>()->pathFromFile();

    ViewLegend legend;
    legend.problem = title;
    legend.robot = info != nullptr ? info->getName() : "(none)";
    for (const char* family : kLegendFamilies)
    {
        const PRMComponent* method = getComponent(family)->getActiveMethod();
        legend.methods.emplace_back(family, method != nullptr ? method->getName() : "(none)");
    }
    legend.solved = !getPath().empty();
    if (!queryPath.empty())
        legend.queryPath =
            ViewPathLength{queryPath.size(), queryTranslationLength_, queryRotationLength_};
    if (!optimizedPath.empty() && fromFile)
        legend.queryPath =
            ViewPathLength{optimizedPath.size(), queryTranslationLength_, queryRotationLength_};
    else if (!optimizedPath.empty())
        legend.optimizedPath = ViewPathLength{optimizedPath.size(), smoothedTranslationLength_,
                                              smoothedRotationLength_};
    legend.note = note;

    const GltfScene scene(snapshot);
    const std::string glb = scene.glb();
    std::vector<std::string> written;
    auto write = [&](const std::string& name, const std::string& content)
    {
        const std::string file = directory + "/" + name;
        if (!File::write(file, content))
        {
            problem = "cannot write " + file;
            return false;
        }
        written.push_back(file);
        return true;
    };
    if (!write("scene.glb", glb) || !write("view.html", ViewPage::html(glb, legend, script)))
        return {};
    if (planar)
    {
        TopViewContent content;
        content.title = title;
        content.obstacles = environment->getSceneGroup();
        content.outline = environment->getBoundingBoxGroup();
        content.roadmap = environment->getGraphGroup();
        content.robot = environment->getAnimationGroup();
        content.queryPath = planarPoints(fromFile ? optimizedPath : queryPath);
        if (!fromFile)
            content.optimizedPath = planarPoints(optimizedPath);
        if (!write("top.svg", TopView(snapshot, content).svg()))
            return {};
    }
    return written;
}

} // namespace planex
