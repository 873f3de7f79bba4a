/*
 * Runs one set of behaviour tests over a linked list and a vector list through their shared
 * interface, then tests where the two differ. A test typically fills a list, changes it while
 * iterators stand in it, and reads it back with the Forward and Reverse helpers. The shared
 * contract is that an iterator passed to Insert or Erase stays usable, and that an end position
 * reads as null and goes on meaning the end when the list grows. The linked list also keeps an
 * iterator usable when its element is removed through another one, while the vector list refuses
 * front operations and sorting.
 */
#include "core/foundation/TQzLinkList.h"
#include "core/foundation/TQzVectorList.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using OC50::TQzLinkList;
using OC50::TQzList;

namespace {

template <class T>
using TIter = typename TQzList<T>::TIterator;

// Walks through the list's own iterators; the cap turns a walk that never ends into a failure.
template <class T>
std::vector<T> Forward(const TQzList<T>& list) {
    std::vector<T> out;
    const TIter<T> end = list.End();
    // On a three-element list an endless walk stops after 8 values, Size() + 5, and the comparison
    // then fails instead of hanging.
    for (TIter<T> it = list.Begin(); !it->Equals(*end) && out.size() <= list.Size() + 4; it->Next())
        out.push_back(*it->Get());
    return out;
}

template <class T>
std::vector<T> Reverse(const TQzList<T>& list) {
    std::vector<T> out;
    const TIter<T> end = list.REnd();
    for (TIter<T> it = list.RBegin(); !it->Equals(*end) && out.size() <= list.Size() + 4; it->Next())
        out.push_back(*it->Get());
    return out;
}

template <class T>
void Fill(TQzList<T>& list, std::initializer_list<T> values) {
    // A failed ASSERT leaves this helper, not the calling test, which goes on with a partly filled
    // list.
    for (const T& v : values)
        ASSERT_TRUE(list.PushBack(v));
}

// An iterator standing on the element with this value.
template <class T>
TIter<T> Find(TQzList<T>& list, const T& value) {
    TIter<T> it = list.Begin();
    const TIter<T> end = list.End();
    // The end check comes first because Get answers null there. The first of several equal values
    // wins, and a missing value gives the end position.
    while (!it->Equals(*end) && *it->Get() != value)
        it->Next();
    return it;
}

// testing::Types takes types, not templates, so each list template is wrapped in a struct and the
// tests reach it as TypeParam::template List<int>.
struct LinkKind {
    template <class T>
    using List = TQzLinkList<T>;
};
struct VectorKind {
    template <class T>
    using List = TQzVectorList<T>;
};

template <class Kind>
class TQzListBoth : public testing::Test {};
using Kinds = testing::Types<LinkKind, VectorKind>;
// Each TYPED_TEST of this suite is instantiated once per kind, so a rule checked there binds both
// lists.
TYPED_TEST_SUITE(TQzListBoth, Kinds);

using Ints = std::vector<int>;

TYPED_TEST(TQzListBoth, EmptyListHasMeetingEnds) {
    typename TypeParam::template List<int> list;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.Size(), 0u);
    EXPECT_TRUE(list.Begin()->Equals(*list.End()));
    EXPECT_TRUE(list.RBegin()->Equals(*list.REnd()));
    EXPECT_EQ(list.Begin()->Get(), nullptr);
    // With nothing to remove PopBack reports failure, whereas Clear succeeds on an empty list.
    EXPECT_FALSE(list.PopBack());
    EXPECT_TRUE(list.Clear());
}

