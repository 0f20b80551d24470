#pragma once

#include "core/PRMParameter.h"
#include "util/XMLInterface.h"

#include <memory>
#include <string>
#include <vector>

namespace planex
{

class CVector;

/// The typed parameters of one component, in declaration order (the order in which they are
/// written to problem files and listed to hosts).
class PRMParameters : public XMLInterface
{
public:
    void addBool(const std::string& name, const std::string& value, const std::string& minimum,
                 const std::string& maximum, bool* variable);
    void addInt(const std::string& name, const std::string& value, const std::string& minimum,
                const std::string& maximum, int* variable);
    void addLong(const std::string& name, const std::string& value, const std::string& minimum,
                 const std::string& maximum, long* variable);
    void addScalar(const std::string& name, const std::string& value, const std::string& minimum,
                   const std::string& maximum, float* variable);
    void addVectorScalar(const std::string& name, const std::string& value,
                         const std::string& minimum, const std::string& maximum, CVector* variable);
    void addString(const std::string& name, const std::string& value, const std::string& minimum,
                   const std::string& maximum, std::string* variable);

    std::vector<std::string> getParameterNames() const;
    std::vector<std::string> getParameterValues() const;

    /// Sets the first parameter named exactly `name`; an unknown name is ignored.
    void setParameter(const std::string& name, const std::string& value);

    /// Sets names[i] to values[i] for every value that has a name.
    void setParameters(const std::vector<std::string>& names,
                       const std::vector<std::string>& values);

    /// The parameter named exactly `name`, or null.
    PRMParameter* find(const std::string& name) const;
    const std::vector<std::unique_ptr<PRMParameter>>& getParameters() const { return parameters_; }

    /// One attribute per parameter: name = parameter name, value = value text.
    XMLNode* toXMLNode(bool flag) override;
    /// Every attribute of `node` is passed to `setParameter`.
    bool fromXMLNode(XMLNode* node) override;

private:
    std::vector<std::unique_ptr<PRMParameter>> parameters_;
};

} // namespace planex
