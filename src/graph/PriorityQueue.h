#pragma once

#include <vector>

namespace planex
{

class CVertex;

/// A binary min-heap over the search records of a shortest-path search, with decrease-key.
///
/// The heap holds one entry per record, in the usual implicit layout (children of i at
/// 2i + 1 and 2i + 2). Each record knows its heap position, so lowering a key is a sift-up
/// from there. A key of -1 means infinite; equal keys never count as smaller, so entries
/// with equal keys are never swapped, which makes the extraction order of ties
/// reproducible. The heap storage is kept between searches.
class PriorityQueue
{
public:
    /// What the search knows about one roadmap vertex.
    struct Record
    {
        CVertex* vertex = nullptr;
        /// The vertex's id, kept here so that locating a record does not touch the vertex.
        int vertexID = 0;
        /// Tentative distance (or distance plus potential); `kInfinite` while unreached.
        float key = kInfinite;
        /// The vertex through which the key was last lowered; the start is its own.
        CVertex* predecessor = nullptr;
        /// Position in the heap, or `kNotInHeap` once extracted.
        int heapPosition = kNotInHeap;
    };

    static constexpr float kInfinite = -1.0f;
    static constexpr int kNotInHeap = -1;

    /// Fills the heap with every record of `records`, in order, and lifts the start (the
    /// last record whose key is exactly 0) to the root. The table must stay alive and must
    /// not grow or shrink while the heap is used. No start is a caller error.
    void build(std::vector<Record>& records);

    /// Removes the entry with the smallest key and returns its record's index.
    int extractMinRecord();

    /// Removes the entry with the smallest key and returns its vertex.
    CVertex* extractMin();

    /// Takes the lowered key of the record at heap position `position` into the heap and
    /// restores the heap order. Keys change only this way: lowered, then re-sorted.
    void reSort(int position);

    int size() const { return static_cast<int>(heap_.size()); }
    bool empty() const { return heap_.empty(); }

    /// Forgets the entries; the storage is kept for the next search.
    void clear() { heap_.clear(); }

private:
    /// A heap slot: the record's key is copied in so that sifting compares neighbouring
    /// slots instead of chasing records all over the table.
    struct Entry
    {
        float key;
        int record;
    };

    /// The key order: a finite key is smaller than an infinite one, equal keys are not.
    bool less(int i, int j) const;
    void siftDown(int position);
    void swap(int i, int j);

    std::vector<Record>* records_ = nullptr;
    std::vector<Entry> heap_;
};

} // namespace planex
