#include "search/FrontierQueue.h"

namespace planex
{

void FrontierQueue::push(int index)
{
    entries_.push_back(Entry{(*records_)[static_cast<std::size_t>(index)].key, index});
    siftUp(size() - 1);
}

void FrontierQueue::siftUp(int position)
{
    // The moving entry is written once, where it stops; the entries it passes move down.
    Entry moved = entries_[static_cast<std::size_t>(position)];
    moved.key = (*records_)[static_cast<std::size_t>(moved.record)].key;
    while (position > 0)
    {
        const int parent = (position - 1) / 2;
        const Entry above = entries_[static_cast<std::size_t>(parent)];
        if (!(moved.key < above.key))
            break;
        place(position, above);
        position = parent;
    }
    place(position, moved);
}

int FrontierQueue::extractMinRecord()
{
    const int minimum = entries_.front().record;
    (*records_)[static_cast<std::size_t>(minimum)].heapPosition = PriorityQueue::kNotInHeap;
    const Entry last = entries_.back();
    entries_.pop_back();
    const int count = size();
    if (count == 0)
        return minimum;
    // The last entry sinks from the root along the smaller children (the left one on a tie).
    int position = 0;
    while (true)
    {
        const int left = 2 * position + 1;
        if (left >= count)
            break;
        int child = left;
        if (left + 1 < count && entries_[static_cast<std::size_t>(left + 1)].key <
                                    entries_[static_cast<std::size_t>(left)].key)
            child = left + 1;
        if (!(entries_[static_cast<std::size_t>(child)].key < last.key))
            break;
        place(position, entries_[static_cast<std::size_t>(child)]);
        position = child;
    }
    place(position, last);
    return minimum;
}

} // namespace planex
