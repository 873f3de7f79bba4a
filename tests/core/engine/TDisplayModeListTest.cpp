/*
 * Checks a display mode list through its public calls: the order a walk gives, which modes count
 * as duplicates and what follows a mode that was not added. Tests fill the list through Add and
 * read it back with Walk, which starts at GetNext(nullptr) and stops at null.
 */
#include "core/engine/TDisplayModeList.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

using OC50::TDisplayMode;
using OC50::TDisplayModeList;
using Mode = std::tuple<uint32_t, uint32_t, uint32_t>;

std::vector<Mode> Walk(const TDisplayModeList& list) {
    std::vector<Mode> modes;
    for (const TDisplayMode* m = list.GetNext(nullptr); m; m = list.GetNext(m))
        modes.emplace_back(m->width, m->height, m->bitsPerPixel);
    return modes;
}

// The list is ended through its own Destroy call, so the unique_ptr needs this in place of a plain
// delete.
struct ListDeleter {
    void operator()(TDisplayModeList* list) const { list->Destroy(); }
};
using ListPtr = std::unique_ptr<TDisplayModeList, ListDeleter>;

void Add(TDisplayModeList& list, uint32_t w, uint32_t h, uint32_t bpp) {
    list.Add(std::make_unique<TDisplayMode>(TDisplayMode{w, h, bpp}));
}

TEST(TDisplayModeList, ModesAreOrderedByWidthHeightThenDepth) {
    ListPtr list(TDisplayModeList::Create());
    EXPECT_EQ(list->GetNext(nullptr), nullptr);
    Add(*list, 800, 600, 32);
    Add(*list, 1024, 768, 32);
    Add(*list, 1024, 768, 16);
    Add(*list, 640, 480, 32);
    Add(*list, 1024, 600, 32);
    EXPECT_EQ(Walk(*list), (std::vector<Mode>{{640, 480, 32}, {800, 600, 32}, {1024, 600, 32}, {1024, 768, 16},
                                              {1024, 768, 32}}));
}

TEST(TDisplayModeList, OnlyEqualModesCollapse) {
    ListPtr list(TDisplayModeList::Create());
    // Same width x height x depth product, different modes: both stay.
    Add(*list, 1024, 768, 32);
    // 1024 x 768 x 32, 2048 x 768 x 16 and 1024 x 1536 x 16 all give 25165824, so a comparison by
    // product would merge them.
    Add(*list, 2048, 768, 16);
    Add(*list, 1024, 1536, 16);
    // The same mode at another refresh rate.
    Add(*list, 1024, 768, 32);
    list->Add(nullptr);
    EXPECT_EQ(list->GetCount(), 3u);
    EXPECT_EQ(Walk(*list), (std::vector<Mode>{{1024, 768, 32}, {1024, 1536, 16}, {2048, 768, 16}}));
}

TEST(TDisplayModeList, NextOfAModeNotListedIsNone) {
    ListPtr list(TDisplayModeList::Create());
    Add(*list, 800, 600, 32);
    Add(*list, 1024, 768, 32);
    // A width of 900 would sort between the two entries, so null here shows that the lookup needs
    // an equal entry, not the next larger one.
    const TDisplayMode stranger{900, 700, 32};
    EXPECT_EQ(list->GetNext(&stranger), nullptr);
    const TDisplayMode copy{800, 600, 32};  // an equal record from elsewhere finds its place
    ASSERT_NE(list->GetNext(&copy), nullptr);
    EXPECT_EQ(list->GetNext(&copy)->width, 1024u);
}

} // namespace
