#pragma once
// CArray: a growable array of plain records, as the card rules keep each seat's exposed groups.
//
// A thin wrapper over std::vector with the growth rule the table relies on: SetSize(n, grow) with grow >= 0 first
// stores the grow step; growing past the capacity reserves max(n, capacity + step) elements, where the step is the
// stored grow step or, when that is 0, size / 8 clamped to 4..1024. New elements are value-initialised (zeroed, then
// given their default member values). SetSize(0) and RemoveAll() free the storage.
//
// ElementAt(i) and operator[] take 0 <= i < GetSize() only (asserted); callers that take an index from a peer check it
// against GetSize() first.
//
// Thread safety: distinct objects are safe; a shared object is not.

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <vector>

namespace Quillmar {

template <class TYPE, class ARG_TYPE = TYPE&>
class CArray
{
public:
    CArray() = default;

    int GetSize() const { return static_cast<int>(data_.size()); }
    int GetCount() const { return GetSize(); }
    bool IsEmpty() const { return data_.empty(); }
    int GetUpperBound() const { return GetSize() - 1; }
    // Elements the storage holds before it must grow again.
    int GetCapacity() const { return static_cast<int>(data_.capacity()); }

    void SetSize(int newSize, int growBy = -1)
    {
        if (growBy >= 0) {
            growBy_ = growBy;
        }
        if (newSize <= 0) {
            RemoveAll();
            return;
        }
        const auto wanted = static_cast<std::size_t>(newSize);
        if (wanted > data_.capacity()) {
            int step = growBy_;
            if (step == 0) {
                step = std::clamp(GetSize() / 8, 4, 1024);
            }
            data_.reserve(std::max(wanted, data_.capacity() + static_cast<std::size_t>(step)));
        }
        data_.resize(wanted);
    }

    // Appends a copy and returns its index.
    int Add(const TYPE& element)
    {
        const int index = GetSize();
        SetSize(index + 1);
        data_[static_cast<std::size_t>(index)] = element;
        return index;
    }

    TYPE& ElementAt(int index)
    {
        assert(index >= 0 && index < GetSize());
        return data_[static_cast<std::size_t>(index)];
    }
    const TYPE& ElementAt(int index) const
    {
        assert(index >= 0 && index < GetSize());
        return data_[static_cast<std::size_t>(index)];
    }
    const TYPE& GetAt(int index) const { return ElementAt(index); }
    TYPE& operator[](int index) { return ElementAt(index); }
    const TYPE& operator[](int index) const { return ElementAt(index); }

    // Frees the storage; size and capacity become 0.
    void RemoveAll() { std::vector<TYPE>().swap(data_); }

    TYPE* GetData() { return data_.data(); }
    const TYPE* GetData() const { return data_.data(); }

    auto begin() { return data_.begin(); }
    auto end() { return data_.end(); }
    auto begin() const { return data_.begin(); }
    auto end() const { return data_.end(); }

private:
    std::vector<TYPE> data_;
    int growBy_ = 0; // elements added when the storage grows; 0 = size / 8 clamped to 4..1024
};

} // namespace Quillmar
