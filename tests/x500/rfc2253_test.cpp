// Distinguished names as RFC 2253 text.
#include "support/expect.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/x500/asnnames.h>

namespace {

using namespace zovtest;

TEST(Rfc2253Helpers, TextListsTheLastRdnFirst) {
    ZOVASNx500Name name;
    ZOVASNUtility::setRFC2253CName(name, "CN=caf\xE9+OU=x,O=a\\,b,C=US", false);
    EXPECT_EQ(ZOVASNUtility::getRFC2253String(name, true, ZOV_UTF8_STRING), "C=US,O=a\\,b,CN=caf?+OU=x");
    EXPECT_ZOV_THROW(ZOVASNUtility::setRFC2253Name(name, viewOf("CN=a"), ZOV_VISIBLE_STRING, false), ZOVException,
                     ZOV_ERR_INVALID_ARGUMENT);
    EXPECT_THROW(ZOVASNUtility::setRFC2253Name(name, viewOf("CN"), ZOV_UTF8_STRING, false), ZOVASNException);
}

TEST(Rfc2253Helpers, EscapedOrQuotedTextIsNeverAnAttribute) {
    const std::pair<const char*, const char*> cases[] = {
        {R"(CN=a,OU=x+cn=b)", "a, b"},
        {R"(OU=CN=z, CN=w,CN=y)", "y"},
        {R"(O=a\,CN=evil,CN=real)", "real"},
        {R"(O="a,CN=evil",CN=real)", "real"},
        {R"(CN=a\\,O=b)", R"(a\\)"},
        {R"(CN=a\,b,CN=)", R"(a\,b)"},
        {R"(CN="a\",CN=b",CN=c)", R"("a\",CN=b", c)"},
        {R"(CN=a,CN="open,CN=b)", "a"},
    };
    for (const auto& [text, values] : cases) EXPECT_EQ(ZOVASNUtility::parseRFC2253String(text, "CN="), values) << text;
    EXPECT_EQ(ZOVASNUtility::parseRFC2253String("CN=a", ""), "");
}

}  // namespace
