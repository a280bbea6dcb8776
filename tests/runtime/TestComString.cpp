/*
 * Checks the memory layout of a BSTR and how null is handled: a byte count sits just before the
 * text.
 */
#include "runtime/ComString.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace rt;

TEST(ComString, LengthPrefixedAndZeroEnded) {
    BSTR s = SysAllocString(QStringLiteral("Añ\u20AC"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 3u);
    EXPECT_EQ(s[3], u'\0');
    // The prefix counts bytes, not characters: three UTF-16 units make 6, without the closing
    // zero.
    uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<char*>(s) - 4, 4);
    EXPECT_EQ(bytes, 6u);
    EXPECT_EQ(fromBSTR(s), QStringLiteral("Añ\u20AC"));
    SysFreeString(s);

    // Embedded zero characters are part of the text.
    const char16_t raw[] = {u'a', 0, u'b'};
    BSTR z = SysAllocStringLen(raw, 3);
    EXPECT_EQ(fromBSTR(z).size(), 3);
    SysFreeString(z);

    EXPECT_EQ(fromBSTR(nullptr), QString());
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
}
