// Which renderer versions Tandem accepts, read from the version text alone.
#include "tandem_control.h"

#include <gtest/gtest.h>

#include <string>

using namespace maxlinker;

TEST(TandemRendererVersion, NeedsThreeNumbersFrom2_5_10) {
    const struct {
        const char16_t* version;
        bool accepted;
    } cases[] = {
        {u"2.5.10", true},
        {u"2.5.9", false},
        {u"2.6.0", true},
        {u"3.0.0", true},
        {u"10.0.0", true},
        {u"1.99.99", false},
        {u"2.5.10.1", true},
        {u"2.5.10.", true},
        // Leading blanks and a sign are read; what follows a part's digits is not.
        {u" 2.+5.10abc", true},
        // Fewer than three parts, or one of the three that is no number or beyond 32 bits, is refused.
        {u"2.5", false},
        {u"2.5.", false},
        {u"", false},
        {u"2.x.1", false},
        {u"2..10", false},
        {u"2.5.2147483648", false},
        {u"3.0.-1", true},
        {u"-3.0.0", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsTandemRendererVersion(c.version), c.accepted) << testing::PrintToString(std::u16string(c.version));
}
