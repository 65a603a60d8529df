/*
 * Checks the bytes of the socket address record and how address text is turned into a number.
 */
#include "net/KJSocketAddress.h"

#include <cstring>
#include <vector>

#include <arpa/inet.h>
#include <gtest/gtest.h>

TEST(cKJSocketAddress, LaysOutTheHostRecord) {
    cKJINetSocketAddress address(8080, inet_addr("10.1.2.3"));
    std::vector<uint8_t> bytes(16);
    std::memcpy(bytes.data(), address.Record(), 16);
    // The family 2 is in the byte order of a little-endian host; the port 8080, 0x1F90, and the
    // address are in network order.
    EXPECT_EQ(bytes,
              (std::vector<uint8_t>{0x02, 0x00, 0x1F, 0x90, 0x0A, 0x01, 0x02, 0x03, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(address.GetAddressPort(), 8080);
    EXPECT_STREQ(address.GetName(), "");

    cKJSocketAddress plain;
    std::memcpy(bytes.data(), plain.Record(), 16);
    EXPECT_EQ(bytes, std::vector<uint8_t>(16, 0));
}

TEST(cKJSocketAddress, ReadsAddressText) {
    struct Case {
        const char* text;
        uint32_t number;
        bool numeric;
    };
    const Case cases[] = {
        {"127.0.0.1", inet_addr("127.0.0.1"), true},
        {"3232235777", 3232235777u, true},
        // inet_addr reads the hexadecimal part, the conversion does not.
        {"0x10.1.1.1", 0xFFFFFFFF, true},
        {"255.255.255.255", 0xFFFFFFFF, false},
        {"a.b", 0xFFFFFFFF, false},
        {"host1", 0xFFFFFFFF, false},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.text);
        EXPECT_EQ(cKJSocketAddress::ConvertAddressToNumber(entry.text), entry.number);
        EXPECT_EQ(cKJSocketAddress::IsAddressNumeric(entry.text), entry.numeric);
    }
}