TYPED_TEST(TQzListBoth, WalksBothWaysAndStepsStopAtTheEnds) {
    typename TypeParam::template List<int> list;
    Fill<int>(list, {1, 2, 3});
    EXPECT_EQ(Forward<int>(list), (Ints{1, 2, 3}));
    EXPECT_EQ(Reverse<int>(list), (Ints{3, 2, 1}));
    EXPECT_EQ(list.Front(), 1);
    EXPECT_EQ(list.Back(), 3);
    EXPECT_EQ(list.Size(), 3u);

    // Prev from End reaches the last element; a clone stands where its original stands.
    TIter<int> it = list.End();
    it->Prev();
    ASSERT_NE(it->Get(), nullptr);
    EXPECT_EQ(*it->Get(), 3);
    TIter<int> copy = it->Clone();
    EXPECT_TRUE(copy->Equals(*it));
    copy->Next();
    EXPECT_TRUE(copy->Equals(*list.End()));
    copy->Next();  // past End stays at End
    EXPECT_TRUE(copy->Equals(*list.End()));
    EXPECT_EQ(copy->Get(), nullptr);

    // Stepping back from the first element lands on End instead of leaving the list.
    TIter<int> first = list.Begin();
    // End is thus reached from both sides, by Next from 3 and by Prev from 1, while Prev from End
    // gives 3.
    first->Prev();
    EXPECT_TRUE(first->Equals(*list.End()));

    // Reverse iterators: Prev goes towards the last element, REnd is before the first.
    TIter<int> rev = list.REnd();
    rev->Prev();
    EXPECT_EQ(*rev->Get(), 1);
    rev->Next();
    EXPECT_TRUE(rev->Equals(*list.REnd()));
    rev->Next();
    EXPECT_TRUE(rev->Equals(*list.REnd()));

    // Forward and reverse iterators never compare equal, even at their end positions.
    EXPECT_FALSE(list.End()->Equals(*list.REnd()));
}

