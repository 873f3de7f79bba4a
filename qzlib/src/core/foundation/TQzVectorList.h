/*
 * Implements the shared list interface over one std::vector, with a forward and a reverse iterator
 * that store a list pointer and an index. The list keeps no record of its iterators, so whenever
 * one is read, stepped or compared its index first goes through Effective, which checks it against
 * the current size. Insert and Erase find the iterator's direction by dynamic_cast and adjust at
 * most the iterator they were given; others keep their index and may then stand on a different
 * element. Iterators must not be used once their list is gone.
 */
#pragma once

#include "core/foundation/TQzList.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

template <class T>
class TQzVectorListIter;
template <class T>
class TQzVectorListReverseIter;

// Contiguous list. Only the back end grows and shrinks cheaply, so the front operations and Sort
// are refused (false, nothing changes). Iterators hold an index: one that another party's edit
// pushed past the last element reads as the end position instead of reading out of range.
template <class T>
class TQzVectorList final : public OC50::TQzList<T> {
public:
    using TIteratorData = typename OC50::TQzList<T>::TIteratorData;
    using TIterator = typename OC50::TQzList<T>::TIterator;

    TQzVectorList() = default;
    TQzVectorList(const TQzVectorList&) = default;
    TQzVectorList& operator=(const TQzVectorList&) = default;
    ~TQzVectorList() override { Clear(); }

    // Front and Back need a non-empty list.
    T& Front() override {
        assert(!mItems.empty());
        return mItems.front();
    }
    T& Back() override {
        assert(!mItems.empty());
        return mItems.back();
    }

    TIterator Begin() const override { return Self()->MakeForward(0); }
    TIterator Begin() override { return MakeForward(0); }
    TIterator End() const override { return Self()->MakeForward(kEnd); }
    TIterator End() override { return MakeForward(kEnd); }
    TIterator RBegin() const override { return Self()->MakeReverse(Self()->LastIndex()); }
    TIterator RBegin() override { return MakeReverse(LastIndex()); }
    TIterator REnd() const override { return Self()->MakeReverse(kEnd); }
    TIterator REnd() override { return MakeReverse(kEnd); }

    // The iterator keeps standing on the same element.
    bool Insert(TIteratorData& where, const T& value) override {
        if (auto* fwd = dynamic_cast<TQzVectorListIter<T>*>(&where); fwd != nullptr && fwd->mList == this) {
            const std::size_t at = Effective(fwd->mIndex);
            if (at == kEnd) {
                mItems.push_back(value);
                return true;
            }
            mItems.insert(mItems.begin() + static_cast<std::ptrdiff_t>(at), value);
            // The insertion moved the iterator's element up one slot: x inserted at index 1 of [a,
            // b, c] gives [a, x, b, c], and b is now at 2.
            fwd->mIndex = at + 1;
            return true;
        }
        if (auto* rev = dynamic_cast<TQzVectorListReverseIter<T>*>(&where); rev != nullptr && rev->mList == this) {
            // Before the position in reverse order is after it in forward order; before REnd
            // is the very front.
            const std::size_t at = Effective(rev->mIndex);
            // With the iterator on b (index 1) of [a, b, c], x goes to slot 2, giving [a, b, x,
            // c]. Index 1 is still b, so the iterator needs no change.
            const std::size_t slot = at == kEnd ? 0 : at + 1;
            mItems.insert(mItems.begin() + static_cast<std::ptrdiff_t>(slot), value);
            return true;
        }
        return false;
    }

    bool IsEmpty() const override { return mItems.empty(); }
    bool PushBack(const T& value) override {
        mItems.push_back(value);
        return true;
    }
    bool PushFront(const T&) override { return false; }

    bool PopBack() override {
        if (mItems.empty())
            return false;
        // The value dies after the list is consistent again.
        [[maybe_unused]] T doomed = std::move(mItems.back());
        mItems.pop_back();
        return true;
    }
    bool PopFront() override { return false; }

    bool Erase(TIteratorData& where) override {
        if (auto* fwd = dynamic_cast<TQzVectorListIter<T>*>(&where); fwd != nullptr && fwd->mList == this) {
            const std::size_t at = Effective(fwd->mIndex);
            if (at == kEnd)
                return false;
            [[maybe_unused]] T doomed = Take(at);
            // The follower has slid into the same index: erasing b from [a, b, c] leaves c at 1.
            // After erasing the last element the index is past the end, so Effective makes it End.
            // The removed value dies on return, once the iterator has moved.
            fwd->mIndex = Effective(at);
            return true;
        }
        if (auto* rev = dynamic_cast<TQzVectorListReverseIter<T>*>(&where); rev != nullptr && rev->mList == this) {
            const std::size_t at = Effective(rev->mIndex);
            if (at == kEnd)
                return false;
            [[maybe_unused]] T doomed = Take(at);
            // Elements below the erased one did not shift, so the next in reverse order is at - 1;
            // erasing index 0 ends at REnd.
            rev->mIndex = at == 0 ? kEnd : at - 1;
            return true;
        }
        return false;
    }

    bool Clear() override {
        std::vector<T> doomed;
        // The swap empties the list before any element destructor runs, so one that looks back at
        // this list sees it empty rather than half destroyed.
        doomed.swap(mItems);
        return true;
    }

