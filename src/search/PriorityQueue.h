#pragma once

#include <cstdint>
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
///
/// A search that reaches a small part of a large roadmap should not pay for the rest:
/// `startLazily` puts every record into the heap at once without touching any. Record i
/// then counts as unreached (infinite key, no predecessor) at heap position i, exactly as
/// `build` would lay it out, until the search first reads or writes it (generation stamps
/// in the records and heap slots tell which are current). The heap therefore behaves, ties
/// included, as the fully built one, at the cost of what the search touches.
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
        /// A goal-directed search's potential (distance to the target), once measured;
        /// `kUnmeasured` before.
        float potential = kUnmeasured;
        /// The queue's: the generation the fields above belong to (see `startLazily`).
        std::uint32_t generation = 0;
    };

    static constexpr float kInfinite = -1.0f;
    static constexpr float kUnmeasured = -1.0f;
    static constexpr int kNotInHeap = -1;

    /// Fills the heap with every record of `records`, in order, and lifts the start (the
    /// last record whose key is exactly 0) to the root. The table must stay alive and must
    /// not grow or shrink while the heap is used. No start is a caller error.
    void build(std::vector<Record>& records);

    /// Puts every record of `records` into the heap, unreached, in order (see the class
    /// comment), touching none; the caller then lowers the start's key to 0 and re-sorts it.
    /// The persistent fields of the records (`vertex`, `vertexID`) are the caller's; the
    /// others are reset as each record is first used. The table must stay alive and must not
    /// grow or shrink while the heap is used.
    void startLazily(std::vector<Record>& records);

    /// Record `index` of the current table as the search sees it.
    Record& record(int index)
    {
        Record& current = (*records_)[static_cast<std::size_t>(index)];
        if (current.generation != generation_)
        {
            current.key = kInfinite;
            current.predecessor = nullptr;
            current.heapPosition = index;
            current.potential = kUnmeasured;
            current.generation = generation_;
        }
        return current;
    }

    /// Removes the entry with the smallest key and returns its record's index.
    int extractMinRecord();

    /// Removes the entry with the smallest key and returns its vertex.
    CVertex* extractMin();

    /// Takes the lowered key of the record at heap position `position` into the heap and
    /// restores the heap order. Keys change only this way: lowered, then re-sorted.
    void reSort(int position);

    int size() const { return size_; }
    bool empty() const { return size_ == 0; }

    /// Forgets the entries; the storage is kept for the next search.
    void clear() { size_ = 0; }

private:
    /// A heap slot: the record's key is copied in so that sifting compares neighbouring
    /// slots instead of chasing records all over the table.
    struct Entry
    {
        float key;
        int record;
        /// The generation the slot belongs to.
        std::uint32_t generation;
    };

    /// The key order: a finite key is smaller than an infinite one, equal keys are not.
    bool less(int i, int j);
    void siftDown(int position);
    void swap(int i, int j);
    /// Heap slot `position` as the search sees it (record `position`, unreached, until
    /// written).
    Entry& slot(int position)
    {
        Entry& entry = heap_[static_cast<std::size_t>(position)];
        if (entry.generation != generation_)
            entry = Entry{kInfinite, position, generation_};
        return entry;
    }
    /// A new generation for `records`: every record and slot becomes stale.
    void newGeneration(std::vector<Record>& records);

    std::vector<Record>* records_ = nullptr;
    std::vector<Entry> heap_;
    int size_ = 0;
    std::uint32_t generation_ = 0;
};

} // namespace planex