TYPED_TEST(TQzListBoth, InsertGoesBeforeThePositionInTheIteratorsDirection) {
    struct Case {
        const char* where;
        Ints expected;
    };
    // A reverse iterator takes "before" in the order 3, 2, 1. At 2 that order becomes 3, 9, 2, 1,
    // which reads forward as 1, 2, 9, 3; at rend the new element comes last in reverse and so
    // first going forward.
    const Case cases[] = {
        {"begin", {9, 1, 2, 3}}, {"end", {1, 2, 3, 9}},  {"at 2", {1, 9, 2, 3}},
        {"rbegin", {1, 2, 3, 9}}, {"rend", {9, 1, 2, 3}}, {"r at 2", {1, 2, 9, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        typename TypeParam::template List<int> list;
        Fill<int>(list, {1, 2, 3});
        const std::string where = c.where;
        TIter<int> it;
        if (where == "begin")
            it = list.Begin();
        else if (where == "end")
            it = list.End();
        else if (where == "at 2")
            it = Find<int>(list, 2);
        else if (where == "rbegin")
            it = list.RBegin();
        else if (where == "rend")
            it = list.REnd();
        else {
            it = list.RBegin();
            it->Next();
        }
        const int* before = it->Get();
        // The value is copied out before Insert, as the pointer may not outlive a change to the
        // list; -1 stands for an end position.
        const int standing = before != nullptr ? *before : -1;
        ASSERT_TRUE(list.Insert(*it, 9));
        EXPECT_EQ(Forward<int>(list), c.expected);
        EXPECT_EQ(list.Size(), 4u);
        // The iterator still stands on the element it stood on.
        const int* after = it->Get();
        EXPECT_EQ(after != nullptr ? *after : -1, standing);
    }
}

TYPED_TEST(TQzListBoth, EraseDuringForwardWalkVisitsEveryElementOnce) {
    typename TypeParam::template List<int> list;
    Fill<int>(list, {1, 2, 3, 4, 5, 6});
    Ints seen;
    const TIter<int> end = list.End();
    // The loop header has no step because Erase already moves the iterator on. Another Next after
    // it would skip an element: erase 2, stand on 3, step to 4.
    for (TIter<int> it = list.Begin(); !it->Equals(*end) && seen.size() < 10;) {
        const int v = *it->Get();
        seen.push_back(v);
        if (v % 2 == 0)
            ASSERT_TRUE(list.Erase(*it));  // moves on to the next element
        else
            it->Next();
    }
    EXPECT_EQ(seen, (Ints{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Forward<int>(list), (Ints{1, 3, 5}));
    EXPECT_EQ(Reverse<int>(list), (Ints{5, 3, 1}));
    EXPECT_EQ(list.Size(), 3u);
}

TYPED_TEST(TQzListBoth, EraseDuringReverseWalkVisitsEveryElementOnce) {
    typename TypeParam::template List<int> list;
    Fill<int>(list, {1, 2, 3, 4, 5});
    Ints seen;
    const TIter<int> end = list.REnd();
    // Erase moves on in the iterator's own direction: removing 5 leaves it on 4, and removing 1
    // brings it to REnd.
    for (TIter<int> it = list.RBegin(); !it->Equals(*end) && seen.size() < 10;) {
        const int v = *it->Get();
        seen.push_back(v);
        if (v != 3)
            ASSERT_TRUE(list.Erase(*it));
        else
            it->Next();
    }
    EXPECT_EQ(seen, (Ints{5, 4, 3, 2, 1}));
    EXPECT_EQ(Forward<int>(list), (Ints{3}));
}

TYPED_TEST(TQzListBoth, EraseRefusesEndAndForeignIterators) {
    typename TypeParam::template List<int> list;
    typename TypeParam::template List<int> other;
    Fill<int>(list, {1, 2});
    Fill<int>(other, {7});
    TIter<int> end = list.End();
    EXPECT_FALSE(list.Erase(*end));
    TIter<int> rend = list.REnd();
    EXPECT_FALSE(list.Erase(*rend));
    // An iterator belongs to the list it came from. Erase and Insert refuse one from another list
    // and leave both lists and the iterator as they were.
    TIter<int> foreign = other.Begin();
    EXPECT_FALSE(list.Erase(*foreign));
    EXPECT_FALSE(list.Insert(*foreign, 5));
    EXPECT_EQ(Forward<int>(list), (Ints{1, 2}));
    EXPECT_EQ(Forward<int>(other), (Ints{7}));
    EXPECT_EQ(*foreign->Get(), 7);
}

TYPED_TEST(TQzListBoth, AppendingDuringAWalkIsSeenByThatWalk) {
    typename TypeParam::template List<int> list;
    Fill<int>(list, {1, 2});
    Ints seen;
    // Taken before the append, yet it has to mean the end of the list as it is later. If it stood
    // for position 2, the walk would stop after 1 and 2 and miss the 3.
    const TIter<int> end = list.End();
    for (TIter<int> it = list.Begin(); !it->Equals(*end) && seen.size() < 10; it->Next()) {
        seen.push_back(*it->Get());
        if (*it->Get() == 1)
            list.PushBack(3);
    }
    EXPECT_EQ(seen, (Ints{1, 2, 3}));
}

TYPED_TEST(TQzListBoth, AppendListCopiesInOrderAcrossKindsAndOntoItself) {
    typename TypeParam::template List<int> list;
    Fill<int>(list, {1, 2});
    TQzLinkList<int> linked;
    Fill<int>(linked, {3, 4});
    TQzVectorList<int> vector;
    Fill<int>(vector, {5});
    // The source may be of the other kind and keeps its own elements.
    EXPECT_TRUE(list.AppendList(linked));
    EXPECT_TRUE(list.AppendList(vector));
    EXPECT_EQ(Forward<int>(list), (Ints{1, 2, 3, 4, 5}));
    EXPECT_EQ(Forward<int>(linked), (Ints{3, 4}));

    // A list appended to itself doubles once instead of chasing its own tail.
    EXPECT_TRUE(list.AppendList(list));
    EXPECT_EQ(Forward<int>(list), (Ints{1, 2, 3, 4, 5, 1, 2, 3, 4, 5}));
}

TYPED_TEST(TQzListBoth, RemovedSharedElementsReleaseTheirReference) {
    typename TypeParam::template List<std::shared_ptr<int>> list;
    auto a = std::make_shared<int>(1);
    auto b = std::make_shared<int>(2);
    auto c = std::make_shared<int>(3);
    ASSERT_TRUE(list.PushBack(a));
    ASSERT_TRUE(list.PushBack(b));
    ASSERT_TRUE(list.PushBack(c));
    // One reference is the local a, the other is the list's copy, so a count of 1 further down
    // means that the list has let go.
    EXPECT_EQ(a.use_count(), 2);

    TIter<std::shared_ptr<int>> it = list.Begin();
    ASSERT_TRUE(list.Erase(*it));
    EXPECT_EQ(a.use_count(), 1) << "erase must not keep the value alive behind a waiting iterator";
    ASSERT_TRUE(list.PopBack());
    EXPECT_EQ(c.use_count(), 1);
    ASSERT_TRUE(list.Clear());
    EXPECT_EQ(b.use_count(), 1);
    // Erase moved this iterator from a to b, and Clear then removed b, so it must read null and
    // not point at the old element.
    EXPECT_EQ(it->Get(), nullptr);
}

// --- Linked list only ---

TEST(TQzLinkList, PushFrontAndPopFront) {
    TQzLinkList<int> list;
    Fill<int>(list, {1, 2, 3});
    ASSERT_TRUE(list.PushFront(0));
    EXPECT_EQ(Forward<int>(list), (Ints{0, 1, 2, 3}));
    EXPECT_EQ(Reverse<int>(list), (Ints{3, 2, 1, 0}));
    EXPECT_EQ(list.Front(), 0);
    EXPECT_EQ(list.Back(), 3);
    EXPECT_FALSE(list.IsRandomAccess());
    ASSERT_TRUE(list.PopFront());
    ASSERT_TRUE(list.PopFront());
    EXPECT_EQ(Forward<int>(list), (Ints{2, 3}));
}

// The id records the insertion order. The comparison ignores it, so it shows whether sprites of
// equal layer kept their order.
struct FakeSprite {
    int layer;
    int id;
};
// Same shape as the engine's sprite ordering: by layer only.
bool operator<(const std::shared_ptr<FakeSprite>& a, const std::shared_ptr<FakeSprite>& b) {
    // Being in FakeSprite's namespace, this operator is found by argument-dependent lookup from
    // inside the list's code. As a non-template it is preferred to the standard shared_ptr
    // comparison, which goes by the stored pointers.
    return a->layer < b->layer;
}

TEST(TQzLinkList, SortIsStableUnderTheElementsLessThan) {
    TQzLinkList<std::shared_ptr<FakeSprite>> list;
    const int layers[] = {2, 0, 2, 1, 0};
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(list.PushBack(std::make_shared<FakeSprite>(FakeSprite{layers[i], i})));
    ASSERT_TRUE(list.Sort());
    std::vector<std::pair<int, int>> order;
    for (const auto& s : Forward<std::shared_ptr<FakeSprite>>(list))
        order.emplace_back(s->layer, s->id);
    // Ids 1 and 4 share layer 0, ids 0 and 2 share layer 2; both pairs have to come out in
    // insertion order.
    const std::vector<std::pair<int, int>> expected = {{0, 1}, {0, 4}, {1, 3}, {2, 0}, {2, 2}};
    EXPECT_EQ(order, expected);
}

// A window that leaves its parent from inside a walk over the parent's children: the walking
// iterator stands on an element that another iterator removes.
TEST(TQzLinkList, WalkSurvivesRemovalOfItsElementByAnotherIterator) {
    TQzLinkList<int> list;
    Fill<int>(list, {1, 2, 3, 4});
    Ints seen;
    const TIter<int> end = list.End();
    for (TIter<int> it = list.Begin(); !it->Equals(*end) && seen.size() < 10; it->Next()) {
        seen.push_back(*it->Get());
        if (*it->Get() == 2) {
            // The removal goes through a second iterator, because Erase would move the walking one
            // on. The walking iterator stays at the emptied place, and the loop's Next takes it
            // from there to 3.
            TIter<int> other = Find<int>(list, 2);
            ASSERT_TRUE(list.Erase(*other));
            EXPECT_EQ(it->Get(), nullptr);  // its element is gone, nothing dangles
            EXPECT_FALSE(it->Equals(*end));
            TIter<int> again = it->Clone();
            EXPECT_FALSE(list.Erase(*again));  // already removed
        }
    }
    EXPECT_EQ(seen, (Ints{1, 2, 3, 4}));
    EXPECT_EQ(Forward<int>(list), (Ints{1, 3, 4}));
    EXPECT_EQ(Reverse<int>(list), (Ints{4, 3, 1}));
    EXPECT_EQ(list.Size(), 3u);
}

TEST(TQzLinkList, WaitingIteratorsFindTheirWayAfterRemovalsAround) {
    // standOn and remove hold element values, not positions. The expected values follow the
    // iterator's own direction, so for a reverse iterator "next" lies towards the front.
    struct Case {
        const char* what;
        bool reverse;
        int standOn;
        Ints remove;  // removed by value through other iterators, in this order
        int nextExpected;  // -1: the end position
        int prevExpected;
    };
    // In "own and preceding" the iterator waits at 2 while 1 and 2 go: Next must reach 3, and Prev
    // finds nothing and gives the end. In "reverse own and next" the iterator at 3 also has to
    // pass the removed 2 to reach 1.
    const Case cases[] = {
        {"own element", false, 2, {2}, 3, 1},
        {"own and following", false, 2, {2, 3}, 4, 1},
        {"own and preceding", false, 2, {1, 2}, 3, -1},
        {"last element", false, 4, {4}, -1, 3},
        {"reverse own element", true, 3, {3}, 2, 4},
        {"reverse own and next", true, 3, {3, 2}, 1, 4},
        {"reverse first", true, 1, {1}, -1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each direction gets a fresh list, since one step already takes the iterator away from
        // the removed element.
        for (bool forward : {true, false}) {
            TQzLinkList<int> list;
            Fill<int>(list, {1, 2, 3, 4});
            TIter<int> it = c.reverse ? list.RBegin() : list.Begin();
            while (*it->Get() != c.standOn)
                it->Next();
            for (int v : c.remove) {
                TIter<int> other = Find<int>(list, v);
                ASSERT_TRUE(list.Erase(*other));
            }
            forward ? it->Next() : it->Prev();
            const int expected = forward ? c.nextExpected : c.prevExpected;
            const int* got = it->Get();
            EXPECT_EQ(got != nullptr ? *got : -1, expected) << (forward ? "Next" : "Prev");
        }
    }
}

TEST(TQzLinkList, PopClearAndSortWhileAnIteratorWaits) {
    TQzLinkList<int> list;
    Fill<int>(list, {3, 1, 2});
    // Stands on 3, which PopFront removes; Next then has to find the new front, 1.
    TIter<int> onFirst = list.Begin();
    ASSERT_TRUE(list.PopFront());
    EXPECT_EQ(list.Front(), 1);
    onFirst->Next();
    EXPECT_EQ(*onFirst->Get(), 1);

    // A removed element's empty node takes no part in sorting; its waiting walk then ends.
    TIter<int> onTwo = Find<int>(list, 2);
    // Erasing through a clone leaves onTwo itself waiting at the removed 2 instead of moving it
    // on.
    TIter<int> remover = onTwo->Clone();
    ASSERT_TRUE(list.Erase(*remover));
    ASSERT_TRUE(list.PushBack(0));
    ASSERT_TRUE(list.Sort());
    EXPECT_EQ(Forward<int>(list), (Ints{0, 1}));
    // Before the sort, the 0 appended behind the removed 2 would have come next. Sorting gives up
    // that place in the order, so the step goes to End and not into the rearranged list.
    onTwo->Next();
    EXPECT_TRUE(onTwo->Equals(*list.End()));

    ASSERT_TRUE(list.Clear());
    EXPECT_TRUE(list.IsEmpty());
    // onFirst stood on 1, which was still in the list until Clear; its next step must lead to End.
    EXPECT_EQ(onFirst->Get(), nullptr);
    onFirst->Next();
    EXPECT_TRUE(onFirst->Equals(*list.End()));
    EXPECT_TRUE(list.Begin()->Equals(*list.End()));
}

// The value of a removed element dies after the list is consistent again, so a destructor that
// looks at the list (a child leaving its parent) sees it without that element.
TEST(TQzLinkList, RemovedValueDiesAfterTheListIsConsistent) {
    TQzLinkList<std::shared_ptr<int>> list;
    std::vector<size_t> sizesSeen;
    // As a custom deleter this runs when the last reference goes. It looks at the list both by
    // Size and by walking, so a count and a chain that disagree at that moment would show.
    auto watcher = [&](int* p) {
        sizesSeen.push_back(list.Size());
        int walked = 0;
        const auto end = list.End();
        for (auto it = list.Begin(); !it->Equals(*end); it->Next())
            ++walked;
        sizesSeen.push_back(static_cast<size_t>(walked));
        delete p;
    };
    // The temporary pointer is gone after this statement and the list is the sole owner, so
    // removing the element is what runs the watcher.
    ASSERT_TRUE(list.PushBack(std::shared_ptr<int>(new int(1), watcher)));
    ASSERT_TRUE(list.PushBack(std::make_shared<int>(2)));
    ASSERT_TRUE(list.PushBack(std::shared_ptr<int>(new int(3), watcher)));
    auto it = list.Begin();
    ASSERT_TRUE(list.Erase(*it));
    EXPECT_EQ(sizesSeen, (std::vector<size_t>{2, 2}));
    sizesSeen.clear();
    // Of the two values left only 3 has the watcher, hence one pair. It reads 0 and 0, so Clear
    // has to take both elements out before it destroys 3. The list must also be empty before the
    // test ends: sizesSeen is destroyed ahead of list, and the watcher writes to it.
    ASSERT_TRUE(list.Clear());
    EXPECT_EQ(sizesSeen, (std::vector<size_t>{0, 0}));
}

// --- Vector list only ---

TEST(TQzVectorList, FrontOperationsAndSortAreRefused) {
    TQzVectorList<int> list;
    Fill<int>(list, {3, 1, 2});
    EXPECT_TRUE(list.IsRandomAccess());
    // A refused operation answers false and leaves the elements in their order.
    EXPECT_FALSE(list.PushFront(0));
    EXPECT_FALSE(list.PopFront());
    EXPECT_FALSE(list.Sort());
    EXPECT_EQ(Forward<int>(list), (Ints{3, 1, 2}));
}

TEST(TQzVectorList, IteratorPastAShrunkenEndReadsAsEnd) {
    TQzVectorList<int> list;
    Fill<int>(list, {1, 2, 3});
    TIter<int> onLast = Find<int>(list, 3);
    TIter<int> rOnLast = list.RBegin();
    ASSERT_TRUE(list.PopBack());
    ASSERT_TRUE(list.PopBack());
    // Both iterators stood on 3, and two pops leave just the 1. Their old place is gone, so each
    // reads as the end of its own direction.
    EXPECT_EQ(onLast->Get(), nullptr);
    EXPECT_TRUE(onLast->Equals(*list.End()));
    EXPECT_EQ(rOnLast->Get(), nullptr);
    EXPECT_TRUE(rOnLast->Equals(*list.REnd()));
    // Prev starts from the present end, not from the old position, so it lands on 1 and not where
    // 2 used to be.
    onLast->Prev();
    EXPECT_EQ(*onLast->Get(), 1);
}

}  // namespace
