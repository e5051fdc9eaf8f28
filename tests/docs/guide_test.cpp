// Runs the code of docs/guide.md, which the build cuts out of the page.
#include "guide.inc"
#include "support/http_server.h"
#include "support/ldap_server.h"
#include "support/ocsp_messages.h"
#include "support/own_process.h"
#include "support/trace.h"

#include "../token/softhsm.h"

#include <sstream>

namespace {

using namespace zovtest;
using zovtest::token::SoftHsm;

/// A root and an answered request, made as the guide makes them.
struct Issued {
    Issued() {
        newRoot(root, rootKey);
        newRequest(request, key, "CN=server");
        // Comes last because it needs the finished root with its key and the finished request.
        issue(certificate, request, root, rootKey, kDefaultProvider);
    }

    ZOVASNx509Certificate root, certificate;
    ZOVASNCertificationRequest request;
    ZOVKRYKey rootKey, key;
};

// Wraps a single DER certificate as the data source from which the validators take their trusted
// roots.
ZOVP12DataSource rootsOf(const std::string& der) {
    ZOVPemDataStore store;
    store.insertItem(ZOVCertItem(bufferOf(der), ZOVBuffer()));
    return ZOVP12DataSource(store);
}

/// "valid", or the name of the code.
std::string verdict(ZOVValidator& validator, const std::string& der) {
    ZOVASNx509Certificate certificate;
    ZOVASNUtility::setDEREncoding(viewOf(der), certificate);
    std::ostringstream log;
    // On a refusal the log starts with the name of the error code, and the text up to the first
    // line break is returned. If there is no line break, find gives npos and the whole log comes
    // back.
    return isValid(validator, certificate, nullptr, log) ? "valid" : log.str().substr(0, log.str().find('\n'));
}

std::string listed(const ZOVDataStore& store) {
    std::ostringstream out;
    listCertificates(store, out);
    return out.str();
}

TEST(Guide, ReadsACertificate) {
    const TempDir dir;
    dir.run(
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout key -out cert.pem "
        "-subj /O=Example/CN=www -addext subjectAltName=email:a@example.com,DNS:www.example.com");
    ZOVASNx509Certificate certificate;
    readPem((dir / "cert.pem").c_str(), certificate);
    std::ostringstream out;
    describe(certificate, out);
    // The name is printed in the reverse of the order given to openssl, and only the first digit
    // of the year is compared, so the test does not depend on when it runs.
    EXPECT_TRUE(out.str().starts_with("CN=www,O=Example\nuntil 2")) << out.str();
    // The host line must directly follow the Z that ends the time, which shows that the email
    // address among the alternative names is left out.
    EXPECT_TRUE(out.str().ends_with("Z\nhost www.example.com\n")) << out.str();
}

TEST(Guide, IssuesWhatOpenSslVerifies) {
    const Issued issued;
    const TempDir dir;
    dir.write("root.pem", pemOf("CERTIFICATE", derOf(issued.root)));
    dir.write("leaf.pem", pemOf("CERTIFICATE", derOf(issued.certificate)));
    EXPECT_EQ(dir.run("openssl verify -CAfile root.pem leaf.pem"), "leaf.pem: OK\n");
}

TEST(Guide, KeepsKeysInEitherStore) {
    const Issued issued;
    const TempDir dir;
    for (const char* name : {"keys.kdb", "keys.p12"}) {
        SCOPED_TRACE(name);
        const auto store = openStore((dir / name).c_str(), ::passwordOf("secret"));
        addCertificate(*store, "root", issued.root);
        addRequest(*store, "server", issued.request, issued.key);
        // The root does not belong to the pending request and must be refused. The request has to
        // survive that, as the next line completes it.
        EXPECT_THROW(receive(*store, "server", issued.root), std::runtime_error);
        receive(*store, "server", issued.certificate);

        // The server certificate has a key beside it by now and is not listed; findPair is the way
        // to it.
        EXPECT_EQ(listed(*store), "root\n");
        const auto pair = findPair(*store, "server");
        ASSERT_TRUE(pair);
        EXPECT_EQ(pair->getKey().compare(issued.key), 0);
    }
}

TEST(Guide, AddsToBundlesAndJoinsThem) {
    const TempDir dir;
    dir.write("a.pem", makeCa("CN=a").pem());
    dir.write("b.pem", makeCa("CN=b").pem());
    dir.run("openssl crl2pkcs7 -nocrl -certfile b.pem -out b.p7b");
    const auto open = [&](const char* name) { return openStore((dir / name).c_str(), ZOVPasswordEncryptor()); };

    // The insertion goes to both files, which the next line proves by opening them again: CN=c
    // appears after CN=a and once more after CN=b. The opened stores are temporaries that last
    // until the end of the statement, so the joined store is used within it.
    addCertificate(*joined(*open("a.pem"), *open("b.p7b")), "lost", *makeCa("CN=c").certificate);
    EXPECT_EQ(listed(*joined(*open("a.pem"), *open("b.p7b"))), "CN=a\nCN=c\nCN=b\nCN=c\n");
}

TEST(Guide, ValidatesWithCrlsFromTheWeb) {
    // Starts with an empty reply because of a circle: the certificates must contain the server's
    // address, and the CRL can only be made once the revoked certificate exists. The real reply is
    // set afterwards.
    HttpServer server(httpReply(""));
    const Identity ca = makeCa();
    // From the outside in: the list of points, one point, its name field [0], the full name [0],
    // and a URI as general name [6].
    const std::string point = extensionDer(ZOVASNOID::VALUE_CRLDistributionPoints,
                                           tlv(0x30, tlv(0x30, tlv(0xA0, tlv(0xA0, tlv(0x86, server.url()))))));
    const Identity good = makeLeaf(ca, "CN=good", point), revoked = makeLeaf(ca, "CN=revoked", point);
    server.setReply(httpReply(derOf(*makeCrl(ca, {&revoked}))));

    ZOVP12DataSource roots = rootsOf(ca.der());
    const auto crls = crlsFromTheWeb();
    const auto validator = crlValidator(roots, *crls);
    EXPECT_EQ(verdict(*validator, good.der()), "valid");
    EXPECT_EQ(verdict(*validator, revoked.der()), "ZOVVAL_ERR_REVOKED_CERT");
}

TEST(Guide, ValidatesWithCrlsFromADirectory) {
    const PkitsDirectory directory;
    ZOVP12DataSource roots = rootsOf(readFile(pkitsPath("certs/TrustAnchorRootCertificate.crt")));
    const auto crls = crlsFromDirectory("127.0.0.1", directory.port());
    const auto validator = crlValidator(roots, *crls);
    EXPECT_EQ(verdict(*validator, readFile(pkitsPath("certs/GoodCACert.crt"))), "valid");
}

TEST(Guide, ValidatesWithOcsp) {
    // The port is chosen first because the leaf names the responder's address, and the responder
    // can start only after the index holds the leaf's serial number.
    const int port = freePort();
    const Identity ca = makeCa();
    const Identity leaf = makeLeaf(ca, "CN=leaf", ocspResponders({"http://127.0.0.1:" + std::to_string(port)}));
    const TempDir dir;
    // Certificate and key share one file, since openssl ocsp looks for the signing key in the
    // -rsigner file when no other is given.
    dir.write("ca.pem", ca.pem() + pemOf("PRIVATE KEY", ca.keyDer()));
    dir.write("leaf.pem", leaf.pem());
    // One tab-separated line of an openssl CA index: V for valid, the expiry, an empty revocation
    // field, the serial number, a file name and the subject. The raw string leaves \t and \n for
    // printf to translate.
    dir.run(R"(printf 'V\t491231000000Z\t\t%s\tunknown\t/CN=leaf\n' )"
            "$(openssl x509 -in leaf.pem -noout -serial | cut -d= -f2) >index");
    // With exec, openssl takes the place of the shell, so the process started here is the
    // responder itself.
    const ServerProcess server("cd " + dir.path() + " && exec openssl ocsp -index index -CA ca.pem -rsigner ca.pem " +
                                   "-ignore_err -port " + std::to_string(port) + " >log 2>&1",
                               port);

    ZOVP12DataSource roots = rootsOf(ca.der());
    EXPECT_EQ(verdict(*ocspValidator(roots), leaf.der()), "valid") << dir.read("log");
}

using GuideToken = SoftHsm;

TEST_F(GuideToken, Issues) {
    const Issued issued;
    // Puts the root's key pair into the token. The later call gets no key as an argument, and the
    // final check against the root shows that the token signed with this one.
    addPair(*openToken(token::kModule, slotId, ::passwordOf(token::kPin)), "ca", issued.root, issued.rootKey);
    ZOVASNx509Certificate certificate;
    issueWithToken(certificate, issued.request, token::kModule, slotId, ::passwordOf(token::kPin));
    EXPECT_TRUE(ZOVKRYUtility::isSignedBy(certificate, issued.root, nullptr));
}

TEST(Guide, ItsBackEndReplacesTheDirectory) {
    // The back end replaces the directory access that another test here relies on, so this test
    // runs in a process of its own.
    ZOV_TEST_IN_OWN_PROCESS();
    const Identity ca = makeCa(), good = makeLeaf(ca), revoked = makeLeaf(ca);
    const TempDir dir;
    const std::string file = dir.write("crl.der", derOf(*makeCrl(ca, {&revoked})));

    useDirectoryBackEnd(ZOV_GUIDE_BACKEND);
    ZOVP12DataSource roots = rootsOf(ca.der());
    // The path of the CRL file stands in the host's place and the port is unused, which works only
    // with the guide's back end installed beforehand.
    const auto crls = crlsFromDirectory(file.c_str(), 0);
    const auto validator = crlValidator(roots, *crls);
    EXPECT_EQ(verdict(*validator, good.der()), "valid");
    EXPECT_EQ(verdict(*validator, revoked.der()), "ZOVVAL_ERR_REVOKED_CERT");
}

TEST(Guide, TracesAFailure) {
    const TempDir dir;
    // Both variables have to be set before allowTracing is called.
    setenv("MY_TRACE", (dir / "trace").c_str(), 1);
    setenv("ZOVTRACE_EXCEPTION", "YES", 1);
    allowTracing();
    EXPECT_THROW(openStore(dir.write("junk", "junk").c_str(), ZOVPasswordEncryptor()), ZOVException);
    // Tracing stops before the file is read, so the parser sees a finished trace.
    ZOVTrace::s_defaultTracePtr->turnOff();
    EXPECT_FALSE(tracedTexts(parseTrace(dir.read("trace"))).empty());
}

}  // namespace
