// Reading the server named on the command line into an address and a port.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include "net/joinaddress.h"

// Each row goes through joinaddressresolve with 32887 as the default port, so that port in an
// accepted row means the text named none.
TEST(JoinAddress, NamesAddressesPortsAndTheNumberedForm)
{
    const uint32_t loopback = htonl(0x7F000001);
    struct Case {
        const char* text;
        JoinAddressStatus status;
        // Network byte order. In the fourteen-digit row the first 11 digits, 16777343123, wrap
        // modulo 2^32 to 3892441235, and the unsigned expression in the row wraps the same way.
        uint32_t address;
        uint16_t port;
    } cases[] = {
        {"localhost", JOIN_ADDRESS_OK, loopback, 32887},
        {"127.0.0.1", JOIN_ADDRESS_OK, loopback, 32887},
        {"127.0.0.1:40000", JOIN_ADDRESS_OK, loopback, 40000},
        {"localhost:1", JOIN_ADDRESS_OK, loopback, 1},
        {"10.1.2.3:65535", JOIN_ADDRESS_OK, htonl(0x0A010203), 65535},
        // The numbered form: the address as one decimal number, the port of config.ini.
        {"brick:16777343", JOIN_ADDRESS_OK, loopback, 32887},
        {"brick:16777343/", JOIN_ADDRESS_OK, loopback, 32887},
        {"brick:1677830336", JOIN_ADDRESS_OK, inet_addr("192.168.1.100"), 32887},
        {"xxxx:/16777343", JOIN_ADDRESS_OK, loopback, 32887},
        {"brick:16777343123456", JOIN_ADDRESS_OK, 1677734312u * 10 + 3, 32887}, // 11 characters read, wrapping
        {"1.2.3.4", JOIN_ADDRESS_OK, htonl(0x01020304), 32887}, // seven characters, but not the numbered form
        {"localhost:0", JOIN_ADDRESS_BAD_PORT, 0, 0},
        {"localhost:65536", JOIN_ADDRESS_BAD_PORT, 0, 0},
        {"localhost:", JOIN_ADDRESS_BAD_PORT, 0, 0},
        {"localhost:12ab", JOIN_ADDRESS_BAD_PORT, 0, 0},
        {"localhost:-5", JOIN_ADDRESS_BAD_PORT, 0, 0},
        {"brick:x16777343", JOIN_ADDRESS_BAD_PORT, 0, 0},
        {"", JOIN_ADDRESS_EMPTY, 0, 0},
        {nullptr, JOIN_ADDRESS_EMPTY, 0, 0},
        {":40000", JOIN_ADDRESS_EMPTY, 0, 0},
        {"no-such-host.invalid", JOIN_ADDRESS_UNKNOWN_HOST, 0, 0},
        {"999.1.1.1:40000", JOIN_ADDRESS_UNKNOWN_HOST, 0, 0},
    };
    for (const Case& c : cases) {
        // One row passes a null text, so the trace needs a printable label for it.
        SCOPED_TRACE(c.text ? c.text : "(none)");
        JoinAddress a;
        ASSERT_EQ(joinaddressresolve(c.text, 32887, &a), c.status);
        if (c.status == JOIN_ADDRESS_OK) {
            EXPECT_EQ(a.address, c.address);
            EXPECT_EQ(a.port, c.port);
        } else {
            // For a refused row the address and port are not compared; the zeros in the table only
            // fill the fields.
            EXPECT_STRNE(joinaddressproblem(c.status), "");
        }
    }
}

// The host name is only copied out and the address stays 0, so this passes without any name
// lookup.
TEST(JoinAddress, ParsingAloneResolvesNothing)
{
    JoinAddress a;
    ASSERT_EQ(joinaddressparse("some.server.example:40001", 32887, &a), JOIN_ADDRESS_OK);
    EXPECT_STREQ(a.host, "some.server.example");
    EXPECT_EQ(a.port, 40001);
    EXPECT_EQ(a.address, 0u);
    // The default port is the caller's (config.ini's).
    ASSERT_EQ(joinaddressparse("brick:16777343", 40002, &a), JOIN_ADDRESS_OK);
    // The numbered form already carries the address, so no host name is left to resolve.
    EXPECT_STREQ(a.host, "");
    EXPECT_EQ(a.port, 40002);
}
