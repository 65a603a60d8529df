#include "files/KJTextODSStream.h"

#include <gtest/gtest.h>

#include "framework/KJAutoRefCount.h"
#include "text/KJString.h"

// The platform's debugger output keeps nothing here, so what can be checked is that every write is
// accepted, in text form, without any error.
TEST(cKJTextODSStream, AcceptsEveryWriteAsText) {
    cKJAutoRefCount<cIVXOStream> stream(new cKJTextODSStream());
    const uint8_t bytes[] = {1, 2, 3};
    EXPECT_TRUE(stream->SetKJCharStr("debug text\n"));
    EXPECT_TRUE(stream->SetKJCharStr(nullptr));
    EXPECT_TRUE(stream->SetSint32(-5));
    EXPECT_TRUE(stream->SetFloat64(0.1));
    EXPECT_TRUE(stream->SetVXStr(cKJString("text")));
    EXPECT_TRUE(stream->SetVoid(bytes, sizeof(bytes)));
    EXPECT_TRUE(stream->Flush());
    EXPECT_FALSE(stream->GetError());
    void* asStream = nullptr;
    ASSERT_TRUE(stream->QueryInterface(cIVXOStream::kIID, &asStream));
    static_cast<cIVXOStream*>(asStream)->Release();
}
