/*
 * Builds view.html as one string: the legend becomes JSON in an application/json script element,
 * the .glb scene becomes base64 text in a text/plain script element, and the viewer script is
 * inlined last. findScript supplies that script text from the first readable of several places, or
 * returns empty text and describes the places in `problem`. Each embedded piece is escaped only as
 * far as needed so that nothing inside it can close its script element early.
 */
#include "view/ViewPage.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace planex
{

namespace
{

// Encodes each group of three bytes as four 6-bit digits; a short last group is padded with zero
// bytes, and its missing digits are written as '='. Example: four bytes give (4 + 2) / 3 * 4 = 8
// characters, and the last two of them are '='.
std::string base64(const std::string& bytes)
{
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3)
    {
        const auto byte = [&](std::size_t k)
        { return k < bytes.size() ? static_cast<unsigned char>(bytes[k]) : 0u; };
        const unsigned value = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
        text += kDigits[(value >> 18) & 63];
        text += kDigits[(value >> 12) & 63];
        text += i + 1 < bytes.size() ? kDigits[(value >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? kDigits[value & 63] : '=';
    }
    return text;
}

nlohmann::ordered_json pathJson(const std::optional<ViewPathLength>& path)
{
    // An absent path becomes JSON null, so the key is still present in the legend.
    if (!path)
        return nullptr;
    return {{"configurations", path->configurations},
            {"translation", path->translation},
            {"rotation", path->rotation}};
}

/// JSON that can stand inside a script element: no '<' at all (it appears in strings only,
/// where \u003c means the same).
std::string jsonInScript(const std::string& json)
{
    std::string text;
    for (const char c : json)
        text += c == '<' ? std::string("\\u003c") : std::string(1, c);
    return text;
}

/// A script that can stand inside a script element: "</script" (in any case) would end the
/// element early. It can only stand in a string, a regular expression or a comment, where
/// "<\/script" means the same.
std::string scriptInScript(std::string text)
{
    // After a match the text is one character longer, and stepping 2 from the '<' lands on the
    // inserted backslash, so the same spot is not matched again. Example: "</SCRIPT>" becomes
    // "<\/SCRIPT>". A "</" with fewer than six characters after it cannot match.
    for (std::size_t at = 0; (at = text.find("</", at)) != std::string::npos; at += 2)
    {
        std::string word = text.substr(at + 2, 6);
        for (char& c : word)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (word == "script")
            text.replace(at, 2, "<\\/");
    }
    return text;
}

std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return {};
    std::ostringstream text;
    text << file.rdbuf();
    // A read error after opening also yields empty text, which callers treat like a missing file.
    return file.bad() ? std::string() : text.str();
}

} // namespace

std::string ViewPage::findScript(const std::string& baseDirectory, std::string& problem)
{
    std::vector<std::string> places;
    if (const char* variable = std::getenv("PLANEX_VIEWER_SCRIPT"); variable && *variable)
        places.emplace_back(variable);
    places.push_back(baseDirectory + "../viewer/dist/" + kScriptName);
    places.push_back(baseDirectory + "share/planex/" + kScriptName);
    for (const std::string& place : places)
    {
        std::string script = readFile(place);
        // An existing but empty file is skipped too, since empty text means not found.
        if (!script.empty())
            return script;
    }
    problem = "the viewer script is not at";
    // Joins the places as a list: with three it gives " A, B or C"; with two (no environment
    // variable) it gives " A or B".
    for (std::size_t i = 0; i < places.size(); ++i)
        problem += (i == 0 ? " " : i + 1 == places.size() ? " or " : ", ") + places[i];
    problem += " (scripts/install-viewer builds it)";
    return {};
}

std::string ViewPage::html(const std::string& glb, const ViewLegend& legend,
                           const std::string& script)
{
    nlohmann::ordered_json methods = nlohmann::ordered_json::array();
    for (const auto& [family, method] : legend.methods)
        methods.push_back({family, method});
    const nlohmann::ordered_json data = {{"problem", legend.problem},
                                         {"robot", legend.robot},
                                         {"methods", std::move(methods)},
                                         {"solved", legend.solved},
                                         {"queryPath", pathJson(legend.queryPath)},
                                         {"optimizedPath", pathJson(legend.optimizedPath)},
                                         {"note", legend.note}};
    std::string title;
    // Only '<' and '&' are escaped, which is enough for element text.
    for (const char c : "planex: " + legend.problem)
        title += c == '<'   ? std::string("&lt;")
                 : c == '&' ? std::string("&amp;")
                            : std::string(1, c);

    std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                       "<title>" +
                       title + "</title>\n</head>\n<body>\n";
    page += "<script type=\"application/json\" id=\"planex-legend\">" + jsonInScript(data.dump()) +
            "</script>\n";
    page += "<script type=\"text/plain\" id=\"planex-scene\">" + base64(glb) + "</script>\n";
    // The viewer script comes last, so both data elements above it are already in the document
    // when it runs.
    page += "<script>\n" + scriptInScript(script) + "\n</script>\n</body>\n</html>\n";
    return page;
}

} // namespace planex
