// Campaign files of `planex bench`, as the campaign reader takes them: the text, read as a
// campaign file in the sandbox (whose root holds robots/ and scenes/ to name), then every
// run, the settings of every problem and variation and the digest.
#include "FuzzSandbox.h"

#include "campaign/Campaign.h"

using namespace planex;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::silenceStandardOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    std::string error;
    const std::optional<Campaign> campaign =
        Campaign::parse(std::string(fuzz::inputText(data, size)),
                        fuzz::FuzzSandbox::instance().path("campaign.toml"), error);
    if (!campaign)
        return 0;
    std::size_t runs = 0;
    for (const PlannedRun& run : campaign->runs())
        runs += run.id.size();
    for (const CampaignProblem& problem : campaign->problems())
        for (std::size_t variation : problem.variations)
            campaign->settingsLines(problem, campaign->variations().at(variation));
    return campaign->digest().empty() && runs > 0;
}
