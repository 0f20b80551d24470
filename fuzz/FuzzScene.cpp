// Scene files: loaded into the scene group and queried with a probe sphere. Only scenes whose
// meshes are the shipped ones are tried (see `namesOnlyShippedMeshes`).
#include "FuzzSandbox.h"

#include "environment/CEnvironment.h"

using namespace planex;

namespace
{

// One environment serves the whole process: its probe sphere is built once, while the scene group
// is emptied and refilled for each input.
struct Scene
{
    CEnvironment environment{false};
    int probe = -1;

    Scene()
    {
        environment.setBaseDirectory(fuzz::FuzzSandbox::instance().baseDirectory());
        // The probe sits under the robots group, not the scene group that each input empties, so
        // it outlives every input.
        probe = environment.createGroup("probe", environment.getRobotsGroup(), 1);
        environment.createSphere(probe, 0.0f, 0.0f, 0.0f, 0.5f);
    }
};

Scene& scene()
{
    // Built on first call, which LLVMFuzzerInitialize makes, so the sandbox and the probe exist
    // before the first input.
    static Scene instance;
    return instance;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::silenceStandardOutput();
    scene();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view text = fuzz::inputText(data, size);
    if (!fuzz::namesOnlyShippedMeshes(text))
        return 0;
    fuzz::FuzzSandbox::instance().write("scenes/fuzz.xml", text);
    Scene& s = scene();
    CEnvironment& environment = s.environment;
    const int obstacles = environment.getSceneGroup();
    environment.emptyGroup(obstacles);
    // Resolved against the sandbox's bin/, this names the file written above; a scene the loader
    // rejects is still queried.
    environment.loadScene("../scenes/fuzz.xml", obstacles);
    for (const float x : {-5.0f, 0.0f, 5.0f})
    {
        environment.setPosition(s.probe, x, 0.0f, 0.0f);
        environment.checkGroupCollision(s.probe, obstacles);
        float a[3];
        float b[3];
        environment.closestPair(s.probe, obstacles, a, b);
        environment.penetration(s.probe, obstacles, a, b);
        environment.checkPointCollision(obstacles, x, 1.0f, 2.0f);
    }
    // Crosses all three probe places along the x axis.
    environment.checkLineCollision(obstacles, -20.0f, 0.0f, 0.0f, 20.0f, 0.0f, 0.0f);
    environment.emptyGroup(obstacles);
    return 0;
}
