// The page: the scene and the legend come back out of it unchanged, nothing in them ends a
// script element early, and the viewer script is found where the host looks for it.

#include "view/ViewPage.h"
#include "ViewTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace planex::testing
{
namespace
{

// Returns the text after the first `open` up to the next `close`, or empty when `open` is absent;
// if `close` is absent, find gives npos and substr returns the rest.
std::string between(const std::string& text, const std::string& open, const std::string& close)
{
    const std::size_t start = text.find(open);
    if (start == std::string::npos)
        return {};
    const std::size_t from = start + open.size();
    return text.substr(from, text.find(close, from) - from);
}

// Standard base64 decoding: six bits are added per character, and one byte is emitted whenever
// eight or more are pending.
std::string decodeBase64(const std::string& text)
{
    const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    unsigned value = 0;
    int bits = 0;
    for (const char c : text)
    {
        if (c == '=')
            break;
        value = (value << 6) | static_cast<unsigned>(digits.find(c));
        bits += 6;
        if (bits >= 8)
        {
            bits -= 8;
            bytes += static_cast<char>((value >> bits) & 0xFF);
        }
    }
    return bytes;
}

ViewLegend legend()
{
    ViewLegend l;
    // The problem text holds a closing script tag and markup, to test escaping both in the legend
    // JSON and in the title.
    l.problem = "corridor</script><b>";
    l.robot = "point";
    l.methods = {{"Sampling", "Uniform random"}};
    l.solved = true;
    l.optimizedPath = ViewPathLength{2, 30.0f, 0.0f};
    l.note = "path read from a & b";
    return l;
}

TEST(ViewPage, HoldsTheSceneAndTheLegendAndInlinesTheScript)
{
    std::string glb;
    for (int i = 0; i < 256; ++i)
        glb += static_cast<char>(i); // every byte value, a length not divisible by three
    glb += "xy";
    const std::string script = "console.log('</script>'); /* </SCRIPT */";
    const std::string page = ViewPage::html(glb, legend(), script);

    // The scene is base64 inside the script element with id planex-scene and must decode to the
    // exact input bytes.
    EXPECT_EQ(decodeBase64(between(page, "id=\"planex-scene\">", "</script>")), glb);
    const nlohmann::json data =
        nlohmann::json::parse(between(page, "id=\"planex-legend\">", "</script>"));
    EXPECT_EQ(data["problem"], "corridor</script><b>");
    EXPECT_EQ(data["methods"][0][1], "Uniform random");
    EXPECT_TRUE(data["solved"].get<bool>());
    // `queryPath` is never set in `legend`, so it is written as null.
    EXPECT_TRUE(data["queryPath"].is_null());
    EXPECT_EQ(data["optimizedPath"]["configurations"], 2);
    EXPECT_EQ(data["note"], "path read from a & b");

    // Three script elements, each ended only by its own closing tag.
    std::size_t closings = 0;
    // The count is case-sensitive; exactly three means that no text inside a script ends one
    // early.
    for (std::size_t at = page.find("</script"); at != std::string::npos;
         at = page.find("</script", at + 1))
        ++closings;
    EXPECT_EQ(closings, 3u);
    EXPECT_EQ(page.find("</SCRIPT"), std::string::npos);
    // Inside the script the tag is written as <\/script>, which reads as the same string in
    // JavaScript.
    EXPECT_NE(page.find("console.log('<\\/script>')"), std::string::npos);
    // The title escapes < and & as entities and leaves > as it is.
    EXPECT_NE(page.find("<title>planex: corridor&lt;/script>&lt;b></title>"), std::string::npos);
}

TEST(ViewPage, FindsTheScriptNamedByTheEnvironmentOrSaysWhereItLooked)
{
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / "planex_view_page_test";
    std::filesystem::create_directories(directory);
    const std::string script = (directory / "viewer.js").string();
    std::ofstream(script) << "/* the viewer */";

    // When the variable names an existing file, `findScript` returns that file's contents even
    // though the directory it is given does not exist.
    setenv("PLANEX_VIEWER_SCRIPT", script.c_str(), 1);
    std::string problem;
    EXPECT_EQ(ViewPage::findScript("/nonexistent/", problem), "/* the viewer */");

    setenv("PLANEX_VIEWER_SCRIPT", (directory / "missing.js").string().c_str(), 1);
    // For a missing file it returns empty and fills `problem` with the file named, the path tried
    // relative to the directory, and the install script.
    EXPECT_EQ(ViewPage::findScript("/nonexistent/", problem), "");
    EXPECT_NE(problem.find("missing.js"), std::string::npos);
    EXPECT_NE(problem.find("/nonexistent/../viewer/dist/planex-view.js"), std::string::npos);
    EXPECT_NE(problem.find("scripts/install-viewer"), std::string::npos);
    // The variable is removed so later tests do not pick it up.
    unsetenv("PLANEX_VIEWER_SCRIPT");
    std::filesystem::remove_all(directory);
}

} // namespace
} // namespace planex::testing
