/*
 * Implements arithmetic on a float list of any length. It also gives access to a free-flying
 * configuration whose elements 3 to 6 hold a rotation quaternion. A vector converts to and from an
 * XML node whose first attribute holds the numbers as text. Size mismatches and negative counts go
 * to fatalError instead of producing a result.
 */
#include "util/CVector.h"

#include "util/Messages.h"
#include "util/Quaternion.h"
#include "util/StringConversions.h"
#include "util/XMLNode.h"

#include <algorithm>
#include <cmath>

namespace planex
{

namespace
{
// Elements 3 to 6 of a free-flying configuration hold its rotation.
constexpr std::size_t kRotationOffset = 3;
// The rotation ends at element 6, so seven elements are needed.
constexpr std::size_t kFreeFlyingSize = kRotationOffset + 4;
} // namespace

CVector::CVector(XMLNode* node)
{
    fromXMLNode(node);
}

void CVector::indexOutOfRange(const char* operation)
{
    fatalError(std::string("CVector::") + operation + ", index out of range");
}

std::size_t CVector::checkedCount(long long count)
{
    if (count < 0)
    {
        // Rejected before the cast, where a negative count would turn into a huge size.
        fatalError("CVector::CVector, negative element count");
    }
    return static_cast<std::size_t>(count);
}

void CVector::requireSize(std::size_t minimum, const char* operation) const
{
    if (values_.size() < minimum)
    {
        indexOutOfRange(operation);
    }
}

void CVector::removeLast()
{
    // Removing from an empty vector does nothing.
    if (!values_.empty())
    {
        values_.pop_back();
    }
}

float CVector::length() const
{
    float sum = 0.0f;
    for (float value : values_)
    {
        sum += value * value;
    }
    return std::sqrt(sum);
}

float CVector::dot(const CVector& other) const
{
    // Only the other vector must be at least this long; its extra elements are ignored, so
    // (1,2)·(3,4,5) is 11.
    other.requireSize(values_.size(), "dot");
    float sum = 0.0f;
    for (std::size_t i = 0; i < values_.size(); ++i)
    {
        sum += values_[i] * other.values_[i];
    }
    return sum;
}

CVector CVector::cross(const CVector& other) const
{
    // Both vectors need three elements; any beyond the third are ignored.
    requireSize(3, "cross");
    other.requireSize(3, "cross");
    const std::vector<float>& a = values_;
    const std::vector<float>& b = other.values_;
    return CVector(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]);
}

CVector CVector::normalized() const
{
    // Goes through operator/, so this multiplies by the reciprocal of the length.
    return *this / length();
}

bool CVector::equals(const CVector& other) const
{
    // Exact element-wise comparison: sizes must match and no tolerance is used.
    return values_ == other.values_;
}

bool CVector::isPrefixOf(const CVector& other) const
{
    // An empty vector is a prefix of every vector, and (1,2) is a prefix of (1,2,3).
    return values_.size() <= other.values_.size() &&
           std::equal(values_.begin(), values_.end(), other.values_.begin());
}

CVector CVector::prefix(std::size_t count) const
{
    // count may equal the size, which gives a full copy.
    requireSize(count, "prefix");
    return CVector(std::vector<float>(values_.begin(), values_.begin() + count));
}

CVector CVector::threeFrom(std::size_t index, std::size_t count) const
{
    CVector result(3);
    // At most three values are copied, each one range checked. threeFrom(4, 2) on a seven-element
    // vector reads elements 4 and 5 and leaves the third result element as constructed.
    for (std::size_t i = 0; i < std::min<std::size_t>(count, 3); ++i)
    {
        requireSize(index + i + 1, "threeFrom");
        result.values_[i] = values_[index + i];
    }
    return result;
}

Quaternion CVector::getRotation() const
{
    requireSize(kFreeFlyingSize, "getRotation");
    return quaternionAt(values_.data() + kRotationOffset);
}

void CVector::setRotation(const Quaternion& rotation)
{
    requireSize(kFreeFlyingSize, "setRotation");
    storeQuaternion(rotation, values_.data() + kRotationOffset);
}

Quaternion CVector::rotationFromEuler(std::size_t index, std::size_t count) const
{
    const CVector angles = threeFrom(index, count);
    // The three angles go to fromEuler in element order.
    return fromEuler(angles.values_[0], angles.values_[1], angles.values_[2]);
}

bool CVector::fromXMLNode(XMLNode* node)
{
    if (node == nullptr)
    {
        return false;
    }
    // Only the first attribute is read, whatever its name; a node without attributes leaves the
    // vector unchanged and returns false.
    const std::vector<XMLAttribute*> attributes = node->getAttributes();
    if (attributes.empty())
    {
        return false;
    }
    values_ = stringToFloatList(attributes.front()->second);
    return true;
}

XMLNode* CVector::toXMLNode(bool /*flag*/)
{
    std::string text;
    for (std::size_t i = 0; i < values_.size(); ++i)
    {
        if (i > 0)
        {
            text += ' ';
        }
        // Values are joined with single spaces, each written by floatToExactString.
        text += floatToExactString(values_[i]);
    }
    // The node is made with new and returned; nothing here frees it.
    auto* node = new XMLNode("Node", nullptr);
    node->addAttribute("value", text);
    return node;
}

CVector operator+(const CVector& a, const CVector& b)
{
    // The sum takes the longer length, and the tail is copied from the longer vector:
    // (1,2,3)+(10,20) is (11,22,3).
    const CVector& longer = a.size() >= b.size() ? a : b;
    const CVector& shorter = a.size() >= b.size() ? b : a;
    CVector sum = longer;
    float* out = sum.data();
    const float* add = shorter.data();
    for (std::size_t i = 0; i < shorter.size(); ++i)
    {
        out[i] += add[i];
    }
    return sum;
}

CVector operator-(const CVector& a, const CVector& b)
{
    // Unlike +, the result has a's length and b must be at least as long: (1,2)-(1,1,1) is (0,1),
    // while (1,2,3)-(1,1) is fatal.
    if (b.size() < a.size())
    {
        fatalError("CVector::operator-, index out of range");
    }
    CVector difference = a;
    float* out = difference.data();
    const float* subtract = b.data();
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        out[i] -= subtract[i];
    }
    return difference;
}

CVector operator*(const CVector& a, float factor)
{
    CVector product = a;
    for (float& value : product)
    {
        value *= factor;
    }
    return product;
}

CVector operator/(const CVector& a, float divisor)
{
    // Division is done as one reciprocal and a multiply per element.
    return a * (1.0f / divisor);
}

} // namespace planex
