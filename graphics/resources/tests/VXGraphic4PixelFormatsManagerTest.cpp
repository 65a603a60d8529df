/*
 * Checks the shared pixel format manager: the order of its list, look-ups by identifier or by
 * exact layout, and the iterators over its formats. A sequence supplies begin and end iterators,
 * and clones of them work on one common set, so a filter set through one clone changes what the
 * others see. Clones and new iterators are held by reference counting holders, while the formats
 * are used as plain pointers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"

using namespace nVXGraphic4;

namespace {

cPixelFormatsManagerDX& Manager() { return cPixelFormatsManagerDX::Instance(); }

std::vector<std::string> Names(tPixelFormatSequence sequence) {
    std::vector<std::string> names;
    for (; !sequence.AtEnd(); sequence.Next()) {
        names.push_back(sequence.Current()->DisplayName());
    }
    return names;
}

// Moves the iterator itself, so it stands at the end afterwards and needs Begin before another
// walk. The second iterator must already stand at the end of the same set, or the loop has nothing
// to stop it.
std::vector<std::string> Walk(cIPixelFormatIterator* iterator, cIPixelFormatIterator* end) {
    std::vector<std::string> names;
    for (; !iterator->Equal(end); iterator->Next()) {
        names.push_back(iterator->Current()->DisplayName());
    }
    return names;
}

const std::vector<std::string> kDXT = {"DXT1", "DXT2", "DXT3", "DXT4", "DXT5"};

} // namespace

TEST(PixelFormatsManager, FormatsWalksTheListedFormatsInOrder) {
    // Formats are grouped by kind, then sorted by their keys: total bits rise from 8 to 32 among
    // the ARGB formats, and the float depth format closes its group. A newly listed format has to
    // be added here at its sorted place.
    const std::vector<std::string> expected = {
        "R16F", "R32F", "G16R16F", "G32R32F", "A16B16G16R16F", "A32B32G32R32F", "BPP8L8", "BPP8A4L4",
        "BPP16L16", "BPP16A8L8", "D15S1", "D16", "D24X8", "D24S4X4", "D24S8", "D32", "D24FS8", "BPP8R3G3B2",
        "BPP8A8", "BPP16R4G4B4", "BPP16R5G5B5", "BPP16R5G6B5", "BPP16A1R5G5B5", "BPP16A4R4G4B4",
        "BPP16A8R3G3B2", "BPP24R8G8B8", "BPP32R8G8B8", "BPP32A2R10G10B10", "BPP32A8R8G8B8", "YUY2", "UYVY",
        "Unimplemented:31", "Unimplemented:32", "Unimplemented:33", "Unimplemented:34", "Unimplemented:36",
        "Unimplemented:40", "Unimplemented:41", "Unimplemented:60", "Unimplemented:61", "Unimplemented:62",
        "Unimplemented:63", "Unimplemented:64", "Unimplemented:67", "Unimplemented:70", "Unimplemented:82",
        "Unimplemented:110", "Unimplemented:117", "Unimplemented:827606349", "Unimplemented:1111970375",
        "Unimplemented:1195525970", "DXT1", "DXT2", "DXT3", "DXT4", "DXT5",
    };
    EXPECT_EQ(Names(Manager().Formats(0)), expected);
    EXPECT_EQ(Names(Manager().Formats(cIPixelFormatDXT::kIID)), kDXT);
    // The unknown format is reachable through FromID but is not in the list, so filtering on its
    // kind finds nothing.
    EXPECT_TRUE(Names(Manager().Formats(cIPixelFormatUnknown::kIID)).empty());
}

TEST(PixelFormatsManager, FromIDNeverGivesNull) {
    EXPECT_STREQ(Manager().FromID(21)->DisplayName(), "BPP32A8R8G8B8");
    EXPECT_STREQ(Manager().FromID(0x31545844)->DisplayName(), "DXT1");
    // Identifiers without a format share one unknown object, so callers can detect a miss by
    // comparing pointers.
    for (uint32_t id : {0u, 1u, 0xFFFFFFFFu, 1000u}) {
        EXPECT_EQ(Manager().FromID(id), Manager().PixelFormatUnknown()) << id;
    }
    // Every listed format is found under its own identifier.
    for (int i = 0; i < kNumListedPixelFormats; ++i) {
        cIPixelFormat* format = ListedPixelFormats()[i];
        EXPECT_EQ(Manager().FromID(format->FormatID()), format);
    }
}

TEST(PixelFormatsManager, ExactLayoutLookUps) {
    EXPECT_EQ(Manager().PixelFormatARGB(32, 8, 8, 8, 8), PixelFormatAs<cIPixelFormatARGB>(Manager().FromID(21)));
    EXPECT_EQ(Manager().PixelFormatARGB(32, 0, 8, 8, 8)->FormatID(), 22u);
    EXPECT_EQ(Manager().PixelFormatARGB(16, 0, 5, 5, 5)->FormatID(), 24u);
    // Look-ups want an exact match and do not fall back to a near layout: no 16-bit format has a
    // 4-bit blue beside 1, 5 and 5, so the answer is null. An oversized bit count ends the same
    // way.
    EXPECT_EQ(Manager().PixelFormatARGB(16, 1, 5, 5, 4), nullptr);
    EXPECT_EQ(Manager().PixelFormatARGB(512, 1, 5, 5, 4), nullptr);
    EXPECT_EQ(Manager().PixelFormatAlphaLuminance(16, 0, 16)->FormatID(), 81u);
    EXPECT_EQ(Manager().PixelFormatABGRFloat(0, 0, 16, 16)->FormatID(), 112u);
    EXPECT_EQ(Manager().PixelFormatYUV("YUY2")->FormatID(), 0x32595559u);
    EXPECT_EQ(Manager().PixelFormatDXT(6), nullptr);
    EXPECT_EQ(Manager().PixelFormatDXT(3)->FormatID(), 0x33545844u);
    // Both depth formats have 32 bits split 24 and 8; just the float flag tells 83 from 75.
    EXPECT_EQ(Manager().PixelFormatDepthStencil(32, 24, 8, true)->FormatID(), 83u);
    EXPECT_EQ(Manager().PixelFormatDepthStencil(32, 24, 8, false)->FormatID(), 75u);
    EXPECT_EQ(Manager().PixelFormatDepthStencil(16, 24, 8, false), nullptr);
    // The fast ARGB path answers as the search key does, for every ARGB layout.
    for (int i = 0; i < kNumListedPixelFormats; ++i) {
        const auto* argb = PixelFormatAs<cIPixelFormatARGB>(ListedPixelFormats()[i]);
        // A query is also answered for base interfaces, so the cast alone does not settle the
        // kind; this test keeps the formats whose own kind is ARGB.
        if (argb == nullptr || argb->TypeIID() != cIPixelFormatARGB::kIID) {
            continue;
        }
        EXPECT_EQ(Manager().PixelFormatARGB(argb->BitsPerPixel(), argb->NumAlphaBits(), argb->NumRedBits(),
                                            argb->NumGreenBits(), argb->NumBlueBits()),
                  argb);
    }
}

TEST(PixelFormatsManager, AFilterIsSeenByEveryIteratorOfTheSet) {
    tPixelFormatSequence formats = Manager().Formats(0);
    cKJAutoRefCount<cIPixelFormatIterator> first(formats.BeginIterator()->ClonePixelFormatIterator());
    cKJAutoRefCount<cIPixelFormatIterator> other(formats.BeginIterator()->ClonePixelFormatIterator());
    cKJAutoRefCount<cIPixelFormatIterator> end(formats.EndIterator()->ClonePixelFormatIterator());
    other->Next(); // stands on R32F, which the filter removes
    // The filter removes formats from the set instead of skipping them. The format under this
    // iterator, R16F, goes too, yet the walk below finds all five DXT formats, so the iterator
    // that sets the filter is placed on the first one left.
    first->SetTypeIIDFilter(cIPixelFormatDXT::kIID);
    EXPECT_EQ(first->TypeIIDFilter(), cIPixelFormatDXT::kIID);
    // The iterator left on a removed format stands at the end, not on freed memory.
    EXPECT_TRUE(other->Equal(end));
    EXPECT_EQ(other->Current(), nullptr);
    EXPECT_EQ(Walk(first, end), kDXT);
    other->Begin();
    EXPECT_EQ(Walk(other, end), kDXT);
    // Prev from the end reaches the last format.
    other->End();
    other->Prev();
    EXPECT_STREQ(other->Current()->DisplayName(), "DXT5");
}

TEST(PixelFormatsManager, AddFormatKeepsOneEntryAndHonoursTheFilter) {
    cKJAutoRefCount<cIPixelFormatIterator> iterator(new cPixelFormatIterator());
    // Cloned while the set is empty, this iterator stands at the end and remains there as formats
    // are added. The entries come out sorted, so 20 precedes 21 although it was added last.
    cKJAutoRefCount<cIPixelFormatIterator> end(iterator->ClonePixelFormatIterator());
    iterator->AddFormat(Manager().FromID(21));
    iterator->AddFormat(Manager().FromID(21));
    iterator->AddFormat(Manager().FromID(20));
    EXPECT_EQ(Walk(iterator, end), (std::vector<std::string>{"BPP24R8G8B8", "BPP32A8R8G8B8"}));

    cIPixelFormat* list[] = {Manager().FromID(75), Manager().FromID(21)};
    // The constructor applies the filter to its list, which drops format 21, and the filter goes
    // on to refuse 22 in AddFormat.
    cKJAutoRefCount<cIPixelFormatIterator> depth(new cPixelFormatIterator(list, 2, cIPixelFormatDepthStencil::kIID));
    cKJAutoRefCount<cIPixelFormatIterator> depthEnd(depth->ClonePixelFormatIterator());
    depth->AddFormat(Manager().FromID(22));
    // This clone came from a set that already held a format, so it has to be sent to the end
    // explicitly.
    depthEnd->End();
    EXPECT_EQ(Walk(depth, depthEnd), (std::vector<std::string>{"D24S8"}));
}

TEST(PixelFormatsManager, IteratorFactoryAndInterfaces) {
    EXPECT_EQ(VXCOM_nVXGraphic4_cPixelFormatIteratorCLSID(), 0xBB782354u);
    // The new object carries no reference yet. The query takes the first one, which is why a
    // single Release below reaches 0; the refused query in between must not add another.
    cIVXUnknown* made = VXCOM_nVXGraphic4_CreatecPixelFormatIterator();
    void* out = nullptr;
    ASSERT_TRUE(made->QueryInterface(cIPixelFormatIterator::kIID, &out));
    auto* iterator = static_cast<cIPixelFormatIterator*>(out);
    EXPECT_EQ(iterator->TypeIIDFilter(), 0u);
    EXPECT_FALSE(iterator->QueryInterface(0x12345678, &out));
    EXPECT_EQ(iterator->Release(), 0u);

    EXPECT_TRUE(Manager().QueryInterface(cIPixelFormatsManager::kIID, &out));
    EXPECT_FALSE(Manager().QueryInterface(1, nullptr));
    // The manager is not counted either: after a successful query, AddRef still answers 1.
    EXPECT_EQ(Manager().AddRef(), 1u);
}
