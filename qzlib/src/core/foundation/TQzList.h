#pragma once

#include <cstddef>
#include <memory>

namespace OC50 {

// Ordered collection behind a virtual interface, so window and sprite code can walk and edit a
// list without knowing whether a linked list or a vector lies beneath. Iterators are heap objects
// made by the list; the caller owns them.
//
// Iterator rules shared by every list kind:
// - Erase through an iterator moves that iterator on to the element that followed in its own
//   direction, so a walk can drop the current element and carry on without skipping any.
// - Stepping past either end lands on the end position (End for forward, REnd for reverse);
//   stepping further stays there. Get at an end position answers null.
// - Insert and Erase answer false for an iterator that belongs to another list.
// A const list hands out the same iterators as a mutable one; writing through them is the
// caller's fault.
template <class T>
class TQzList {
public:
    class TIteratorData {
    public:
        virtual std::unique_ptr<TIteratorData> Clone() const = 0;
        virtual ~TIteratorData() = default;
        virtual const T* Get() const = 0;
        virtual T* Get() = 0;
        virtual void Next() = 0;
        virtual void Prev() = 0;
        virtual bool Equals(const TIteratorData& other) const = 0;

    protected:
        TIteratorData() = default;
        TIteratorData(const TIteratorData&) = default;
        TIteratorData& operator=(const TIteratorData&) = default;
    };
    using TIterator = std::unique_ptr<TIteratorData>;

    virtual ~TQzList() = default;

    // Front and Back need a non-empty list.
    virtual T& Front() = 0;
    virtual T& Back() = 0;
    virtual TIterator Begin() const = 0;
    virtual TIterator Begin() = 0;
    virtual TIterator End() const = 0;
    virtual TIterator End() = 0;
    virtual TIterator RBegin() const = 0;
    virtual TIterator RBegin() = 0;
    virtual TIterator REnd() const = 0;
    virtual TIterator REnd() = 0;
    // Inserts before the iterator's position, seen in the iterator's own direction.
    virtual bool Insert(TIteratorData& where, const T& value) = 0;
    virtual bool IsEmpty() const = 0;
    virtual bool PushBack(const T& value) = 0;
    virtual bool PushFront(const T& value) = 0;
    // false on an empty list.
    virtual bool PopBack() = 0;
    virtual bool PopFront() = 0;
    virtual bool Erase(TIteratorData& where) = 0;
    virtual bool Clear() = 0;
    virtual bool Sort() = 0;
    virtual bool AppendList(const TQzList& other) = 0;
    virtual std::size_t Size() const = 0;
    virtual bool IsRandomAccess() const = 0;

protected:
    TQzList() = default;
    // Copying through the base would slice; each kind decides for itself.
    TQzList(const TQzList&) = default;
    TQzList& operator=(const TQzList&) = default;

    // Walks the other list for as many elements as it held at the start, so appending a list to
    // itself doubles it instead of chasing its own growing tail.
    bool AppendByWalk(const TQzList& other) {
        std::size_t count = other.Size();
        TIterator it = other.Begin();
        for (; count > 0; --count, it->Next()) {
            const T* value = it->Get();
            if (value == nullptr || !PushBack(*value))
                return false;
        }
        return true;
    }
};

}  // namespace OC50
