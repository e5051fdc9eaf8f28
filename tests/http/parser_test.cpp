// Parsing raw HTTP responses.
#include "support/expect.h"

#include <zov/http/zovhttpparser.h>

#include <sstream>

using namespace zovtest;
using namespace std::string_literals;

namespace {

const std::string kStatus = "HTTP/1.1 200 OK\r\n";

std::string headerLines(int count) {
    std::string lines;
    for (int i = 0; i < count; ++i) lines += "H" + std::to_string(i) + ": v\r\n";
    return lines;
}

ZOVToken firstToken(const std::string& text) {
    std::stringstream in(text);
    ZOVToken token;
    ZOVHttpResponseParser().nextToken(token, in);
    return token;
}

// The message of a mismatch, which a handler for ZOVException must not see.
template <class Mismatch, class Action>
std::string mismatchOf(const std::string& text, Action action) {
    std::stringstream in(text);
    try {
        action(in);
    } catch (const Mismatch& mismatch) {
        static_assert(!std::is_convertible_v<Mismatch*, ZOVException*>);
        return mismatch.getMessage().getStr();
    }
    return "no mismatch";
}

TEST(HttpTokeniser, CutsSignsNumbersAndWords) {
    std::stringstream in("HTTP/1.1 /12.max-age=3600;=x\t}");
    ZOVHttpResponseParser parser;
    ZOVToken token;
    const auto word = [&] { return parser.expect(token, ZOVSymbol::token, in) ? token.string() : ""; };
    const auto sign = [&](ZOVSymbol symbol) { EXPECT_TRUE(parser.expect(token, symbol, in) && !token.hasValue()); };

    EXPECT_STREQ(word(), "HTTP/1.1");
    sign(ZOVSymbol::space);
    sign(ZOVSymbol::slash);
    parser.expect(token, ZOVSymbol::number, in);
    EXPECT_EQ(token.number(), 12);
    sign(ZOVSymbol::dot);
    EXPECT_STREQ(word(), "max-age=3600");
    sign(ZOVSymbol::semicolon);
    EXPECT_STREQ(word(), "=x");
    sign(ZOVSymbol::tab);
    EXPECT_STREQ(word(), "");
    EXPECT_EQ(in.peek(), '}');
}

TEST(HttpTokeniser, RefusesWhatIsTooLongOrCutOff) {
    EXPECT_EQ(firstToken(std::string(2047, 'a') + " ").string(), std::string(2047, 'a'));
    EXPECT_ZOV_THROW(firstToken(std::string(2048, 'a') + " "), ZOVHttpParserException, 0,
                     "ParserConsumptionLimit reached");
    for (const char* number : {"2147483648 ", "200"}) {
        EXPECT_ZOV_THROW(firstToken(number), ZOVHttpParserException, 0, "Unable to extract number from stream");
    }
    for (const char* word : {"", "word"}) {
        EXPECT_ZOV_THROW(firstToken(word), ZOVHttpParserStreamFailure, 0, "Error bit set on input stream");
    }
    std::stringstream cutOff("HT");
    EXPECT_ZOV_THROW(ZOVHttpResponseParser().match("HTTP", cutOff, true), ZOVHttpParserStreamFailure, 0);
}

TEST(HttpTokeniser, SaysWhatItExpectedAndWhere) {
    ZOVHttpResponseParser parser;
    const auto match = [&](std::iostream& in) { parser.match("0123456789HTTP", in, true); };
    EXPECT_EQ(mismatchOf<ZOVHttpParserUnmatchedToken>("0123456789http", match), "Expected: 48 Actual: 68 Location: a");
    EXPECT_EQ(mismatchOf<ZOVHttpParserUnmatchedToken>("\x80", match), "Expected: 30 Actual: ffffff80 Location: 0");

    ZOVToken token;
    const auto expect = [&](std::iostream& in) { parser.expect(token, ZOVSymbol::colon, in); };
    EXPECT_EQ(mismatchOf<ZOVHttpParserUnexpectedSymbol>("Content-Type ", expect),
              "Expected: colon Actual: token Location: 12");
}

TEST(HttpToken, DumpsItsSymbolByName) {
    for (const auto& [value, name] : {std::pair{19, "token"}, {82, "chunked"}, {83, "unknown"}, {-1, "unknown"}}) {
        ZOVToken token;
        token.setSymbol(static_cast<ZOVSymbol>(value));
        token.setValue("text");
        std::stringstream out;
        token.dump(out);
        EXPECT_EQ(out.str(), "Symbol (" + std::to_string(value) + ") " + name +
                                 "\nValue Assigned: true\nString value: text\nNumber value: 0\n");
    }
}

TEST(HttpParser, TakesAResponseApart) {
    const std::string body = "5\r\na\0b\r\n\r\n"s;
    ZOVHttpResponse response;
    ASSERT_TRUE(ZOVHttpResponseParser().parseHttpResponse(
        response,
        bufferOf(" http/1.0  404 Not Found\r\nServer:one\r\nCache-Control : max-age=3600 \r\nserver: two\r\n\r\n" +
                 body)));
    EXPECT_EQ(bytesOf(response.getBody()), body);

    ZOVString value;
    EXPECT_TRUE(response.containsHeader("CACHE-control", value));
    EXPECT_FALSE(response.containsHeader("Age", value));
    EXPECT_EQ(value, " max-age=3600 ");

    std::ostringstream out, hex;
    response.dump(out);
    response.getBody().dump(hex);
    EXPECT_EQ(out.str(),
              "HTTP VERSION: 1.0\nHTTP STATUS CODE: 404\nHTTP HEADER: cache-control:  max-age=3600 \n"
              "HTTP HEADER: server: one\nHTTP BODY: \nASCII: [" +
                  body + "]\nHEX:\n" + hex.str());

    response.deleteHeader("SERVER");
    ASSERT_TRUE(ZOVHttpResponseParser().parseHttpResponse(response, bufferOf(kStatus + "\r\n")));
    EXPECT_EQ(response.getHeaders().size(), 1U);
    EXPECT_TRUE(response.getBody().empty());
}

TEST(HttpParser, AcceptsOnlyWellFormedReplies) {
    const std::pair<std::string, bool> cases[] = {
        {kStatus + headerLines(31) + "\r\n", true},
        {kStatus + headerLines(32) + "\r\n", false},
        {"HTTP/1.1 200\r\n\r\n", true},
        {"HTTP/1.1 200" + std::string(255, ' ') + "\r\n\r\n", true},
        {"HTTP/1.1 200" + std::string(256, ' ') + "\r\n\r\n", false},
        {"HTTP/1.1 200 OK\nA: b\n\n", false},
        {"HTTQ/1.1 200 OK\r\n\r\n", false},
        {"HTTP/1.1 OK\r\n\r\n", false},
        {kStatus + "Empty:\r\n\r\n", false},
        {kStatus + "Word\r\nA: b\r\n\r\n", false},
        {kStatus + " \r\nA: b\r\n\r\n", false},
        {kStatus + "A: b\r\n folded words\r\n\r\n", false},
        {kStatus + "A: b\0c\r\n\r\n"s, false},
    };
    ZOVHttpResponseParser parser;
    for (const auto& [reply, accepted] : cases) {
        ZOVHttpResponse response;
        EXPECT_EQ(parser.parseHttpResponse(response, bufferOf(reply)), accepted) << reply;
    }
    const std::string whole = kStatus + headerLines(2) + "\r\n";
    for (size_t length = 0; length < whole.size(); ++length) {
        ZOVHttpResponse response;
        EXPECT_FALSE(parser.parseHttpResponse(response, bufferOf(whole.substr(0, length)))) << length;
    }
}

TEST(HttpUtils, StripsHeaders) {
    const std::pair<std::string, std::string> cases[] = {{"A: \0\r\n\r\nb\r\n\r\n"s, "b\r\n\r\n"},
                                                         {"A: b\r\n\r\n", ""},
                                                         {"A: b\r\n", "A: b\r\n"},
                                                         {"\r\n\r\nb", "\r\n\r\nb"}};
    for (const auto& [reply, rest] : cases) {
        ZOVBuffer buffer = bufferOf(reply);
        ZOVHttpUtils::stripHeaders(buffer);
        EXPECT_EQ(bytesOf(buffer), rest);
    }
}

}  // namespace
