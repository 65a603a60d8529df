/*
 * Checks the two null streams through their interfaces: the output stream accepts what it is given
 * and reports no error, while the input stream fails each read.
 */
#include "files/KJNullStream.h"

#include <gtest/gtest.h>

#include "framework/KJAutoRefCount.h"
#include "text/KJString.h"

TEST(cKJNullOStream, AcceptsEveryWrite) {
    cKJAutoRefCount<cIVXOStream> stream(new cKJNullOStream());
    const uint8_t bytes[3] = {1, 2, 3};
    EXPECT_TRUE(stream->SetUint32(7));
    EXPECT_TRUE(stream->SetFloat64(1.5));
    EXPECT_TRUE(stream->SetKJCharStr("text"));
    EXPECT_TRUE(stream->SetVXStr(cKJString("text")));
    EXPECT_TRUE(stream->SetVoid(bytes, sizeof(bytes)));
    EXPECT_TRUE(stream->Flush());
    EXPECT_FALSE(stream->GetError());
}

TEST(cKJNullIStream, EveryReadFailsAndLeavesItsDestination) {
    cKJAutoRefCount<cIVXIStream> stream(new cKJNullIStream());
    // A new stream reports no error; the first failed read sets it.
    EXPECT_FALSE(stream->GetError());
    uint32_t number = 42;
    EXPECT_FALSE(stream->GetUint32(number));
    EXPECT_EQ(number, 42u);
    EXPECT_TRUE(stream->GetError());
    double real = 2.5;
    EXPECT_FALSE(stream->GetFloat64(real));
    EXPECT_EQ(real, 2.5);
    // Numbers keep their old value after a failed read, but strings are emptied, as with the file
    // stream.
    cKJString text("kept?");
    EXPECT_FALSE(stream->GetVXStr(text));
    EXPECT_TRUE(text.empty());
    char buffer[4] = "abc";
    EXPECT_FALSE(stream->GetKJCharStr(buffer, 3));
    EXPECT_STREQ(buffer, "");
    EXPECT_FALSE(stream->Skip(1));
}
