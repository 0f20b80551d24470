#include "util/XMLInterface.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "util/File.h"
#include "util/XMLNode.h"
#include "util/XMLParser.h"

namespace planex
{

namespace
{

// Documents are recognised by this part of their name, in any letter case and anywhere in
// the name ("scene.xml.bak" qualifies).
constexpr std::string_view kXMLNameMark = ".xml";

} // namespace

bool XMLInterface::namesXMLDocument(const std::string& fileName)
{
    std::string lowerName = fileName;
    std::transform(lowerName.begin(), lowerName.end(), lowerName.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowerName.find(kXMLNameMark) != std::string::npos;
}

std::string XMLInterface::toXMLString(bool flag)
{
    const std::unique_ptr<XMLNode> node(toXMLNode(flag));
    return node ? node->toString(0) : std::string();
}

bool XMLInterface::loadXML(const std::string& fileName)
{
    if (!namesXMLDocument(fileName))
    {
        return false;
    }
    const XMLParser parser(fileName);
    if (parser.getRoot() == nullptr)
    {
        return false;
    }
    return fromXMLNode(parser.getRoot());
}

void XMLInterface::saveXML(const std::string& fileName)
{
    // Saving is best effort by contract: the caller has no result to look at.
    static_cast<void>(File::write(fileName, toXMLString(false)));
}

} // namespace planex
