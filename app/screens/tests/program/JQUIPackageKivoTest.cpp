/*
 * Drives the package screen in a running program: the tests enter it, press its controls by ID and
 * read back its character list, selection, cell grid and preview. Characters are put into the user
 * bin through the saved-characters object, and the bin cache is forgotten before the screen is to
 * list them. Thumbnails appear only as paints are run, and mode changes are read after a tick. The
 * grid is also built alone on windows of chosen sizes, and the upload button is tried with a local
 * server, with a closed port and with no web service.
 */
#include <gtest/gtest.h>

#include "app/screens/JQTextMessageDialog.h"
#include "app/screens/tests/program/JQPackageKivoHost.h"
#include "app/screens/tests/program/JQPreviewTestSupport.h"
#include "draw/VXBuffer.h"
#include "framework/KJMessage2Standard.h"
#include "net/web/QVWebService.h"
#include "net/web/tests/QVWebTestExchange.h"
#include "shell/KRNStringFile.h"

#include <chrono>
#include <thread>

namespace nPendra::screenstest {
namespace {

TEST_F(PackageKivoTest, AnEmptyBinShowsNothingAndOffersNothing) {
    Package* screen = EnterPackage();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->Characters().empty());
    EXPECT_EQ(screen->Selection(), nullptr);
    EXPECT_EQ(VisibleCells(screen), 0u);
    EXPECT_EQ(controller->GetPreviewKivo(), nullptr) << "the preview is cleared";
    EXPECT_FALSE(Enabled(Package::kPackageID));
    EXPECT_FALSE(Enabled(Package::kUploadID));
    EXPECT_FALSE(Visible(Package::kScrollBarID));
    EXPECT_FALSE(Enabled(Package::kPreviousPageID));
    EXPECT_FALSE(Enabled(Package::kNextPageID));
    // Packaging without a character asks nothing.
    DialogAnswers dialogs({});
    EXPECT_EQ(screen->PackageKivo(false), nullptr);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(PackageKivoTest, ListsTheUserBinNewestFirstPageByPage) {
    Package* screen = EnterPackage();
    ASSERT_NE(screen, nullptr);
    // The later steps use the first three cells and button 13 by index, so the test depends on a
    // page with room for them.
    const uint32_t perPage = screen->Grid().CellsPerPage();
    ASSERT_GT(perPage, 1u);
    // The sample's grid is 576 x 464 and its cells 96 x 112.
    EXPECT_EQ(screen->Grid().Columns(), 6u);
    // 464 / 112 leaves 16 pixels over, which make no partial row. Six columns by four rows give 24
    // cells a page.
    EXPECT_EQ(screen->Grid().Rows(), 4u);
    EXPECT_EQ(screen->Grid().CellCount(), perPage);
    // Buttons are stored row by row, so row 2, column 1 counted from zero is 6 * 2 + 1 = 13, and
    // its control ID lies the same distance after the first cell's ID. The operator call takes the
    // raw pointer out of the button's holder for the comparison.
    EXPECT_EQ(Control(Package::kFirstCellID + 1 + 6 * 2), screen->Grid().Buttons()[13].operator->())
        << "row 2, column 1";

    // Two pages and one more character; one of them named by two fragments.
    const std::vector<SavedCharacters::tCharacter> characters = SaveMany(int(2 * perPage + 1));
    // This second fragment makes character 3 both a duplicate and the newest entry, so one save
    // covers the merging and the order. With 24 cells a page there are 49 characters, on pages of
    // 24, 24 and 1.
    ASSERT_TRUE(saved->AddToUserBin(characters[3]));
    ForgetBinCache();
    screen = EnterPackage();
    ASSERT_NE(screen, nullptr);
    // The size is asserted, not just expected, because the key checks below index into the list.
    ASSERT_EQ(screen->Characters().size(), characters.size())
        << "a character two fragments name is listed once";
    // The newest fragment first: character 3's second fragment, then the others from the newest.
    EXPECT_EQ(screen->Keys()[0], characters[3].outfitKey);
    EXPECT_EQ(screen->Keys()[1], characters.back().outfitKey);
    EXPECT_EQ(screen->Keys().back(), characters[0].outfitKey);

    EXPECT_EQ(screen->SelectedKey(), characters[3].outfitKey) << "the first shown is selected";
    EXPECT_TRUE(cJQThumbnailGrid::IsToggledOn(screen->Grid().Buttons()[0]));
    EXPECT_TRUE(Enabled(Package::kPackageID));
    EXPECT_TRUE(Enabled(Package::kUploadID));
    ASSERT_NE(controller->GetPreviewKivo(), nullptr);
    EXPECT_FALSE(Enabled(Package::kPreviousPageID));
    EXPECT_TRUE(Enabled(Package::kNextPageID));
    ASSERT_TRUE(Visible(Package::kScrollBarID));
    int32_t maximum = 0;
    Bar()->GetMaximumValue(maximum);
    // The maximum is the number of pages, 49 characters / 24 rounded up to 3. The bar's value is
    // the page counted from zero, so it stands at 2 on the last page, one below the maximum.
    EXPECT_EQ(maximum, 3);
    EXPECT_EQ(Bar()->GetValue(), 0);

    // Thumbnails come one every second paint, each showing its cell.
    EXPECT_EQ(VisibleCells(screen), 0u);
    // Entering the screen only queues the page's thumbnails; no cell is visible until paints work
    // through the queue. The first paint shows nothing, the second shows one cell, and two more
    // paints show the next.
    EXPECT_EQ(screen->QueuedThumbnails(), perPage);
    Paint();
    EXPECT_EQ(VisibleCells(screen), 0u);
    Paint();
    EXPECT_EQ(VisibleCells(screen), 1u);
    Paint(2);
    EXPECT_EQ(VisibleCells(screen), 2u);
    tPixels pictures[2];
    // Child 3 goes to index 0 and child 4 to index 1 of the pictures, the order in which the
    // drawing check below takes them.
    for (uint32_t child : {3u, 4u}) {
        auto* image = dynamic_cast<cIVXWinBMP*>(screen->Grid().Cell(0)->GetChildWindowFromIDRecursive(child));
        cKJAutoRefCount<cIVXBuffer> picture;
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(image->GetBMP(cIVXBuffer::kIID, picture.AsPPVoidParam()) && picture != nullptr)
            << "child " << child << " has its picture";
        pictures[child - 3] = PixelsOf(picture);
    }
    // The thumbnail (child 3) shows the character the controller rendered, over child 4's mask.
    ExpectCharacterDrawn(pictures[0], pictures[1]);

    // Select the third cell, then page on twice: the last page shows one cell, the selection stays.
    ASSERT_TRUE(Press(Package::kFirstCellID + 2));
    // The selection is held as a character's key and not as a cell position, which is why it
    // survives the page turns that follow.
    EXPECT_EQ(screen->SelectedKey(), screen->Keys()[2]);
    ASSERT_TRUE(Press(Package::kNextPageID));
    ASSERT_TRUE(Press(Package::kNextPageID));
    EXPECT_EQ(screen->FirstShown(), 2 * perPage);
    // The first shown index is 48, so of 49 characters only one is left to draw. The queue holds
    // that one and nothing remaining from the pages passed on the way.
    EXPECT_EQ(screen->QueuedThumbnails(), 1u) << "the last page holds one character";
    EXPECT_EQ(Bar()->GetValue(), 2);
    EXPECT_TRUE(Enabled(Package::kPreviousPageID));
    EXPECT_FALSE(Enabled(Package::kNextPageID));
    EXPECT_EQ(screen->SelectedKey(), screen->Keys()[2]);
    // Button 0 now stands for character 48 while the selection is character 2, so no cell of this
    // page may look selected.
    EXPECT_FALSE(cJQThumbnailGrid::IsToggledOn(screen->Grid().Buttons()[0]));
    // A page the scroll bar names, then back by the button.
    Bar()->SetValue(0, true);
    Deliver();
    EXPECT_EQ(screen->FirstShown(), 0u);
    EXPECT_TRUE(cJQThumbnailGrid::IsToggledOn(screen->Grid().Buttons()[2])) << "the selection's cell again";
    EXPECT_FALSE(cJQThumbnailGrid::IsToggledOn(screen->Grid().Buttons()[0]));

    // A bins-changed notice reloads the list.
    SavedCharacters::tCharacter newest;
    ASSERT_TRUE(saved->Save("Newest", {}, newest));
    ForgetBinCache();
    cVXMessage notice{Package::kMsgBinsChanged, 0, 0, 0};
    // The list is checked straight after the send, with no tick or delivery between, so the reload
    // has to happen inside the send itself.
    KJ::MS()->MessageSend(notice);
    ASSERT_EQ(screen->Characters().size(), characters.size() + 1);
    EXPECT_EQ(screen->Keys()[0], newest.outfitKey);
}

TEST_F(PackageKivoTest, LeavesByItsButtons) {
    ASSERT_NE(EnterPackage(), nullptr);
    ASSERT_TRUE(Press(Package::kBackID));
    // The mode is read after a tick, as the press by itself is not expected to have completed the
    // change.
    Tick();
    EXPECT_EQ(controller->CurrentMode(), cIJQUIController::kUIModeBuildKivo);
    // The first button has left the screen, so it must be entered again before the second one can
    // be pressed.
    ASSERT_NE(EnterPackage(), nullptr);
    ASSERT_TRUE(Press(0x503));
    Tick();
    EXPECT_EQ(controller->CurrentMode(), cIJQUIController::kUIModeParts);
}

TEST_F(PackageKivoTest, TheGridHoldsWhatFitsAndNothingForAGridSmallerThanOneCell) {
    // The sample's character cells are 96 x 112.
    struct Case {
        const char* name;
        int32_t width;
        int32_t height;
        uint32_t columns;
        uint32_t rows;
    };
    // Columns are the width / 96 and rows the height / 112, both rounded down: 400 x 230 gives 4
    // and 2, with 16 and 6 pixels unused. 95 wide or 111 high is one pixel short of a cell, and
    // then both counts are 0, not just the one that fails.
    const Case cases[] = {
        {"400 wide", 400, 230, 4, 2},
        {"exactly three", 288, 112, 3, 1},
        {"narrower than a cell", 95, 400, 0, 0},
        {"lower than a cell", 400, 111, 0, 0},
        {"no size", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cVXWin> grid(new cVXWin());
        ASSERT_TRUE(controller->ChildAdd(grid));
        grid->SetArea(cKJRect{0, 0, c.width, c.height});
        cJQThumbnailGrid cells;
        // The result tells whether at least one cell was made. A window too small for a cell is a
        // normal outcome that leaves an empty grid.
        EXPECT_EQ(cells.Build(controller, grid, 0xB101), c.columns > 0);
        EXPECT_EQ(cells.Columns(), c.columns);
        EXPECT_EQ(cells.Rows(), c.rows);
        EXPECT_EQ(cells.CellCount(), size_t(c.columns * c.rows));
        if (c.columns > 0) {
            // For 4 x 2 the last index is 7, which is column 3 and row 1, so its cell starts at
            // left 288 and top 112.
            const uint32_t last = c.columns * c.rows - 1;
            EXPECT_EQ(cells.Buttons()[last]->GetID(), 0xB101 + last);
            EXPECT_EQ(cells.Cell(last)->GetArea().left, int32_t(96 * (last % c.columns)));
            EXPECT_EQ(cells.Cell(last)->GetArea().top, int32_t(112 * (last / c.columns)));
        }
        cells.Clear();
        EXPECT_EQ(grid->GetChildWindowFromID(1), nullptr) << "the cells are gone";
        // With the first position reserved, as the character bin has it.
        EXPECT_EQ(cells.Build(controller, grid, 0xA101, nProjectScreens::kCharacterCellScript, 1),
                  c.rows * c.columns > 1);
        // With one position reserved a single-cell grid would have nothing to build, so success
        // needs at least two positions.
        if (c.rows * c.columns > 1) {
            // The reserved position still counts as a cell but has neither button nor window. IDs
            // and places follow the position, so the first real button has the base ID plus 1 and
            // stands in column 1.
            EXPECT_EQ(cells.CellCount(), size_t(c.columns * c.rows));
            EXPECT_EQ(cells.Buttons()[0], nullptr);
            EXPECT_EQ(cells.Cell(0), nullptr);
            EXPECT_EQ(cells.Buttons()[1]->GetID(), 0xA102u);
            EXPECT_EQ(cells.Cell(1)->GetArea().left, c.columns > 1 ? 96 : 0);
        }
        // These calls also run for the cases that built nothing, so they have to work on an empty
        // grid.
        cells.HideCells();
        cells.Clear();
        controller->ChildRemove(grid);
        grid->Shutdown();
    }
}

// The web service's reply to a connection check, as its worker posts it.
void SendConnectionReply(uintptr_t error) {
    cKJAutoRefCount<cIVXMessage2Standard> reply(new cKJMessage2Standard());
    reply->SetType(Package::kMsgConnectionChecked);
    // The first data field carries the error of the check. The tests send 0, a reply without an
    // error, which is the one that would bring up the question if the screen still listened.
    reply->SetData1(error);
    KJ::MS2()->MessageSend(reply);
}

TEST_F(PackageKivoTest, UploadAsksWhereToOnlyWithAConnection) {
    SavedCharacters::tCharacter character;
    ASSERT_TRUE(saved->Save("Uploaded", {}, character));
    ForgetBinCache();
    ASSERT_NE(EnterPackage(), nullptr);
    cKJAutoRefCount<cIQVWebService> web;
    ASSERT_TRUE(KJGetFramework()->GetSystemService(cQVWebService::kServiceID, cIQVWebService::kIID,
                                                   web.AsPPVoidParam()))
        << "the program runs the web service";
    const std::string noConnection = Localized(172, 43, 0x7F2128D7);
    // Presses upload and serves the message servers until a dialog was answered or the time is up.
    const auto upload = [this](DialogAnswers& dialogs) {
        EXPECT_TRUE(Press(Package::kUploadID));
        // Waits at most 500 rounds of 10 ms, about five seconds. The reply comes from a worker, so
        // each round ticks the second message server and delivers what has arrived, then sleeps to
        // give the worker time.
        for (int i = 0; i < 500 && dialogs.messages.empty(); ++i) {
            KJ::MS2()->OnTick(0);
            Deliver();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };

    vx::testing::ExchangeServer server;
    ASSERT_TRUE(server.Start("{}"));
    // The connection check is pointed at the local server, so the result does not depend on the
    // machine having a network. The port is known only once the server has started.
    nQVWeb::SetPingAddress(cKJString(("127.0.0.1:" + std::to_string(server.Port())).c_str()));
    {
        // The web site: its upload's first dialog (the login or the name) follows and is cancelled.
        DialogAnswers dialogs({tAnswer{DialogAnswers::kNo, nullptr}, tAnswer{DialogAnswers::kCancel, nullptr}});
        upload(dialogs);
        // The waiting loop stops at the first recorded dialog, so the second one must follow
        // within the same round.
        ASSERT_EQ(dialogs.messages.size(), 2u);
        EXPECT_EQ(dialogs.messages[0], KRN::GetResString(Package::kAskWhereToUploadKey));
        EXPECT_FALSE(sChangeYesNoGraphics);
        // The screen no longer listens: a late reply asks nothing.
        SendConnectionReply(0);
        EXPECT_EQ(dialogs.messages.size(), 2u);
    }
    // The port is noted before the server stops. Afterwards nothing listens on it, so the next
    // check fails to connect.
    const int closed = server.Port();
    server.Stop();
    nQVWeb::SetPingAddress(cKJString(("127.0.0.1:" + std::to_string(closed)).c_str()));
    {
        DialogAnswers dialogs({tAnswer{DialogAnswers::kYesOK, nullptr}});
        upload(dialogs);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0], noConnection) << "no question without a connection";
        SendConnectionReply(0);
        EXPECT_EQ(dialogs.messages.size(), 1u);
    }
    // Without the web service the same message comes at once, and no reply is listened for.
    cIVXSystemService* service = dynamic_cast<cIVXSystemService*>(static_cast<cIQVWebService*>(web));
    ASSERT_NE(service, nullptr);
    // The reference in web is still held, so the service can be taken out of the framework here
    // and put back at the end.
    ASSERT_TRUE(program->Framework().RemoveSystemService(service));
    {
        DialogAnswers dialogs({tAnswer{DialogAnswers::kYesOK, nullptr}});
        // Pressed directly and not through the helper above: the message has to be there without
        // any message server being served.
        EXPECT_TRUE(Press(Package::kUploadID));
        EXPECT_EQ(dialogs.messages, std::vector<std::string>{noConnection});
        SendConnectionReply(0);
        EXPECT_EQ(dialogs.messages.size(), 1u);
    }
    // Puts back the service taken out above, so the framework leaves the test with the services it
    // had before.
    EXPECT_TRUE(program->Framework().AddSystemService(service));
}

} // namespace
} // namespace nPendra::screenstest
