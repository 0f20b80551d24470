// The user's settings file, as the measurement switches read it: every statistic's switch,
// and raw value queries into buffers of several sizes.
#include "FuzzSandbox.h"

#include "core/Statistic.h"
#include "util/CRegistry.h"

#include <array>
#include <cstdlib>

using namespace planex;

namespace
{

// Besides real switch names: an upper-case variant, an empty name, a bare "=" and a name with a
// space.
constexpr const char* kNames[] = {
    "nr_nodes", "time_construction", "path_min_clearance", "NR_NODES", "", "=", "a b"};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::silenceStandardOutput();
    // Set before any input, so every Statistic reads the sandbox file that each input rewrites.
    setenv("PLANEX_CONFIG", fuzz::FuzzSandbox::instance().path("settings.ini").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::FuzzSandbox::instance().write("settings.ini", fuzz::inputText(data, size));
    const Statistic statistic(false);
    statistic.anyClearanceStatisticEnabled();
    for (const char* name : kNames)
        statistic.isStatisticEnabled(name);

    CRegistry registry;
    try
    {
        // A key that cannot be opened throws; that input then ends after the report.
        registry.openKey(Statistic::kSettingsKey, 0, CRegistry::kFullAccess);
    }
    catch (const CRegistryException& error)
    {
        error.report();
        return 0;
    }
    for (const char* name : kNames)
    {
        // Capacity 0 passes no buffer; the others pass the 256-byte buffer but admit only capacity
        // bytes, so values longer than 1 or 8 bytes do not fit.
        for (const std::size_t capacity : {0u, 1u, 8u, 256u})
        {
            std::array<char, 256> buffer{};
            std::size_t byteCount = capacity;
            int type = 0;
            registry.queryValue(name, capacity == 0 ? nullptr : buffer.data(), byteCount, &type);
        }
        registry.getStringValue(name);
    }
    return 0;
}
