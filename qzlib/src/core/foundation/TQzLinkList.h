#pragma once

#include "core/foundation/TQzList.h"

#include <cassert>
#include <cstddef>
#include <iterator>
#include <list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace OC50 {

template <class T>
class TQzLinkListIter;
template <class T>
class TQzLinkListReverseIter;

// Doubly linked list. Iterators stay safe when the element they stand on is removed by anyone:
// a node that an iterator still stands on loses its value at once but stays linked, empty, until
// the last such iterator moves away, so that iterator's Next and Prev still find their way.
// Walks and counts skip these empty nodes.
template <class T>
class TQzLinkList final : public TQzList<T> {
public:
    using TIteratorData = typename TQzList<T>::TIteratorData;
    using TIterator = typename TQzList<T>::TIterator;

    TQzLinkList() = default;
    // Iterators must not outlive their list.
    ~TQzLinkList() override { Clear(); }

    TQzLinkList(const TQzLinkList&) = delete;
    TQzLinkList& operator=(const TQzLinkList&) = delete;

    T& Front() override {
        assert(mCount > 0);
        return *FirstLive(mNodes.begin())->value;
    }
    T& Back() override {
        assert(mCount > 0);
        return *LastLiveBefore(mNodes.end())->value;
    }

    TIterator Begin() const override { return Self()->MakeForward(Self()->FirstLive(Self()->mNodes.begin())); }
    TIterator Begin() override { return MakeForward(FirstLive(mNodes.begin())); }
    TIterator End() const override { return Self()->MakeForward(Self()->mNodes.end()); }
    TIterator End() override { return MakeForward(mNodes.end()); }
    TIterator RBegin() const override { return Self()->MakeReverse(Self()->LastLiveBefore(Self()->mNodes.end())); }
    TIterator RBegin() override { return MakeReverse(LastLiveBefore(mNodes.end())); }
    TIterator REnd() const override { return Self()->MakeReverse(Self()->mNodes.end()); }
    TIterator REnd() override { return MakeReverse(mNodes.end()); }

    bool Insert(TIteratorData& where, const T& value) override {
        if (auto* fwd = dynamic_cast<TQzLinkListIter<T>*>(&where); fwd != nullptr && fwd->mList == this)
            return Add(fwd->mPos, value);
        if (auto* rev = dynamic_cast<TQzLinkListReverseIter<T>*>(&where); rev != nullptr && rev->mList == this) {
            // Before the position in reverse order is after it in forward order; before REnd
            // is the very front.
            return Add(rev->mPos == mNodes.end() ? mNodes.begin() : std::next(rev->mPos), value);
        }
        return false;
    }

    bool IsEmpty() const override { return mCount == 0; }
    bool PushBack(const T& value) override { return Add(mNodes.end(), value); }
    bool PushFront(const T& value) override { return Add(mNodes.begin(), value); }

    bool PopBack() override {
        if (mCount == 0)
            return false;
        Kill(LastLiveBefore(mNodes.end()));
        return true;
    }
    bool PopFront() override {
        if (mCount == 0)
            return false;
        Kill(FirstLive(mNodes.begin()));
        return true;
    }

    bool Erase(TIteratorData& where) override {
        if (auto* fwd = dynamic_cast<TQzLinkListIter<T>*>(&where); fwd != nullptr && fwd->mList == this) {
            if (!IsLive(fwd->mPos))
                return false;
            const TPos doomed = fwd->mPos;
            [[maybe_unused]] std::optional<T> value = TakePinned(doomed);
            fwd->MoveTo(FirstLive(std::next(doomed)));
            return true;  // the value dies here, with the list already consistent
        }
        if (auto* rev = dynamic_cast<TQzLinkListReverseIter<T>*>(&where); rev != nullptr && rev->mList == this) {
            if (!IsLive(rev->mPos))
                return false;
            const TPos doomed = rev->mPos;
            [[maybe_unused]] std::optional<T> value = TakePinned(doomed);
            rev->MoveTo(LastLiveBefore(doomed));
            return true;
        }
        return false;
    }

