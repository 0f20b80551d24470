#pragma once

#include <string>

namespace planex
{

class XMLNode;

/// Base of every class that reads itself from and writes itself to an XML element tree.
class XMLInterface
{
public:
    /// Reads the object's state from `node`; false when the element lacks what is needed.
    virtual bool fromXMLNode(XMLNode* node) = 0;

    /// Builds a new element tree for the object; the caller owns the result. The meaning of
    /// `flag` belongs to each implementing class.
    virtual XMLNode* toXMLNode(bool flag) = 0;

    /// `toXMLNode` rendered with no indentation and no declaration line.
    virtual std::string toXMLString(bool flag);

    /// Parses `fileName` and hands its root to `fromXMLNode`. The name, lower-cased, must
    /// contain ".xml"; otherwise the file is not touched and false is returned.
    virtual bool loadXML(const std::string& fileName);

    /// True when `fileName`, lower-cased, contains ".xml": the names `loadXML` reads.
    static bool namesXMLDocument(const std::string& fileName);

    /// Writes `toXMLString(false)` to `fileName`; a failed write is not reported.
    virtual void saveXML(const std::string& fileName);

    virtual ~XMLInterface() = default;
};

} // namespace planex
