#pragma once

#include <string>
#include <vector>

namespace planex
{

class CVector;

/// A typed, named parameter bound to one member variable of the component that declares it.
/// The value is kept as the text last set, which is what problem files store; setting it
/// parses the text into the bound variable. Minimum and maximum are carried for hosts and
/// never enforced. Parsing is deliberately lenient (C `atoi`/`atol`/`atof`) because that is
/// how problem files have always been read: text that does not parse gives 0.
class PRMParameter
{
public:
    PRMParameter(std::string name, std::string minimum, std::string maximum);
    virtual ~PRMParameter() = default;

    PRMParameter(const PRMParameter&) = delete;
    PRMParameter& operator=(const PRMParameter&) = delete;

    /// Stores `text` unchanged as the value, then parses it into the bound variable.
    virtual void setValue(std::string text);

    const std::string& getName() const { return name_; }
    const std::string& getValue() const { return value_; }
    const std::string& getMinimum() const { return minimum_; }
    const std::string& getMaximum() const { return maximum_; }

    /// True when `text` is a value this parameter can take: for the numeric kinds a number of
    /// the kind (not NaN or infinite) within minimum and maximum when those are numbers.
    /// Problem files are checked with it before their values are set; `setValue` itself
    /// stays lenient.
    virtual bool accepts(const std::string& /*text*/) const { return true; }
    /// What `accepts` asks for, as the end of a sentence: "a number from 0.001 to 2".
    virtual std::string requirement() const { return "any text"; }

protected:
    virtual void parse(const std::string& text) = 0;

private:
    std::string name_;
    std::string value_;
    std::string minimum_;
    std::string maximum_;
};

/// Binds an `int`; parsed with `atoi`.
class PRMParameterInt : public PRMParameter
{
public:
    PRMParameterInt(std::string name, std::string value, std::string minimum, std::string maximum,
                    int* variable);

    bool accepts(const std::string& text) const override;
    std::string requirement() const override;

protected:
    void parse(const std::string& text) override;

private:
    int* variable_;
};

/// Binds a `long`; parsed with `atol`.
class PRMParameterLong : public PRMParameter
{
public:
    PRMParameterLong(std::string name, std::string value, std::string minimum, std::string maximum,
                     long* variable);

    bool accepts(const std::string& text) const override;
    std::string requirement() const override;

protected:
    void parse(const std::string& text) override;

private:
    long* variable_;
};

/// Binds a `float`; parsed with `atof` and narrowed.
class PRMParameterScalar : public PRMParameter
{
public:
    PRMParameterScalar(std::string name, std::string value, std::string minimum,
                       std::string maximum, float* variable);

    bool accepts(const std::string& text) const override;
    std::string requirement() const override;

protected:
    void parse(const std::string& text) override;

private:
    float* variable_;
};

/// Binds a `std::string`; the text itself.
class PRMParameterString : public PRMParameter
{
public:
    PRMParameterString(std::string name, std::string value, std::string minimum,
                       std::string maximum, std::string* variable);

protected:
    void parse(const std::string& text) override;

private:
    std::string* variable_;
};

/// Binds a `bool`: true for "true" or "yes" in any case, or any text that begins with '1';
/// false for everything else (so "01", " 1" and "true " are false).
class PRMParameterBool : public PRMParameter
{
public:
    PRMParameterBool(std::string name, std::string value, std::string minimum, std::string maximum,
                     bool* variable);

protected:
    void parse(const std::string& text) override;

private:
    bool* variable_;
};

/// Binds a `CVector`: the text split at blanks, each token read with `atof`.
class PRMParameterVectorScalar : public PRMParameter
{
public:
    PRMParameterVectorScalar(std::string name, std::string value, std::string minimum,
                             std::string maximum, CVector* variable);

    bool accepts(const std::string& text) const override;
    std::string requirement() const override;

protected:
    void parse(const std::string& text) override;

private:
    CVector* variable_;
};

} // namespace planex