    bool Clear() override {
        // Values are destroyed only after the list is consistent again: a destructor that looks
        // at this list (a child leaving its parent) then sees it empty.
        TNodes doomedNodes;
        std::vector<T> doomedValues;
        for (TPos it = mNodes.begin(); it != mNodes.end();) {
            const TPos next = std::next(it);
            if (it->pins == 0) {
                doomedNodes.splice(doomedNodes.end(), mNodes, it);
            } else if (it->value) {
                doomedValues.push_back(std::move(*it->value));
                it->value.reset();
            }
            it = next;
        }
        mCount = 0;
        return true;
    }

    // False for an element type without an order (records such as a model's parts).
    bool Sort() override {
        if constexpr (requires(const T& a, const T& b) { a < b; })
            return SortBy([](const T& a, const T& b) { return a < b; });
        else
            return false;
    }
    // Stable: elements that compare equal keep their order.
    template <class Less>
    bool SortBy(Less less) {
        // Empty nodes have no value to compare; they wait at the back, so a walk that stood on a
        // removed element ends rather than revisiting.
        TNodes empty;
        for (TPos it = mNodes.begin(); it != mNodes.end();) {
            const TPos next = std::next(it);
            if (!it->value)
                empty.splice(empty.end(), mNodes, it);
            it = next;
        }
        mNodes.sort([&less](const TNode& a, const TNode& b) { return less(*a.value, *b.value); });
        mNodes.splice(mNodes.end(), empty);
        return true;
    }

    bool AppendList(const TQzList<T>& other) override { return this->AppendByWalk(other); }
    std::size_t Size() const override { return mCount; }
    bool IsRandomAccess() const override { return false; }

private:
    friend class TQzLinkListIter<T>;
    friend class TQzLinkListReverseIter<T>;

    struct TNode {
        explicit TNode(const T& v) : value(v) {}
        std::optional<T> value;  // empty once removed while an iterator stands on it
        std::size_t pins = 0;    // iterators standing on this node
    };
    using TNodes = std::list<TNode>;
    using TPos = typename TNodes::iterator;

    TQzLinkList* Self() const { return const_cast<TQzLinkList*>(this); }

    TIterator MakeForward(TPos pos) { return TIterator(new TQzLinkListIter<T>(this, pos)); }
    TIterator MakeReverse(TPos pos) { return TIterator(new TQzLinkListReverseIter<T>(this, pos)); }

    bool IsLive(TPos pos) const { return pos != mNodes.end() && pos->value.has_value(); }

    TPos FirstLive(TPos from) {
        while (from != mNodes.end() && !from->value)
            ++from;
        return from;
    }
    // The last live node before pos, or end() when there is none.
    TPos LastLiveBefore(TPos pos) {
        while (pos != mNodes.begin()) {
            --pos;
            if (pos->value)
                return pos;
        }
        return mNodes.end();
    }

    bool Add(TPos before, const T& value) {
        if (mNodes.size() >= mNodes.max_size())
            return false;
        mNodes.emplace(before, value);
        ++mCount;
        return true;
    }

    // Unlinks a live node's value and hands it back so that the caller destroys it last.
    std::optional<T> Take(TPos pos) {
        std::optional<T> value = TakePinned(pos);
        if (pos->pins == 0)
            mNodes.erase(pos);
        return value;
    }
    // The same for a node an iterator stands on: it stays linked until that iterator moves on.
    std::optional<T> TakePinned(TPos pos) {
        std::optional<T> value = std::move(pos->value);
        pos->value.reset();
        --mCount;
        return value;
    }
    void Kill(TPos pos) { [[maybe_unused]] std::optional<T> value = Take(pos); }

    void Pin(TPos pos) {
        if (pos != mNodes.end())
            ++pos->pins;
    }
    void Unpin(TPos pos) {
        if (pos != mNodes.end() && --pos->pins == 0 && !pos->value)
            mNodes.erase(pos);
    }

