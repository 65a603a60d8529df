/*
 * Checks two wrappers around a record's streams that store a text with a base-128 length, where
 * the record's own stream uses a 32-bit one, and pass numbers and raw bytes through. The first
 * test mixes both forms in one record, compares the stored bytes and reads them back through the
 * input wrapper. The others cover which interface queries reach the record, whether references
 * balance, and wrappers built on a null stream.
 */
#include "scenegraph/core/VXSGStreamAdaptors.h"

#include <gtest/gtest.h>

#include <string>

#include "resdb/VXPersistDB.h"
#include "scenegraph/core/tests/VXSGRecordTestSupport.h"
#include "testing/VXRefBalance.h"

namespace {

using namespace nVXSGRecordTest;

const cVXPersistResourceKey kKey(0x7E5C0001, 0x1C0532FA, 0xFF000001, 0);

class VXSGStreamAdaptors : public cRecordFixture {};

TEST_F(VXSGStreamAdaptors, WritesNumbersLittleEndianAndTextsWithABase128Length) {
    // A length of 200 needs more than seven bits and so takes two bytes: 200 = 72 + 1 * 128,
    // stored as 0xC8 (72 with the continuation bit) and then 0x01.
    const std::string longText(200, 'n');
    cKJAutoRefCount<cIVXPersistDBRecord> record = NewRecord(kKey);
    cKJAutoRefCount<cIVXOStream> stream;
    ASSERT_TRUE(record->QueryInterface(cIVXOStream::kIID, stream.AsPPVoidParam()));
    {
        // The adaptor is flushed and gone by the end of this scope, before the same stream is
        // written to directly, so the bytes land in the order of the calls.
        cKJAutoRefCount<cIVXOStream> adaptor(new cOStreamStringBehaviourAdaptor(stream));
        EXPECT_TRUE(adaptor->SetUint32(1));
        EXPECT_TRUE(adaptor->SetKJCharStr("abc"));
        EXPECT_TRUE(adaptor->SetKJCharStr(longText.c_str()));
        EXPECT_TRUE(adaptor->Flush());
        EXPECT_FALSE(adaptor->GetError());
    }
    // The record's own stream writes a text with a 32-bit length.
    EXPECT_TRUE(stream->SetKJCharStr("abc"));
    stream = nullptr;
    ASSERT_TRUE(record->Close());

    tBytes expected = {0x01, 0x00, 0x00, 0x00, 0x03, 'a', 'b', 'c', 0xC8, 0x01};
    AppendText(expected, longText);
    // The same three letters take seven bytes here and four through the adaptor.
    expected.insert(expected.end(), {0x03, 0x00, 0x00, 0x00, 'a', 'b', 'c'});
    EXPECT_EQ(StoredBytes(kKey), expected);

    cKJAutoRefCount<cIVXPersistDBRecord> reading = OpenForReading(kKey);
    cKJAutoRefCount<cIVXIStream> input;
    ASSERT_TRUE(reading->QueryInterface(cIVXIStream::kIID, input.AsPPVoidParam()));
    cKJAutoRefCount<cIVXIStream> adaptor(new cIStreamStringBehaviourAdaptor(input));
    uint32_t value = 0;
    cKJString shortRead;
    cKJString longRead;
    EXPECT_TRUE(adaptor->GetUint32(value));
    EXPECT_TRUE(adaptor->GetVXStr(shortRead));
    EXPECT_TRUE(adaptor->GetVXStr(longRead));
    EXPECT_EQ(value, 1u);
    EXPECT_STREQ(shortRead.ToChar(), "abc");
    EXPECT_EQ(std::string(longRead.ToChar()), longText);
    // Steps over the 32-bit length. Read through the adaptor, its first byte 0x03 would count as
    // the whole length and the three zero bytes would be taken for the text.
    EXPECT_TRUE(adaptor->Skip(4));
    char tail[3] = {};
    EXPECT_TRUE(adaptor->GetVoid(tail, 3));
    EXPECT_EQ(std::string(tail, 3), "abc");
    EXPECT_FALSE(adaptor->GetError());
    // Past the end the record's error shows through.
    EXPECT_FALSE(adaptor->GetVoid(tail, 1));
}

TEST_F(VXSGStreamAdaptors, OnlyTheInputAdaptorPassesTheRecordOn) {
    cKJAutoRefCount<cIVXPersistDBRecord> record = NewRecord(kKey);
    cKJAutoRefCount<cIVXIStream> input;
    cKJAutoRefCount<cIVXOStream> output;
    ASSERT_TRUE(record->QueryInterface(cIVXIStream::kIID, input.AsPPVoidParam()));
    ASSERT_TRUE(record->QueryInterface(cIVXOStream::kIID, output.AsPPVoidParam()));
    cKJAutoRefCount<cIVXPersistDBSerialRecord> serial;
    ASSERT_TRUE(record->QueryInterface(cIVXPersistDBSerialRecord::kIID, serial.AsPPVoidParam()));

    // Both adaptors live inside the lambda, so whatever they hold on the record must be given back
    // when it ends; each successful query in it is released by hand for the same reason.
    EXPECT_TRUE(vx::testing::RefsBalanced(record.operator->(), [&] {
        cKJAutoRefCount<cIVXIStream> reader(new cIStreamStringBehaviourAdaptor(input));
        cKJAutoRefCount<cIVXOStream> writer(new cOStreamStringBehaviourAdaptor(output));
        void* answer = nullptr;
        ASSERT_TRUE(reader->QueryInterface(cIVXPersistDBSerialRecord::kIID, &answer));
        EXPECT_EQ(answer, static_cast<void*>(serial.operator->()));
        static_cast<cIVXPersistDBSerialRecord*>(answer)->Release();
        void* untouched = &answer;
        // A non-null marker shows that a refused query leaves the out pointer as it was instead of
        // clearing it.
        void* refused = untouched;
        EXPECT_FALSE(writer->QueryInterface(cIVXPersistDBSerialRecord::kIID, &refused));
        EXPECT_EQ(refused, untouched);
        // The stream interfaces are the adaptors' own.
        ASSERT_TRUE(reader->QueryInterface(cIVXIStream::kIID, &answer));
        EXPECT_EQ(answer, static_cast<void*>(reader.operator->()));
        reader->Release();
        ASSERT_TRUE(writer->QueryInterface(cIVXOStream::kIID, &answer));
        EXPECT_EQ(answer, static_cast<void*>(writer.operator->()));
        writer->Release();
    }));
    // Nothing was written, so the record is given up instead of closed.
    ASSERT_TRUE(record->Abort());
}

TEST(VXSGStreamAdaptorsWithoutAStream, ReadAndWriteNothing) {
    cKJAutoRefCount<cIVXIStream> reader(new cIStreamStringBehaviourAdaptor(nullptr));
    cKJAutoRefCount<cIVXOStream> writer(new cOStreamStringBehaviourAdaptor(nullptr));
    // A value other than zero makes it visible that a failed read doesn't store anything.
    uint32_t value = 7;
    EXPECT_FALSE(reader->GetUint32(value));
    EXPECT_EQ(value, 7u);
    EXPECT_TRUE(reader->GetError());
    void* out = nullptr;
    // The reader answers this id from the stream it wraps, and here there is none to ask.
    EXPECT_FALSE(reader->QueryInterface(cIVXPersistDBSerialRecord::kIID, &out));
    EXPECT_FALSE(writer->SetUint32(1));
    EXPECT_FALSE(writer->Flush());
    EXPECT_TRUE(writer->GetError());
}

} // namespace