    bool Sort() override { return false; }
    // Appending a list to itself works because the walking iterator holds an index, which survives
    // the reallocation a PushBack can cause.
    bool AppendList(const OC50::TQzList<T>& other) override { return this->AppendByWalk(other); }
    std::size_t Size() const override { return mItems.size(); }
    bool IsRandomAccess() const override { return true; }
    // The element at the index, or null past the end.
    T* GetAt(std::size_t index) { return At(index); }

private:
    friend class TQzVectorListIter<T>;
    friend class TQzVectorListReverseIter<T>;

    // Marks both End and REnd. Adding 1 would wrap it to 0, so code that steps an index tests for
    // it first.
    static constexpr std::size_t kEnd = SIZE_MAX;

    TQzVectorList* Self() const { return const_cast<TQzVectorList*>(this); }
    TIterator MakeForward(std::size_t index) { return TIterator(new TQzVectorListIter<T>(this, index)); }
    TIterator MakeReverse(std::size_t index) { return TIterator(new TQzVectorListReverseIter<T>(this, index)); }

    std::size_t Effective(std::size_t index) const { return index < mItems.size() ? index : kEnd; }
    std::size_t LastIndex() const { return mItems.empty() ? kEnd : mItems.size() - 1; }
    // The pointer leads into the vector's storage, so it holds only until an edit reallocates or
    // shifts the elements.
    T* At(std::size_t index) {
        const std::size_t at = Effective(index);
        return at == kEnd ? nullptr : &mItems[at];
    }
    // Needs an index already checked by Effective; kEnd here would read out of range.
    T Take(std::size_t at) {
        T value = std::move(mItems[at]);
        mItems.erase(mItems.begin() + static_cast<std::ptrdiff_t>(at));
        return value;
    }

    std::vector<T> mItems;
};

template <class T>
class TQzVectorListIter final : public TQzVectorList<T>::TIteratorData {
public:
    using TIteratorData = typename TQzVectorList<T>::TIteratorData;

    TQzVectorListIter(const TQzVectorListIter&) = default;
    TQzVectorListIter& operator=(const TQzVectorListIter&) = delete;

    std::unique_ptr<TIteratorData> Clone() const override {
        return std::unique_ptr<TIteratorData>(new TQzVectorListIter(*this));
    }
    const T* Get() const override { return mList->At(mIndex); }
    T* Get() override { return mList->At(mIndex); }
    void Next() override {
        const std::size_t at = mList->Effective(mIndex);
        mIndex = at == TQzVectorList<T>::kEnd ? at : mList->Effective(at + 1);
    }
    // From End this steps to the last element, and from index 0 to End: with three elements the
    // steps are 2, 1, 0, End.
    void Prev() override {
        const std::size_t at = mList->Effective(mIndex);
        if (at == TQzVectorList<T>::kEnd)
            mIndex = mList->LastIndex();
        else
            mIndex = at == 0 ? TQzVectorList<T>::kEnd : at - 1;
    }
    // Comparing Effective indexes makes two iterators past the last element equal even when their
    // stored numbers differ, such as 0 from Begin and kEnd from End on an empty list. A reverse
    // iterator never equals a forward one, whatever its index.
    bool Equals(const TIteratorData& other) const override {
        const auto* it = dynamic_cast<const TQzVectorListIter*>(&other);
        return it != nullptr && it->mList == mList && mList->Effective(it->mIndex) == mList->Effective(mIndex);
    }

private:
    friend class TQzVectorList<T>;

    TQzVectorListIter(TQzVectorList<T>* list, std::size_t index) : mList(list), mIndex(index) {}

    TQzVectorList<T>* mList;
    std::size_t mIndex;
};

// Uses the same indexes as the forward iterator but walks them downwards: on three elements RBegin
// stands at 2, and Next goes to 1, 0, then REnd.
template <class T>
class TQzVectorListReverseIter final : public TQzVectorList<T>::TIteratorData {
public:
    using TIteratorData = typename TQzVectorList<T>::TIteratorData;

    TQzVectorListReverseIter(const TQzVectorListReverseIter&) = default;
    TQzVectorListReverseIter& operator=(const TQzVectorListReverseIter&) = delete;

    std::unique_ptr<TIteratorData> Clone() const override {
        return std::unique_ptr<TIteratorData>(new TQzVectorListReverseIter(*this));
    }
    const T* Get() const override { return mList->At(mIndex); }
    T* Get() override { return mList->At(mIndex); }
    // Towards the first element.
    void Next() override {
        const std::size_t at = mList->Effective(mIndex);
        if (at == TQzVectorList<T>::kEnd)
            mIndex = at;
        else
            mIndex = at == 0 ? TQzVectorList<T>::kEnd : at - 1;
    }
    // Towards the last element.
    void Prev() override {
        const std::size_t at = mList->Effective(mIndex);
        // From REnd the walk re-enters at index 0; on an empty list Effective turns that 0 back
        // into kEnd.
        mIndex = mList->Effective(at == TQzVectorList<T>::kEnd ? 0 : at + 1);
    }
    bool Equals(const TIteratorData& other) const override {
        const auto* it = dynamic_cast<const TQzVectorListReverseIter*>(&other);
        return it != nullptr && it->mList == mList && mList->Effective(it->mIndex) == mList->Effective(mIndex);
    }

private:
    friend class TQzVectorList<T>;

    TQzVectorListReverseIter(TQzVectorList<T>* list, std::size_t index) : mList(list), mIndex(index) {}

    TQzVectorList<T>* mList;
    std::size_t mIndex;
};
