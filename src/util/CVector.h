#pragma once

#include "util/XMLInterface.h"

#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace planex
{

class XMLNode;
struct Quaternion;

/// A growable list of single-precision floats: configurations, points, sampling boxes and
/// numeric parameters. The size is not fixed and may differ between vectors; an empty
/// vector means "no result". A free-flying body keeps its position in elements 0 to 2 and
/// its rotation quaternion (x, y, z, w) in elements 3 to 6.
///
/// Indexing is checked: an index outside the vector is a caller error and ends the process
/// through `fatalError`. Hot loops can iterate with range-for or use `data()`.
class CVector : public XMLInterface
{
public:
    CVector() = default;

    /// `count` zeros. A template so that `CVector(0)` means "no elements" instead of being
    /// ambiguous with the `XMLNode*` constructor below.
    template <std::integral Count>
    explicit CVector(Count count) : values_(checkedCount(static_cast<long long>(count)), 0.0f)
    {
    }

    CVector(std::initializer_list<float> values) : values_(values) {}
    explicit CVector(std::vector<float> values) : values_(std::move(values)) {}
    CVector(float x, float y, float z) : values_{x, y, z} {}

    /// Reads the vector with `fromXMLNode`; stays empty when the element has no attribute.
    explicit CVector(XMLNode* node);

    std::size_t size() const { return values_.size(); }
    bool empty() const { return values_.empty(); }

    float& operator[](std::size_t index)
    {
        if (index >= values_.size()) [[unlikely]]
        {
            indexOutOfRange("operator[]");
        }
        return values_[index];
    }
    float operator[](std::size_t index) const
    {
        if (index >= values_.size()) [[unlikely]]
        {
            indexOutOfRange("operator[]");
        }
        return values_[index];
    }

    float* data() { return values_.data(); }
    const float* data() const { return values_.data(); }
    const std::vector<float>& values() const { return values_; }
    std::vector<float>::iterator begin() { return values_.begin(); }
    std::vector<float>::iterator end() { return values_.end(); }
    std::vector<float>::const_iterator begin() const { return values_.begin(); }
    std::vector<float>::const_iterator end() const { return values_.end(); }

    void append(float value) { values_.push_back(value); }
    /// Does nothing on an empty vector.
    void removeLast();
    /// New elements are 0.
    void resize(std::size_t count) { values_.resize(count, 0.0f); }

    /// Euclidean norm; 0 for an empty vector.
    float length() const;
    /// Sum over this vector's indices; `other` must be at least as long.
    float dot(const CVector& other) const;
    /// Three-dimensional cross product of the first three elements of both vectors.
    CVector cross(const CVector& other) const;
    /// This vector divided by its length.
    CVector normalized() const;

    /// Same size and exactly equal elements (no tolerance).
    bool equals(const CVector& other) const;
    /// True when `other` starts with exactly this vector's elements (any longer tail of
    /// `other` is ignored; a shorter `other` gives false).
    bool isPrefixOf(const CVector& other) const;

    /// The first `count` elements.
    CVector prefix(std::size_t count) const;
    /// Elements index, index + 1, index + 2 as a three-element vector, taking only the
    /// first `count` of them and 0 for the rest.
    CVector threeFrom(std::size_t index, std::size_t count) const;

    /// Rotation of a free-flying configuration: elements 3 to 6 as (x, y, z, w).
    Quaternion getRotation() const;
    void setRotation(const Quaternion& rotation);
    /// `threeFrom(index, count)` read as roll, pitch and yaw, converted to a quaternion.
    Quaternion rotationFromEuler(std::size_t index, std::size_t count) const;

    /// Replaces the contents with the numbers in the element's first attribute, whatever its
    /// name. An element without attributes leaves the vector unchanged and gives false.
    bool fromXMLNode(XMLNode* node) override;
    /// A `Node` element whose `value` attribute lists the elements with three decimals,
    /// separated by single blanks. `flag` is not used.
    XMLNode* toXMLNode(bool flag) override;

private:
    [[noreturn]] static void indexOutOfRange(const char* operation);
    static std::size_t checkedCount(long long count);
    void requireSize(std::size_t minimum, const char* operation) const;

    std::vector<float> values_;
};

/// Element-wise sum over the common prefix; the rest of the longer vector is copied.
CVector operator+(const CVector& a, const CVector& b);
/// Vector of a's size with a[i] - b[i]; b must be at least as long as a.
CVector operator-(const CVector& a, const CVector& b);
CVector operator*(const CVector& a, float factor);
/// Multiplies by the single-precision reciprocal of `divisor`.
CVector operator/(const CVector& a, float divisor);

} // namespace planex

// Callers of getRotation and setRotation need the complete quaternion type.
#include "util/Quaternion.h"
