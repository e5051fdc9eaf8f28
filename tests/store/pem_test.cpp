// PEM armour and S/MIME.
#include "fixtures.h"
#include "support/heapwatch.h"

#include <zov/runtime/zovutility.h>

#include <fstream>

using namespace zovtest;

namespace {

// Checks the PEM writer pemdump, the reader Base64DearmorPemToBuf and parseSMIME, with openssl and
// the system's CA certificates as outside measure. Small texts built by the helpers here go
// through the reader both as a stream and as a buffer, and must give the same status, kind and
// body either way. Their default body YWJj decodes to "abc". The key test also watches the heap
// for what decoding leaves behind.
std::string block(const std::string& label, const std::string& body = "YWJj") {
    return "-----BEGIN " + label + "-----\n" + body + "\n-----END " + label + "-----\n";
}

std::string withCrLf(const std::string& text) {
    std::string result;
    for (const char c : text) result += c == '\n' ? "\r\n" : std::string(1, c);
    return result;
}

std::string smimeBody(const std::string& message) {
    ZOVASNBuffer body;
    // The returned length must agree with the buffer's own, also when no signature is found and
    // the body stays empty.
    const int length = ZOVUtility::parseSMIME(body, bufferOf(message));
    EXPECT_EQ(static_cast<unsigned int>(length), body.data_len);
    return bytesOf(body);
}

TEST(Pem, DumpIsWhatOpensslWrites) {
    const TempDir dir;
    std::ostringstream out;
    ZOVUtility::pemdump(out, pkitsItem("GoodCACert").getCertificateDER().get(), "CERTIFICATE");
    // openssl decodes the dump and writes it anew; equal text means equal line width, markers and
    // final newline.
    EXPECT_EQ(run("openssl x509 -in " + dir.write("dump.pem", out.str())), out.str());

    out.str("");
    // 48 zero bytes encode to exactly 64 letters A, one full line, after which no blank line may
    // follow. The empty buffer leaves just the two markers.
    ZOVUtility::pemdump(out, viewOf(std::string(48, '\0')), "FULL LINE");
    ZOVUtility::pemdump(out, ZOVASNCBuffer(), "E");
    EXPECT_EQ(out.str(), block("FULL LINE", std::string(64, 'A')) + "-----BEGIN E-----\n-----END E-----\n");
}

TEST(Pem, ReadsEveryBlockOfTheSystemBundle) {
    std::string bundle;
    for (const std::string& file : caCertificateFiles()) bundle += readFile(file);
    const std::vector<std::string> expected = pemBodies(bundle);
    // Guards against a system without certificates, where the loops below would pass without
    // testing anything.
    ASSERT_GT(expected.size(), 100U);
    for (const std::string& text : {bundle, withCrLf(bundle)}) {
        // One stream serves all calls: each takes the next block and leaves the rest, so the call
        // after the last block reports 3.
        std::istringstream in(text);
        ZOVBuffer body;
        _base64_msg_type kind{};
        for (const std::string& der : expected) {
            ASSERT_EQ(ZOVUtility::Base64DearmorPemToBuf(body, kind, in), 0);
            EXPECT_TRUE(kind == ZOV_PEM_CERTIFICATE && bytesOf(body) == der && !in.fail());
        }
        EXPECT_EQ(ZOVUtility::Base64DearmorPemToBuf(body, kind, in), 3);
    }
}

TEST(Pem, StreamAndBufferGiveTheSameStatusAndKind) {
    // The header goes on in a line that starts with a space, and the blank line ends it. Base64
    // may then follow without markers.
    const std::string mime = "Content-Type: application/pkcs7-mime;\n name=a\n\n";
    // Status 0 is a block that was read, 1 one without its matching end line, 2 a body that is not
    // proper base64, and 3 a text without a block. Markers are compared by label and not by kind:
    // BEGIN X509 CRL closed by END CRL gives 1, though either label alone has kind 11. A label
    // that is not recognised, such as the lower-case one, gives 12.
    const struct {
        std::string text;
        int status;
        int kind;
    } cases[] = {
        {block("PRIVACY-ENHANCED MESSAGE"), 0, 1},
        {"text: before\n" + block("CERTIFICATE") + "after", 0, 2},
        {block("NEW CERTIFICATE REQUEST"), 0, 3},
        {block("X509 CERTIFICATE"), 0, 4},
        {block("PKCS #7 SIGNED DATA"), 0, 5},
        {block("DSA PRIVATE KEY"), 0, 6},
        {block("RSA PRIVATE KEY"), 0, 7},
        {block("PRIVATE KEY"), 0, 8},
        {block("ENCRYPTED PRIVATE KEY"), 0, 9},
        {block("SECRET KEY"), 0, 10},
        {block("CRL"), 0, 11},
        {block("X509 CRL"), 0, 11},
        {"-----BEGIN X509 CRL-----\nYWJj\n-----END CRL-----\n", 1, 11},
        {block("CERTIFICATE REQUEST"), 0, 12},
        {block("certificate"), 0, 12},
        {"\xEF\xBB\xBF" + block("CRL"), 0, 11},
        {" \t-----BEGIN CRL----- \r\n\n YW\t\nJj\n  -----END CRL-----", 0, 11},
        {mime + "YW\nJj", 0, 5},
        {mime + "not base64!\n\n" + block("CRL"), 0, 11},
        {"-----BEGIN CRL-----\nYWJj\n", 1, 11},
        {"-----BEGIN CRL-----\nYWJj\n-----END CERTIFICATE-----\n", 1, 11},
        {"-----BEGIN CRL-----\nYWJj\n" + block("CRL"), 2, 11},
        {block("CRL", "YW!j"), 2, 11},
        {block("CRL", "YWJ"), 2, 11},
        {block("CRL", "YQ==YWJj"), 2, 11},
        {"no block\n-----END CRL-----\n", 3, 0},
    };
    for (const auto& c : cases) {
        for (const bool streamed : {true, false}) {
            SCOPED_TRACE(c.text);
            // Both results start with old values, so a failure has to clear the body, and a text
            // without a block has to set the kind to 0.
            ZOVBuffer body = bufferOf("stale");
            auto kind = ZOV_PEM_MESSAGE;
            std::istringstream in(c.text);
            EXPECT_EQ(streamed ? ZOVUtility::Base64DearmorPemToBuf(body, kind, in)
                               : ZOVUtility::Base64DearmorPemToBuf(body, kind, bufferOf(c.text)),
                      c.status);
            EXPECT_EQ(kind, c.kind);
            EXPECT_EQ(bytesOf(body), c.status == 0 ? "abc" : "");
        }
    }
}

TEST(Pem, EmptyAndFailedInput) {
    ZOVBuffer body;
    _base64_msg_type kind{};
    // Here the two forms differ: an empty buffer gives 0, an empty stream 3.
    EXPECT_EQ(ZOVUtility::Base64DearmorPemToBuf(body, kind, ZOVBuffer()), 0);
    std::istringstream empty;
    EXPECT_EQ(ZOVUtility::Base64DearmorPemToBuf(body, kind, empty), 3);
    // One path does not exist and the other is a directory, which yields no text; both give 1,
    // unlike an empty stream.
    for (const char* path : {"/no/such/file", "/"}) {
        std::ifstream unreadable(path);
        EXPECT_EQ(ZOVUtility::Base64DearmorPemToBuf(body, kind, unreadable), 1);
    }
}

TEST(Pem, KeyBlockGivesItsHeadersAndLeavesNoSecretBehind) {
    // The 24 bytes make 32 base64 characters without padding. Both spellings are watched in turn,
    // since the encoded text gives the key away as well as the decoded one.
    const std::string secret = "twenty-four secret bytes";
    const std::string base64 = "dHdlbnR5LWZvdXIgc2VjcmV0IGJ5dGVz";
    // The spaces around the second header's colon and at its end must go, and only the first colon
    // divides, which leaves "a:b" as the value.
    const std::string text = block("EC PRIVATE KEY", "Proc-Type: 4,ENCRYPTED\nDEK-Info : a:b \n\n" + base64);
    for (const std::string* watched : {&secret, &base64}) {
        std::istringstream in(text);
        ZOVUtility::PemHeaders headers;
        const HeapWatch watch(*watched);
        {
            // The inner scope ends the body's life before leaks() is asked, so its memory has been
            // given back by then.
            ZOVBuffer body;
            _base64_msg_type kind{};
            ASSERT_EQ(ZOVUtility::Base64DearmorPemToBuf(body, kind, in, &headers), 0);
            EXPECT_TRUE(zov::asText(body.bytes()) == secret);
        }
        EXPECT_EQ(watch.leaks(), 0);
        EXPECT_TRUE((headers == ZOVUtility::PemHeaders{{"Proc-Type", "4,ENCRYPTED"}, {"DEK-Info", "a:b"}}));
    }
}

TEST(Smime, ReadsWhatOpensslWrites) {
    const TempDir dir;
    // With -x509 the command leaves a certificate in out.der, which is turned into PEM for use as
    // the signer.
    runReq(dir, std::string(kNewEcKey) + " -x509");
    dir.run("openssl x509 -inform DER -in out.der -out cert.pem");
    // The three forms are a detached signature, one that encloses the content, and a message with
    // CR LF line ends.
    for (const std::string options : {"", "-nodetach", "-crlfeol"}) {
        // What is signed is itself a PEM block, which must not be taken for the signature.
        dir.run("openssl smime -sign -signer cert.pem -inkey key.pem -in cert.pem -out message " + options);
        const std::string der = pemBodies(dir.run("openssl smime -pk7out -in message")).at(0);
        EXPECT_EQ(smimeBody(dir.read("message")), der) << options;
    }
    // This is the message of the last round, with CR LF line ends.
    const std::string message = dir.read("message");
    // None of these is an S/MIME message from its start: no text, a bare PEM block, a message
    // inside a DER element, and a header of another content type. Each must give an empty body.
    for (const std::string& other : {std::string(), block("PKCS7"), tlv(0x30, "\n" + message),
                                     std::string("Content-Type: text/plain\n\nYWJj\n")}) {
        EXPECT_EQ(smimeBody(other), "");
    }
}

}  // namespace