    TNodes mNodes;
    std::size_t mCount = 0;
};

// Forward iterator: stands on the current node; the list's end() is the End position.
template <class T>
class TQzLinkListIter final : public TQzList<T>::TIteratorData {
public:
    using TIteratorData = typename TQzList<T>::TIteratorData;

    TQzLinkListIter(const TQzLinkListIter& other) : TIteratorData(other), mList(other.mList), mPos(other.mPos) {
        mList->Pin(mPos);
    }
    TQzLinkListIter& operator=(const TQzLinkListIter&) = delete;
    ~TQzLinkListIter() override { mList->Unpin(mPos); }

    std::unique_ptr<TIteratorData> Clone() const override {
        return std::unique_ptr<TIteratorData>(new TQzLinkListIter(*this));
    }
    const T* Get() const override { return mList->IsLive(mPos) ? &*mPos->value : nullptr; }
    T* Get() override { return mList->IsLive(mPos) ? &*mPos->value : nullptr; }
    void Next() override {
        if (mPos != mList->mNodes.end())
            MoveTo(mList->FirstLive(std::next(mPos)));
    }
    void Prev() override { MoveTo(mList->LastLiveBefore(mPos)); }
    bool Equals(const TIteratorData& other) const override {
        const auto* it = dynamic_cast<const TQzLinkListIter*>(&other);
        return it != nullptr && it->mList == mList && it->mPos == mPos;
    }

private:
    friend class TQzLinkList<T>;
    using TPos = typename TQzLinkList<T>::TPos;

    TQzLinkListIter(TQzLinkList<T>* list, TPos pos) : mList(list), mPos(pos) { mList->Pin(mPos); }

    void MoveTo(TPos pos) {
        const TPos old = mPos;
        mPos = pos;
        mList->Pin(mPos);
        mList->Unpin(old);
    }

    TQzLinkList<T>* mList;
    TPos mPos;
};

// Reverse iterator: stands on the current node; the list's end() is the REnd position.
template <class T>
class TQzLinkListReverseIter final : public TQzList<T>::TIteratorData {
public:
    using TIteratorData = typename TQzList<T>::TIteratorData;

    TQzLinkListReverseIter(const TQzLinkListReverseIter& other)
        : TIteratorData(other), mList(other.mList), mPos(other.mPos) {
        mList->Pin(mPos);
    }
    TQzLinkListReverseIter& operator=(const TQzLinkListReverseIter&) = delete;
    ~TQzLinkListReverseIter() override { mList->Unpin(mPos); }

    std::unique_ptr<TIteratorData> Clone() const override {
        return std::unique_ptr<TIteratorData>(new TQzLinkListReverseIter(*this));
    }
    const T* Get() const override { return mList->IsLive(mPos) ? &*mPos->value : nullptr; }
    T* Get() override { return mList->IsLive(mPos) ? &*mPos->value : nullptr; }
    void Next() override {
        if (mPos != mList->mNodes.end())
            MoveTo(mList->LastLiveBefore(mPos));
    }
    void Prev() override {
        MoveTo(mList->FirstLive(mPos == mList->mNodes.end() ? mList->mNodes.begin() : std::next(mPos)));
    }
    bool Equals(const TIteratorData& other) const override {
        const auto* it = dynamic_cast<const TQzLinkListReverseIter*>(&other);
        return it != nullptr && it->mList == mList && it->mPos == mPos;
    }

private:
    friend class TQzLinkList<T>;
    using TPos = typename TQzLinkList<T>::TPos;

    TQzLinkListReverseIter(TQzLinkList<T>* list, TPos pos) : mList(list), mPos(pos) { mList->Pin(mPos); }

    void MoveTo(TPos pos) {
        const TPos old = mPos;
        mPos = pos;
        mList->Pin(mPos);
        mList->Unpin(old);
    }

    TQzLinkList<T>* mList;
    TPos mPos;
};

}  // namespace OC50
