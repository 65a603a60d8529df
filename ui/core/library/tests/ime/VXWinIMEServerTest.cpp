#include "ui/core/library/VXWinIMEServer.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/VXMessageServer2.h"
#include "ui/core/library/tests/ime/VXWinIMETestSupport.h"

namespace {

using vx::imetest::Units;
using Composition = cVXWinIMEServer::cVXIMECompositionStringDataEx;
using Candidates = cVXWinIMEServer::cVXIMECandidateListDataEx;

// Records what the server calls through its virtual table and when it is destroyed.
class RecordingServer : public cVXWinIMEServer {
public:
    explicit RecordingServer(std::vector<std::string>& log) : mLog(log) {}
    ~RecordingServer() override { mLog.push_back("destroyed"); }
    bool SetEnabled(bool enabled) override {
        mLog.push_back(enabled ? "enable" : "disable");
        return cVXWinIMEServer::SetEnabled(enabled);
    }
    bool Shutdown() override {
        mLog.push_back("shutdown");
        return cVXWinIMEServer::Shutdown();
    }
    using cVXWinIMEServer::MessageServer;
    using cVXWinIMEServer::MessageServer2;

private:
    std::vector<std::string>& mLog;
};

TEST(VXWinIMEServerRecords, ACompositionStringPadsItsAttributesAndAnEmptyOneIsNull) {
    cKJAutoRefCount<cVXWinIMEServer> server(new cVXWinIMEServer());
    Composition& record = server->CompositionRecord();
    record.mAttributeStorage = {kIMEAttrInput, kIMEAttrTargetConverted, kIMEAttrInputError};
    const std::vector<uint16_t> text = Units(u"abcde");
    ASSERT_TRUE(server->SetCompositionString(text.data(), 5));
    const cVXIMECompositionStringData* data = server->GetCompositionStringData();
    ASSERT_EQ(data, &record);
    ASSERT_EQ(data->mLength, 5u);
    EXPECT_EQ(std::vector<uint16_t>(data->mText, data->mText + 5), text);
    EXPECT_EQ(std::vector<uint8_t>(data->mAttributes, data->mAttributes + 5),
              (std::vector<uint8_t>{1, 2, 3, 0, 0}));
    // A null text and a count of 0 both empty it.
    for (const uint16_t* empty : {static_cast<const uint16_t*>(nullptr), text.data()}) {
        SCOPED_TRACE(empty == nullptr ? "null" : "count 0");
        ASSERT_TRUE(server->SetCompositionString(text.data(), 5));
        ASSERT_TRUE(server->SetCompositionString(empty, empty == nullptr ? 5 : 0));
        EXPECT_EQ(data->mText, nullptr);
        EXPECT_EQ(data->mAttributes, nullptr);
        EXPECT_EQ(data->mLength, 0u);
    }
}

TEST(VXWinIMEServerRecords, ClearEmptiesTheCompositionButKeepsCaretLanguageAndActive) {
    Composition record;
    record.mTextStorage = Units(u"xy");
    record.mCaret = 2;
    record.mLanguage = 20;
    record.mActive = true;
    record.mResultReady = true;
    record.Set();
    ASSERT_EQ(record.mLength, 2u);
    ASSERT_NE(record.mAttributes, nullptr) << "Set pads the attributes it points to";
    EXPECT_EQ(record.mAttributeStorage.size(), 2u);
    record.Clear();
    EXPECT_EQ(record.mText, nullptr);
    EXPECT_EQ(record.mLength, 0u);
    EXPECT_TRUE(record.mAttributeStorage.empty());
    EXPECT_FALSE(record.mResultReady);
    EXPECT_EQ(record.mCaret, 2u) << "a new composition starts with the previous caret";
    EXPECT_EQ(record.mLanguage, 20u);
    EXPECT_TRUE(record.mActive);
}

TEST(VXWinIMEServerRecords, CandidatesEndInOneZeroEachAndClearKeepsTheSelection) {
    Candidates record;
    EXPECT_EQ(record.mList, nullptr);
    EXPECT_EQ(record.mCount, 0u);
    record.mCandidateStorage = {Units(u"a"), {}, {0x62, 0}};
    record.mSelection = 1;
    record.Set();
    record.Set(); // a second refresh appends nothing more
    ASSERT_EQ(record.mCount, 3u);
    ASSERT_NE(record.mList, nullptr);
    EXPECT_EQ(record.mList[0][0], 0x61);
    EXPECT_EQ(record.mList[0][1], 0);
    EXPECT_EQ(record.mList[1][0], 0) << "an empty candidate is one zero";
    EXPECT_EQ(record.mCandidateStorage[0].size(), 2u);
    EXPECT_EQ(record.mCandidateStorage[1].size(), 1u);
    EXPECT_EQ(record.mCandidateStorage[2].size(), 2u) << "a string ending in zero gets no second one";
    record.Clear();
    EXPECT_EQ(record.mList, nullptr);
    EXPECT_EQ(record.mCount, 0u);
    EXPECT_EQ(record.mSelection, 1u);
}

TEST(VXWinIMEServerRecords, ASelectionIsAcceptedOnlyBelowTheCandidateCount) {
    cKJAutoRefCount<cVXWinIMEServer> server(new cVXWinIMEServer());
    EXPECT_FALSE(server->SetCandidateListSelection(0)) << "no candidates";
    Candidates& record = server->CandidateRecord();
    record.mCandidateStorage = {Units(u"a"), Units(u"")};
    record.Set();
    ASSERT_EQ(server->GetCandidateListData()->mCount, 2u);
    EXPECT_FALSE(server->SetCandidateListSelection(2));
    EXPECT_TRUE(server->SetCandidateListSelection(1));
    EXPECT_FALSE(server->SetCandidateListSelection(0xFFFFFFFF));
    EXPECT_EQ(server->GetCandidateListData()->mSelection, 0u) << "the base server changes nothing";
}

class VXWinIMEServer : public vx::imetest::IMETest {};

TEST_F(VXWinIMEServer, TheBaseServerOnlyKeepsStateAndConnectsThroughItsVirtualTable) {
    std::vector<std::string> log;
    {
        cKJAutoRefCount<RecordingServer> recording(new RecordingServer(log));
        EXPECT_FALSE(recording->IsIMEAvailable());
        EXPECT_TRUE(recording->GetCompositionEnabled());
        EXPECT_TRUE(recording->SetCompositionEnabled(false));
        EXPECT_TRUE(recording->GetCompositionEnabled()) << "the base server cannot switch composition";
        EXPECT_FALSE(recording->GetCompositionActive());
        EXPECT_FALSE(recording->GetCandidateListActive());
        EXPECT_EQ(recording->GetServiceID(), 0x2AC45447u);
        EXPECT_EQ(recording->GetServicePriority(), -999999);
        EXPECT_EQ(recording->GetServiceTickPriority(), -999999);

        ASSERT_TRUE(recording->Init());
        EXPECT_TRUE(recording->Init());
        EXPECT_EQ(log, (std::vector<std::string>{"enable"})) << "Init re-applies the enabled flag once";
        EXPECT_EQ(recording->MessageServer(), KJ::MS());
        EXPECT_EQ(recording->MessageServer2(), KJ::MS2());
        EXPECT_TRUE(recording->GetEnabled());

        void* out = nullptr;
        for (uint32_t iid : {1u, 0x2AC44AE7u}) {
            ASSERT_TRUE(recording->QueryInterface(iid, &out));
            EXPECT_EQ(out, static_cast<cIVXWinIMEServer*>(recording.operator->()));
            recording->Release();
        }
        ASSERT_TRUE(recording->QueryInterface(cIVXSystemService::kIID, &out));
        EXPECT_EQ(out, static_cast<cIVXSystemService*>(recording.operator->()));
        recording->Release();
        EXPECT_FALSE(recording->QueryInterface(0x7E57DEAD, &out));

        ASSERT_TRUE(recording->Shutdown());
        EXPECT_EQ(recording->MessageServer(), nullptr);
        EXPECT_FALSE(recording->GetEnabled());
        ASSERT_TRUE(recording->Init());
        EXPECT_FALSE(recording->GetEnabled()) << "a disabled server stays disabled";
        log.clear();
    }
    // The last Release shuts the server down before it goes.
    EXPECT_EQ(log, (std::vector<std::string>{"shutdown", "disable", "destroyed"}));
}

} // namespace
