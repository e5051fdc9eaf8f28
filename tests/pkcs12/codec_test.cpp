// The PKCS #12 codec on its own: the lists, hostile files, and what must survive being written back.
#include "codec_fixture.h"
#include "support/heapwatch.h"
#include "support/trace.h"

#include <zov/pkcs/pbeparams.h>

#include <algorithm>

namespace {

using namespace zovtest;
using namespace zovtest::pfx;

// Drives ZOVASNPFX with files that it wrote itself and with files put together from DER pieces. A
// typical test fills or decodes pfx, encodes it, and decodes the outcome into again, so that the
// two lists of items can be compared. Hand-made contents come from encryptedContent() and the
// helpers built on it, and tripleDesPlaintexts() opens a written file without going through
// decode(). GoogleTest makes a new fixture for every TEST_F, so nothing passes between tests;
// within one test both objects are reused, and a decode must replace what they held before.
class Pkcs12Codec : public testing::Test, protected Samples {
protected:
    ZOVASNPFX pfx;
    ZOVASNPFX again;
};

// Builds a ContentInfo of encrypted data around a given ciphertext. The algorithm is passed
// without its outer SEQUENCE, which is added here, and the version is written as the hex octets of
// the INTEGER. The ciphertext gets the primitive tag 0x80, so its octets follow that header
// directly.
std::string encryptedContent(const std::string& algorithm, std::string_view ciphertext,
                             const std::string& innerType = kPkcs + "0701", std::string_view version = "00") {
    const std::string inner = sequence(oid(innerType) + sequence(algorithm) + tlv(0x80, ciphertext));
    return sequence(oid(kPkcs + "0706") + tlv(0xA0, sequence(integer(version) + inner)));
}

// The count is the hex of the INTEGER's own octets and therefore signed: "07" is 7, while "FF" is
// -1. That lets a test write counts that the encoder refuses to write.
std::string tripleDes(std::string_view count) {
    return oid(kPkcs + "0C0103") + sequence(tlv(0x04, "salt") + integer(count));
}

// An encrypted content of this plaintext, which need not be a SafeContents.
std::string plaintextUnderTripleDes(std::string_view plaintext, std::string_view password = kPassword) {
    ZOVBuffer iv;
    // The derivation fills in the IV along with the key. Its salt and its count of 7 must stay the
    // same as those that tripleDes("07") puts in the header below, or no reader could derive the
    // key again.
    const ZOVKRYKey key =
        ZOVKRYUtility::generateKey_PFXDES3KEYWithSHA1(bmp(password).get(), viewOf("salt"), 7, &iv, nullptr);
    return encryptedContent(tripleDes("07"), bytesOf(ZOVKRYUtility::encryptData_DES3KEYEDECBCIV8(
                                                 key, iv.get(), true, viewOf(plaintext), nullptr, nullptr)));
}

// Adds the SEQUENCE that makes a SafeContents of the bags; plaintextUnderTripleDes() encrypts what
// it is given as it stands.
std::string underTripleDes(std::string_view bags, std::string_view password = kPassword) {
    return plaintextUnderTripleDes(sequence(bags), password);
}

// The plaintext of each content that is under triple DES with at least this count.
std::vector<std::string> tripleDesPlaintexts(const std::string& file, std::string_view password, long leastCount) {
    // The envelope is parsed here without a password, so its MAC plays no part. The contents are a
    // second DER structure inside the octets of the envelope's data, which is why there are two
    // reads.
    ZOVASNPFX envelope;
    ZOVASNContents contents;
    readInto(envelope, file);
    EXPECT_EQ(readInto(contents, zov::asText(envelope.authSafe.content.value.data.bytes())), 0);
    std::vector<std::string> plaintexts;
    for (const ZOVASNContentInfo& info : contents) {
        const ZOVASNEncryptedContentInfo& inner = info.content.value.encryptedData.encryptedContentInfo;
        const ZOVASNAlgorithmID& id = inner.contentEncryptionAlgorithm;
        if (!id.algorithm.is_equal(ZOVASNOID::VALUE_PKCS12pbeWithSHAAnd3KeyTripleDESCBC)) continue;
        ZOVASNPKCS12PBEParams parameters;
        // The parameters are an open type in the algorithm identifier and have to be decoded into
        // their own structure before the salt and the count can be used.
        ZOVASNUtility::asncpy(parameters, id.parameters);
        long count = 0;
        parameters.iterations.get_value(count);
        // The threshold tells contents of different strength apart. With a leastCount of 7, a
        // content written with one iteration is passed over, so whatever is found in the result
        // was protected by at least seven.
        if (count < leastCount) continue;
        ZOVBuffer iv;
        const ZOVKRYKey key = ZOVKRYUtility::generateKey_PFXDES3KEYWithSHA1(
            bmp(password).get(), ZOVASNCBuffer(parameters.salt.bytes()), count, &iv, nullptr);
        plaintexts.push_back(bytesOf(ZOVKRYUtility::decryptData_DES3KEYEDECBCIV8(
            key, iv.get(), true, ZOVASNCBuffer(inner.encryptedContent.value.bytes()), nullptr, nullptr)));
    }
    return plaintexts;
}

// The same, one after the other.
std::string tripleDesPlaintext(const std::string& file, std::string_view password, long leastCount) {
    // Joined so that a single search covers every content: if find() and rfind() agree on a
    // position, the text occurs once in all of them together.
    std::string joined;
    for (const std::string& each : tripleDesPlaintexts(file, password, leastCount)) joined += each;
    return joined;
}

// Changes the first occurrence and no other. If the pattern is missing, find() gives npos and
// replace() throws std::out_of_range, so a test cannot go on with an unaltered text by mistake.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
}

TEST(Pkcs12Password, IsWidenedByteByByteAndBack) {
    // The explicit length of 3 keeps the zero byte in the string. Each byte becomes two with a
    // zero in front, and a two-byte terminator follows: 61, E9, 00 gives 0061 00E9 0000 and then
    // 0000. The empty password on the next line gets no terminator at all.
    EXPECT_EQ(bytesOf(bmp(std::string("a\xE9\0", 3))), fromHex("0061 00E9 0000 0000"));
    EXPECT_EQ(bytesOf(bmp("")), "");
    EXPECT_TRUE(bmp().isSensitiveData());
    // Going back keeps the low byte of each pair, the terminator's included. A lone byte stays as
    // it is, but an odd byte after a whole pair is dropped: FF 61 62 gives 61.
    for (const auto& [wide, narrow] : {std::pair{"006100620000", "616200"}, {"41", "41"}, {"FF6162", "61"}, {"", ""}}) {
        EXPECT_EQ(toHex(bytesOf(ZOVASNPFX::p12Convert2Unicode_1_BYTE(bufferOf(fromHex(wide))))), narrow);
    }
}

TEST_F(Pkcs12Codec, EveryProfileGivesBackTheItems) {
    addAll(pfx);
    const int ciphers[] = {79, 147, 148, 150, 153};
    int turn = 0;
    for (const int mac : {87, 98, 99, 100, 101, 102, 105, 106, 107, 108}) {
        // After the increment turn runs from 1 to 10 over the ten MACs, so the five ciphers come
        // round twice, first with "secret" and then with the empty password. The sixth MAC, 102,
        // has turn 6 and index 5 % 5 = 0, hence cipher 79 with no password. The same number serves
        // as the MAC's iteration count, which makes it differ on each turn.
        const int cipher = ciphers[turn++ % 5];
        SCOPED_TRACE(testing::Message() << cipher << ' ' << mac);
        const std::string password = turn > 5 ? "" : "secret";
        const Profile written = {ZOVASNOID::Type(cipher), 3, ZOVASNOID::Type(mac), turn};
        const std::string file = encode(pfx, written, password);
        EXPECT_EQ(file, derOf(pfx));  // The file is put together by hand.
        // A second encoding of the same items under the same password has to differ. With salts
        // fixed by the caller the file does repeat itself, as a later test relies on.
        EXPECT_NE(file, encode(pfx, written, password));

        Profile found;
        ASSERT_EQ(decode(again, file, &found, password), 0);
        EXPECT_EQ(itemsOf(again), itemsOf(pfx));
        // What is reported need not be what was asked for: 147 reads back as 148, and for 79 the
        // iteration count is the Profile's default instead of the 3 that was passed in.
        EXPECT_EQ(found.encAlg, cipher == 147 ? 148 : cipher);
        EXPECT_EQ(found.encIter, cipher == 79 ? Profile().encIter : 3);
        EXPECT_EQ(found.macAlg, mac);
        EXPECT_EQ(found.macIter, turn);
    }
}

TEST_F(Pkcs12Codec, EncodeLeavesItsOutputAloneWithoutItemsOrAfterAFailure) {
    // A marker that no encoding would give. It is compared once after all the calls below, which
    // covers both the call that succeeds without items and those that throw.
    ZOVBuffer out = bufferOf("before");
    const auto write = [&](int encAlg, long encIter, int macAlg, long macIter) {
        return pfx.encode(bmp(), out, ZOVASNOID::Type(encAlg), encIter, nullptr, ZOVASNOID::Type(macAlg), macIter,
                          nullptr);
    };
    EXPECT_EQ(write(150, 1, 98, 1), 0);
    addPair(pfx);
    EXPECT_ZOV_THROW(write(76, 1, 98, 1), ZOVASNException, ASN_INVALID_VALUE);
    EXPECT_ZOV_THROW(write(150, -1, 98, 1), ZOVASNException, ASN_INVALID_VALUE, "iteration count < 0");
    // The highest count that passes is 0x10000000, and this is one more. The limit holds for 79
    // too, although no count is reported for that algorithm on reading.
    EXPECT_ZOV_THROW(write(79, 0x10000001, 98, 1), ZOVASNException, ASN_INVALID_VALUE, "iteration count > max");
    // The low 32 bits of this count are 1, so a check made after narrowing it to 32 bits would let
    // it through. The comparison has to be made on the whole long.
    EXPECT_ZOV_THROW(write(150, 1, 98, 0x100000001), ZOVASNException, ASN_INVALID_VALUE, "iteration count > max");
    EXPECT_ZOV_THROW(write(150, 1, 0, 1), ZOVASNException, ASN_INVALID_VALUE);
    EXPECT_ZOV_THROW(write(150, 1, 104, 1), ZOVASNException, ASN_INVALID_VALUE,
                     "macAlg:SHA512_256DigestAlgorithm (2.16.840.1.101.3.4.2.6)");
    EXPECT_EQ(bytesOf(out), "before");

    // Zero for the cipher and a negative number for the MAC are accepted, unlike -1 for the cipher
    // above, and the file that results can be decoded.
    EXPECT_EQ(write(150, 0, 98, -5), 0);
    EXPECT_EQ(decode(again, bytesOf(out)), 0);
}

// The envelope's content refers to the file that encode() wrote rather than holding a copy of it. The caller's file
// is its own even when it is shared and changed in place, and the content hands out a pointer of its own, followed by
// a zero byte, to write through.
TEST_F(Pkcs12Codec, TheFileThatEncodeGivesAndTheEnvelopeStayApart) {
    addAll(pfx);
    // Fixed salts make the encoding repeatable, which the comparison of a second write() with the
    // first file depends on.
    const ZOVBuffer encSalt = bufferOf("a salt of sixteen"), macSalt = bufferOf("another salt");
    const auto write = [&] {
        ZOVBuffer out;
        EXPECT_EQ(pfx.encode(bmp(), out, ZOVASNOID::Type(150), 3, &encSalt, ZOVASNOID::Type(98), 3, &macSalt), 0);
        return out;
    };
    ZOVFastBuffer shared(write());
    const std::string file = bytesOf(shared);
    const std::string contents(zov::asText(pfx.authSafe.content.value.data.bytes()));
    // The position found here is used to aim the change below, so the test has to stop if the
    // contents do not occur literally in the file.
    ASSERT_NE(file.find(contents), std::string::npos);

    shared.setShared();
    // Hits the middle of the octets that the envelope's content refers to. The resize that follows
    // doubles the length, which may move the storage, so the content must neither see the change
    // nor be left pointing at memory that is gone.
    shared.assignAt(static_cast<unsigned int>(file.find(contents) + contents.size() / 2), 'x');
    shared.resize(2 * file.size());
    EXPECT_TRUE(zov::asText(pfx.authSafe.content.value.data.bytes()) == contents);
    unsigned char* octets = nullptr;
    unsigned int length = 0;
    ASSERT_EQ(pfx.authSafe.content.value.data.get_value(octets, length), 0);
    // Checked with ASSERT because the next line reads octets[length], one past the value.
    ASSERT_EQ(length, contents.size());
    EXPECT_EQ(octets[length], 0);

    // Asking for a pointer of its own has changed how the content holds its octets; encoding must
    // still give the same file.
    EXPECT_TRUE(bytesOf(write()) == file);
    EXPECT_EQ(decode(again, file), 0);
    EXPECT_EQ(itemsOf(again), itemsOf(pfx));
}

TEST_F(Pkcs12Codec, NoItemIsReadFromAnEnvelopeThatIsWrongOrDamaged) {
    pfx.addEncryptedPrivateKey(shrouded, name, keyId);
    const std::string file = encode(pfx);
    // Puts a key into again first, so that the empty list after the wrong password shows that the
    // failed decode removed the old items.
    ASSERT_EQ(decode(again, file), 0);
    EXPECT_ZOV_THROW(decode(again, file, nullptr, "wrong"), ZOVASNException, ASN_PKCS12_BAD_PASSWORD);
    EXPECT_EQ(again.encryptedPrivateKeys.size(), 0U);
    // The first INTEGER 3 is the version at the head of the envelope, and replaced() changes
    // nothing after it.
    EXPECT_ZOV_THROW(decode(again, replaced(file, integer("03"), integer("02"))), ZOVASNException,
                     ASN_PKCS12_BAD_VERSION);
    // With the outer content type changed the status is returned, where the two cases above throw.
    EXPECT_EQ(decode(again, replaced(file, oid(kPkcs + "0701"), oid(kPkcs + "0702"))), ASN_INVALID_VALUE);

    // Flips one bit in each octet in turn, and cuts the file at each length from 0 to one octet
    // short. An XOR with a nonzero mask cannot leave the octet as it was, so every round has real
    // damage that the headers or the MAC must reveal.
    for (std::size_t i = 0; i < file.size(); ++i) {
        std::string damaged = file;
        damaged[i] ^= 0x10;
        EXPECT_THROW(decode(again, damaged), ZOVException) << i;
        EXPECT_THROW(decode(again, file.substr(0, i)), ZOVException) << i;
    }

    // The count is changed in the structure that encode() left in pfx and written out with
    // derOf(), since encode() itself would refuse a value above 0x10000000.
    pfx.macData.iterations.set_value(0x10000001L);
    EXPECT_ZOV_THROW(decode(again, derOf(pfx)), ZOVASNException, ASN_INVALID_VALUE, "iteration count > max");
}

TEST_F(Pkcs12Codec, AnUnreadableContentFailsTheFileWhateverFollowsIt) {
    // The defaults fit together, so each call below spoils one thing: a key of 0x11 = 17 octets, a
    // key of 2^31 - 1 octets, an IV of 8, another cipher, or another derivation function. The
    // ciphertext is 16 octets that are not meant to decrypt.
    const auto pbes2 = [](std::string_view count, std::string_view keyLength, std::size_t ivLength = 16,
                          const std::string& cipher = "60864801650304012A", const std::string& function = "050C") {
        const std::string derivation = sequence(tlv(0x04, "salt") + integer(count) + integer(keyLength));
        const std::string scheme = sequence(oid(cipher) + tlv(0x04, std::string(ivLength, 'v')));
        return encryptedContent(oid(kPkcs + "050D") + sequence(sequence(oid(kPkcs + function) + derivation) + scheme),
                                std::string(16, 'c'));
    };
    // A good certificate follows the bad content, so a status that was overwritten by the success
    // of the next content would show up as 0.
    const auto read = [&](const std::string& content) {
        return decode(pfx, fileOfContents(content + dataContent(sequence(certBag(derOf(certificate))))));
    };

    EXPECT_EQ(read(dataContent(integer("01"))), ASN_WRONG_TYPE);
    EXPECT_EQ(read(encryptedContent(tripleDes("07"), "12345678", kPkcs + "0701", "01")), ASN_PKCS12_BAD_VERSION);
    // With the highest count, any of these would run for minutes if the derivation came before the test.
    EXPECT_EQ(read(pbes2("10000000", "11")), ASN_INVALID_VALUE);
    EXPECT_EQ(read(pbes2("10000000", "7FFFFFFF")), ASN_INVALID_VALUE);
    EXPECT_EQ(read(pbes2("10000000", "20", 8)), ASN_INVALID_VALUE);
    EXPECT_EQ(read(pbes2("10000000", "18", 16, "2A864886F70D0307")), ASN_INVALID_VALUE);
    EXPECT_EQ(read(pbes2("10000000", "20", 16, "60864801650304012A", "050B")), ASN_INVALID_VALUE);
    // A failure that is returned does not stop the reading: the certificate behind the bad content
    // is there although the file as a whole has failed.
    EXPECT_EQ(pfx.certificates.size(), 1U);

    // FF is -1 as an INTEGER and 10000001 is one above the limit. A count out of range is thrown
    // with its message, while the unusable parameters above come back as a status, and both
    // schemes behave alike in this.
    for (const auto& each : {std::pair{"FF", "iteration count < 0"}, {"10000001", "iteration count > max"}}) {
        EXPECT_ZOV_THROW(read(pbes2(each.first, "20")), ZOVASNException, ASN_INVALID_VALUE, each.second);
        EXPECT_ZOV_THROW(read(encryptedContent(tripleDes(each.first), "12345678")), ZOVASNException, ASN_INVALID_VALUE,
                         each.second);
    }
    // These bags have a known type and are well formed as bags, but what they carry cannot be made
    // into an item. Skipping them as unknown would lose an item without a word.
    for (const std::string& bad : {certBag("no certificate"), crlBag("no CRL"), bag(kKeyBag, integer("01"))}) {
        EXPECT_THROW(read(dataContent(sequence(bad))), ZOVASNException);
    }
    // Neither type may pass for an unknown one, and be skipped, by having a content of the wrong shape.
    EXPECT_THROW(read(sequence(oid(kPkcs + "0701") + tlv(0xA0, integer("01")))), ZOVASNException);
    EXPECT_NE(read(sequence(oid(kPkcs + "0706") + tlv(0xA0, tlv(0x04, "octets")))), 0);
}

// An encrypted content whose headers are all in DER is decoded without its ciphertext; one with a length in more octets
// than it needs is decoded whole. Each gives the same status and items as the other.
TEST_F(Pkcs12Codec, AnEncryptedContentIsJudgedAlikeWithOrWithoutItsCiphertext) {
    // Takes off the header of a SEQUENCE and puts on one with four length octets. If the high bit
    // of the second octet is set, its low seven bits count the length octets that follow: 30 81 C8
    // has a header of 2 + 1 = 3, and the result begins with 30 84 00 00 00 C8. The content stays
    // the same, so the two forms mean the same thing.
    const auto longer = [](const std::string& element) {
        const std::size_t header = 2 + ((element[1] & 0x80) ? (element[1] & 0x7F) : 0);
        const std::size_t length = element.size() - header;
        std::string octets = {'\x30', '\x84'};
        for (int shift = 24; shift >= 0; shift -= 8) octets += static_cast<char>(length >> shift);
        return octets + element.substr(header);
    };
    const std::string data = kPkcs + "0701";
    const std::string algorithm = sequence(tripleDes("07"));
    // In order: a good content, a wrong version, an inner type that is not data, an empty
    // ciphertext, one of seven octets where the cipher's block has eight, an element too many
    // behind the ciphertext, and no ciphertext at all.
    const std::string cases[] = {
        underTripleDes(certBag(derOf(certificate))),
        encryptedContent(tripleDes("07"), "12345678", data, "01"),
        encryptedContent(tripleDes("07"), "12345678", "2A0304"),
        encryptedContent(tripleDes("07"), ""),
        encryptedContent(tripleDes("07"), "1234567"),
        sequence(oid(kPkcs + "0706") +
                 tlv(0xA0, sequence(integer("00") +
                                    sequence(oid(data) + algorithm + tlv(0x80, "12345678") + integer("01"))))),
        sequence(oid(kPkcs + "0706") + tlv(0xA0, sequence(integer("00") + sequence(oid(data) + algorithm)))),
    };
    // The status, thrown or returned, and the items that stay.
    const auto read = [&](const std::string& content) {
        const std::string file = fileOfContents(content + dataContent(sequence(certBag(derOf(anchor)))));
        int status = 0;
        try {
            status = decode(pfx, file);
        } catch (const ZOVException& e) {
            status = e.getError();
        }
        // Throwing and returning are folded into one value. The anchor behind the content is part
        // of the items, so the comparison also shows whether reading went on past it.
        return std::pair(status, itemsOf(pfx));
    };
    for (const std::string& content : cases) {
        SCOPED_TRACE(toHex(content));
        EXPECT_EQ(read(content), read(longer(content)));
    }
    // The content of another inner type is written back whole, ciphertext and all.
    ASSERT_EQ(read(cases[2]).first, 0);
    EXPECT_TRUE(contains(encode(pfx), cases[2]));
}

// A content of many pieces of plaintext is read bag by bag, with bags that run from one piece into the next. Whatever
// spoils it deep inside gives the status that decoding it whole gives, and leaves none of its items behind.
TEST_F(Pkcs12Codec, ALargeContentReadsBagByBagAndADamageDeepInItKeepsNoneOfItsItems) {
    constexpr int kBags = 300;
    const std::string good = certBag(derOf(certificate));
    std::vector<std::string> bags(kBags, good);
    const std::string other = dataContent(sequence(certBag(derOf(anchor))));
    const auto read = [&](const std::vector<std::string>& list, std::string_view password = kPassword) {
        std::string all;
        for (const std::string& each : list) all += each;
        return decode(pfx, fileOfContents(underTripleDes(all, password) + other));
    };
    // The plaintext must exceed 131072 octets, four times 32 KiB, or the content might not run
    // over enough pieces for the positions below to matter. With 300 bags, each needs at least 437
    // octets.
    ASSERT_GT(kBags * good.size(), 4 * 32 * 1024U);
    ASSERT_EQ(read(bags), 0);
    ASSERT_EQ(pfx.certificates.size(), kBags + 1U);
    // Index 299 is the last bag of the large content and index 300 the anchor from the content
    // behind it, so order is kept across both.
    EXPECT_EQ(derOf(pfx.certificates[kBags - 1]->certificate), derOf(certificate));
    EXPECT_EQ(derOf(pfx.certificates[kBags]->certificate), derOf(anchor));

    // Replaces the header by 30 80 and closes with two zero octets. Taking 2 + (good[1] & 0x7F)
    // for the header's size holds for a length in the long form, that is for a bag of 128 octets
    // or more, which the ASSERT above has settled.
    const std::string indefinite = "\x30\x80" + good.substr(2 + (good[1] & 0x7F)) + std::string(2, '\0');
    // One bag of the list is replaced by each of these. The bag cut short by an octet still claims
    // its full length, so in the middle of the list it swallows the first octet of its neighbour
    // and the damage shows up at the next header, while at the end it runs out of the content.
    const struct {
        const char* what;
        std::string bag;
        bool readable;
    } cases[] = {
        {"a bag that is not one", sequence(integer("01")), false},
        {"a bag with no value", sequence(bagId(kCertBag)), false},
        {"a length beyond the content", good.substr(0, good.size() - 1), false},
        {"end-of-contents octets", std::string(2, '\0'), false},
        {"a bag in indefinite length", indefinite, true},
        // Refused as soon as its header is read, not once the content has come.
        {"a length of 2^31 - 1", "\x30\x84\x7F\xFF\xFF\xFF" + good.substr(2 + (good[1] & 0x7F)), false},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        // The first, the middle and the last bag: damage before anything was taken, after some 150
        // good bags, and with 299 of them already read.
        for (const int at : {0, kBags / 2, kBags - 1}) {
            std::vector<std::string> damaged = bags;
            damaged[at] = each.bag;
            std::string all;
            for (const std::string& bag : damaged) all += bag;
            // The reference: the same bags decoded in one go, without encryption or pieces, must
            // give the status that the file gives.
            ZOVASNSafeContents whole;
            const int status = readInto(whole, sequence(all));
            EXPECT_EQ(status == 0, each.readable);
            EXPECT_EQ(read(damaged), status);
            // 300 bags and the anchor if the content can be read. Otherwise one, the anchor, even
            // when hundreds of bags came before the damage.
            EXPECT_EQ(pfx.certificates.size(), status == 0 ? kBags + 1U : 1U);
        }
    }
    // A key that does not open the content fails at its last block, before any bag is read.
    EXPECT_THROW(read(bags, "other"), ZOVException);
    // The content is encrypted with another password than the one it is read with. This failure is
    // thrown, and unlike after a returned status, the anchor behind the content is missing too.
    EXPECT_EQ(pfx.certificates.size(), 0U);
}

// Whatever the plaintext, in one piece or in many, the bags are read once, as they come, and the content is judged as
// decoding it whole judges it: a status and none of its items if that fails, and otherwise the refusal of a bag whose
// item cannot be made, with the items before it.
TEST_F(Pkcs12Codec, AContentIsJudgedAsDecodingItWholeJudgesIt) {
    const std::string good = certBag(derOf(certificate));
    // Decodes as a SafeBag, but no certificate can be made from it. The difference matters below,
    // where decoding the whole gives 0 and making the items fails.
    const std::string refused = certBag("no certificate");
    // Writes the length it is told, whether or not it fits the content, in four octets. An empty
    // identifier gives the bare length, to go behind an identifier of two octets.
    const auto withLength = [](std::string_view identifier, std::size_t length, std::string_view content) {
        std::string header(identifier);
        header += '\x84';
        for (int shift = 24; shift >= 0; shift -= 8) header += static_cast<char>(length >> shift);
        return header + std::string(content);
    };
    const std::string overrun = withLength("\x04", 0x7FFFFFFF, "abc");
    for (const int many : {2, 300}) {
        std::string bags;
        for (int i = 0; i < many; ++i) bags += good;
        // The lengths that are one too large promise an octet that the plaintext does not have. In
        // 3F 10 the low five bits of the first octet are all ones, which announces the tag number
        // in the next: 0x10 is 16, the number of SEQUENCE, so it says the same as 30.
        const struct {
            const char* what;
            std::string plaintext;
        } cases[] = {
            {"a refused bag before good ones", sequence(refused + bags)},
            {"a refused bag before one that does not decode", sequence(refused + bags + sequence(integer("01")))},
            {"a refused bag in a SafeContents longer than the plaintext",
             withLength("\x30", refused.size() + bags.size() + 1, refused + bags)},
            {"the identifier of a SEQUENCE in its long form", "\x3F\x10" + withLength("", bags.size(), bags)},
            {"a bag of another type that runs past the end", sequence(bags + overrun)},
            {"the same in a SafeContents longer than the plaintext",
             withLength("\x30", bags.size() + overrun.size() + 1, bags + overrun)},
            {"octets after the SafeContents", sequence(bags) + "after"},
            {"an indefinite SafeContents without its end", "\x30\x80" + bags},
            {"an indefinite SafeContents", "\x30\x80" + bags + std::string(2, '\0')},
            {"a primitive SafeContents", tlv(0x10, bags)},
        };
        for (const auto& each : cases) {
            SCOPED_TRACE(std::string(each.what) + (many > 2 ? ", in many pieces" : ""));
            // What follows the SafeContents is not read.
            ZOVASNSafeContents whole;
            ZOVASNCBuffer in(zov::asBytes(each.plaintext));
            const int status = whole.read(in);
            // Decoding the whole does not make the items and so does not notice the bad
            // certificate. If it succeeds, decode() has to throw at that bag; if it fails, as with
            // the bag that does not decode behind it, the status takes precedence over the
            // refusal.
            const bool refusal = status == 0 && contains(each.plaintext, refused);
            // Once in the clear and once encrypted, since the verdict must not depend on how the
            // plaintext arrives.
            for (const std::string& content : {dataContent(each.plaintext), plaintextUnderTripleDes(each.plaintext)}) {
                const std::string file = fileOfContents(content + dataContent(sequence(certBag(derOf(anchor)))));
                if (refusal) {
                    EXPECT_THROW(decode(pfx, file), ZOVASNException);
                    continue;
                }
                EXPECT_EQ(decode(pfx, file), status);
                // All the bags or none of them, and in both cases the anchor from the next
                // content.
                EXPECT_EQ(pfx.certificates.size(), (status == 0 ? static_cast<unsigned>(many) : 0U) + 1U);
            }
        }
    }
}

// A bag of some megabytes runs on through a hundred pieces of plaintext, with its length in its header or found at its
// end-of-contents octets. It is gathered in memory that is wiped, read once whole, and written back in DER.
TEST_F(Pkcs12Codec, ABagOfManyPiecesIsGatheredWhole) {
    const std::string_view marker = "the last words of a large secret";
    for (const bool indefinite : {false, true}) {
        SCOPED_TRACE(indefinite ? "indefinite" : "definite");
        std::string file;
        std::string der;
        {
            // 3 << 20 is 3145728 octets, with the marker at the very end so that it arrives with
            // the last of the plaintext. value and large are freed before the watch begins and der
            // after it has ended, so the test's own copies are not counted; file has the marker in
            // encrypted form.
            std::string value(3 << 20, 's');
            value.replace(value.size() - marker.size(), marker.size(), marker);
            der = secretBag(value);
            std::string large = der;
            if (indefinite) large = "\x30\x80" + large.substr(2 + (large[1] & 0x7F)) + std::string(2, '\0');
            file = fileOfContents(underTripleDes(large + certBag(derOf(certificate))) +
                                  dataContent(sequence(certBag(derOf(anchor)))));
        }
        {
            const HeapWatch watch(marker);
            ASSERT_EQ(decode(pfx, file), 0);
            EXPECT_EQ(watch.leaks(), 0);
        }
        // The certificate behind the large bag shows that reading picks up at the right octet
        // after it, and the anchor that the next content is reached.
        ASSERT_EQ(pfx.certificates.size(), 2U);
        EXPECT_EQ(derOf(pfx.certificates[0]->certificate), derOf(certificate));
        const std::string plaintext = tripleDesPlaintext(encode(pfx), kPassword, 7);
        // der has the definite length in both rounds, so the second round finds it only if the
        // indefinite form was rewritten.
        EXPECT_NE(plaintext.find(der), std::string::npos);
    }
}

TEST_F(Pkcs12Codec, AttributesBelongToTheirOwnBag) {
    const auto attribute = [](const std::string& type, std::string_view values) {
        return sequence(oid(type) + tlv(0x31, values));
    };
    // A BMPString of one character: a zero octet and then the letter.
    const auto text = [](char letter) { return tlv(0x1E, std::string{'\0', letter}); };
    const std::string friendlyName = kPkcs + "0914";
    // The expected text is the name, the key ID and the trusted flag, with "-" for one that is
    // absent. Of two values in one attribute the first counts, but of two friendlyName attributes
    // the second does, and if that one is not a BMPString no name is left. The trusted attribute
    // counts even with an empty set of values.
    const struct {
        std::string attributes, expected;
    } cases[] = {
        {attribute(kPkcs + "0915", tlv(0x04, "id")) + attribute(friendlyName, text('a') + text('b')), "a id 0"},
        {attribute("6086480186F966ADCA7B0101", "") + attribute("2A0304", integer("01")), "- - 1"},
        {"", "- - 0"},
        {attribute(friendlyName, text('a')) + attribute(friendlyName, text('b')), "b - 0"},
        {attribute(friendlyName, text('a')) + attribute(friendlyName, tlv(0x0C, "utf8")), "- - 0"},
    };
    // Every bag has the same certificate, so the items differ by their attributes alone. The bag
    // without attributes comes after a trusted one, and would show a flag carried over.
    std::string bags;
    for (const auto& each : cases) bags += certBag(derOf(certificate), each.attributes);

    const TraceCapture trace(ZOVTrace::COMMON, ZOVTrace::MESSAGE);
    ASSERT_EQ(decode(pfx, fileOfBags(bags)), 0);
    ASSERT_EQ(pfx.certificates.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const ZOVASNP12CertificateBlob& item = *pfx.certificates[i];
        EXPECT_EQ(nameOf(item) + " " + keyIdOf(item) + " " + std::to_string(item.trusted), cases[i].expected);
    }
    // "b" is traced for the fourth bag, where it is a second attribute, and not for the first,
    // where it is a second value that goes unused.
    EXPECT_EQ(std::ranges::count(trace.texts(), "friendlyName b"), 1);
    EXPECT_EQ(std::ranges::count(trace.texts(), "OpenJDK_trusted"), 1);
}

TEST_F(Pkcs12Codec, SkippedBagsAndContentsAreWrittenBack) {
    // A value of an unknown kind. Inside a certificate or CRL bag it makes a bag of a known type
    // that still gives no item and has to be kept as it came.
    const std::string otherKind = sequence(oid("2A0304") + tlv(0xA0, tlv(0x16, "other")));
    const std::string bags[] = {secretBag("plain secret"), bag(kSafeContentsBag, sequence(certBag(derOf(anchor)))),
                                bag(kCertBag, otherKind), bag(kCrlBag, otherKind),
                                bag(BagType(9), integer("01"), sequence(oid("2A0305") + tlv(0x31, integer("02"))))};
    // Of an unknown syntax, and with indefinite lengths.
    const std::string content = fromHex("3080") + oid("2A0306") + fromHex("A080 3180 0101FF 0000 0000 0000");
    std::string all;
    for (const std::string& each : bags) all += each;
    ASSERT_EQ(decode(pfx, fileOfContents(content + dataContent(sequence(all)))), 0);
    // Nothing was turned into an item, so the lists equal those of an object that was just made.
    EXPECT_EQ(itemsOf(pfx), itemsOf(ZOVASNPFX()));
    EXPECT_TRUE(pfx.canChangePassword());

    // Alone and beside items, through a copy, and without piling up.
    const std::size_t size = encode(pfx).size();
    addPair(pfx);
    ZOVASNPFX copy(pfx);
    ASSERT_EQ(decode(again, encode(copy)), 0);
    again.deleteCert(0);
    again.deleteEncryptedPrivateKey(0);
    const std::string file = encode(again);
    EXPECT_TRUE(contains(file, all));
    EXPECT_TRUE(contains(file, content));
    EXPECT_EQ(file.size(), size);

    // clear() drops the skipped parts as well, which leaves nothing to write.
    again.clear();
    EXPECT_EQ(encode(again), "");
}

// A SEQUENCE OF SafeBag may be empty (RFC 7292, 4.2). A plain one is written back as it was; an encrypted one as an
// empty SafeContents under the protection that it had, and the password that the file is written with.
TEST_F(Pkcs12Codec, AnEmptySafeContentsHoldsNothingAndIsWrittenBack) {
    // Two ways to write the same empty SEQUENCE, 30 00 and 30 80 00 00. Both must come back octet
    // for octet, so the second may not be normalised to DER.
    const std::string plain[] = {dataContent(sequence("")), dataContent(fromHex("3080 0000"))};
    const std::string original =
        fileOfContents(plain[0] + plain[1] + underTripleDes("") + dataContent(sequence(certBag(derOf(certificate)))));
    ASSERT_EQ(decode(pfx, original), 0);
    ASSERT_EQ(pfx.certificates.size(), 1U);
    pfx.addEncryptedPrivateKey(shrouded, name, keyId);

    // The certificates under the same protection as the empty content, and under another.
    const Profile weakCipher = {ZOVASNOID::PKCS12pbeWithSHAAnd40BitRC2CBC};
    for (const Profile& profile : {Profile(), weakCipher}) {
        for (const std::string& password : {kPassword, std::string("new")}) {
            SCOPED_TRACE(testing::Message() << profile.encAlg << ' ' << password);
            const std::string file = encode(pfx, profile, password);
            for (const std::string& each : plain) EXPECT_TRUE(contains(file, each));
            // Exactly one: the empty content was neither dropped, nor written twice, nor merged
            // into the certificates under the same cipher.
            EXPECT_EQ(std::ranges::count(tripleDesPlaintexts(file, password, 7), sequence("")), 1);
            ASSERT_EQ(decode(again, file, nullptr, password), 0);
            EXPECT_EQ(itemsOf(again), itemsOf(pfx));
            // A further round adds nothing; the empty contents do not multiply.
            EXPECT_EQ(encode(again, profile, password).size(), file.size());
        }
    }
}

TEST_F(Pkcs12Codec, SkippedBagsStayAsWellEncryptedAsTheyWere) {
    const std::string secret = secretBag("encrypted secret");
    const std::string original = fileOfContents(underTripleDes(certBag(derOf(certificate)) + secret));
    // The two profiles are each weaker than the original in one way: this one by its cipher, the
    // next by a single iteration in place of seven.
    const Profile weakCipher = {ZOVASNOID::PKCS12pbeWithSHAAnd40BitRC2CBC};
    const Profile fewRounds = {.encIter = 1};
    for (const bool keepCertificate : {true, false}) {
        for (const Profile& profile : {Profile(), weakCipher, fewRounds}) {
            ASSERT_EQ(decode(pfx, original), 0);
            if (!keepCertificate) pfx.deleteCert(0);
            const std::string file = encode(pfx, profile, "new");
            EXPECT_FALSE(contains(file, "encrypted secret"));

            Profile found;
            ASSERT_EQ(decode(again, file, &found, "new"), 0);
            // With the certificate deleted no item is left to encrypt under the profile, and the
            // cipher reported is the Profile's default whichever profile was asked for.
            EXPECT_EQ(found.encAlg, keepCertificate ? profile.encAlg : Profile().encAlg);
            // Passes over contents under another cipher or with fewer than 7 iterations, so a
            // secret moved in with the weakly protected certificate would not be found.
            const std::string plaintext = tripleDesPlaintext(file, "new", 7);
            EXPECT_NE(plaintext.find(secret), std::string::npos);
            EXPECT_EQ(plaintext.find(secret), plaintext.rfind(secret));
        }
    }
}

TEST_F(Pkcs12Codec, WhatIsSkippedAndUnderThePasswordRulesOutANewOne) {
    // Three things that stay as opaque octets but depend on the old password: a shrouded key
    // inside a secret bag, one in a nested SafeContents, and an encrypted content of another inner
    // type. Written under a new password, the file would need two passwords to be read in full.
    const std::string javaSecret =
        bag(kSecretBag, sequence(bagId(kShroudedKeyBag) + tlv(0xA0, tlv(0x04, derOf(shrouded)))));
    const std::string nestedKey = bag(kSafeContentsBag, sequence(bag(kShroudedKeyBag, derOf(shrouded))));
    const std::string otherType = encryptedContent(tripleDes("07"), "12345678", "2A0304");
    for (const std::string& content : {dataContent(sequence(javaSecret)), underTripleDes(nestedKey), otherType}) {
        ASSERT_EQ(decode(pfx, fileOfContents(content)), 0);
        // Asked of the file written back, so the answer has to survive a round trip as well.
        ASSERT_EQ(decode(again, encode(pfx)), 0);
        EXPECT_FALSE(again.canChangePassword());
    }
    EXPECT_TRUE(contains(encode(again), otherType));
}

TEST_F(Pkcs12Codec, SignedObjectsKeepTheBytesThatWereSigned) {
    // Encoding these anew drops the explicit `critical FALSE`.
    const std::string odd = replaced(derOf(certificate), fromHex("551D0F 0101FF"), fromHex("551D0F 010100"));
    // Five octets are replaced by five, 04 03 02 01 01 by 01 01 00 04 00, as the line above
    // replaces three by three. The lengths of all the enclosing elements therefore stay right.
    const std::string oddCrl = replaced(derOf(crl), fromHex("551D14 0403 020101"), fromHex("551D14 010100 0400"));
    ASSERT_EQ(decode(pfx, fileOfBags(certBag(odd) + crlBag(oddCrl))), 0);
    // Without this difference the test would prove nothing, because encoding the objects anew
    // would give the signed bytes anyway.
    ASSERT_NE(derOf(pfx.certificates[0]->certificate), odd);
    ASSERT_NE(derOf(pfx.crls[0]->crl), oddCrl);
    // The second certificate comes from the decoded object and the third from raw octets; both
    // must keep the odd form.
    pfx.addCert(pfx.certificates[0]->certificate, name, keyId, false);
    pfx.addCert(bufferOf(odd), name, keyId, false);
    pfx.addCrl(pfx.crls[0]->crl, name, keyId);
    ZOVASNx509Certificate& edited = pfx.certificates[2]->certificate;
    // An edit made straight in the member, after the octets were kept. From here on the old octets
    // no longer describe the certificate, and encode() must write it anew.
    edited.tbsCertificate.serialNumber.set_value(99L);

    ZOVASNPFX copy(pfx);
    ASSERT_EQ(decode(again, encode(copy)), 0);
    EXPECT_EQ(bytesOf(again.certificates[0]->encoding), odd);
    EXPECT_EQ(bytesOf(again.certificates[1]->encoding), odd);
    EXPECT_EQ(bytesOf(again.certificates[2]->encoding), derOf(edited));
    EXPECT_EQ(bytesOf(again.crls[0]->encoding), oddCrl);
    EXPECT_EQ(bytesOf(again.crls[1]->encoding), oddCrl);
}

TEST_F(Pkcs12Codec, ACopyIsDeepAndWhole) {
    addAll(pfx);
    const std::string file = encode(pfx);
    const std::vector<std::string> items = itemsOf(pfx);
    // Copies by duplicate(), by assignment over an object that already has items, and by
    // assignment to itself. Clearing the source afterwards would expose any storage still shared
    // with it.
    const std::unique_ptr<ZOVASNPFX> duplicate(pfx.duplicate());
    addPair(again);
    again = pfx;
    again = *&again;
    pfx.clear();

    EXPECT_EQ(itemsOf(*duplicate), items);
    EXPECT_EQ(itemsOf(again), items);
    // The envelope is copied along with the lists, so the copy still gives the file that was
    // written from the source.
    EXPECT_EQ(derOf(again), file);
    EXPECT_EQ(pfx.validateVersion(), ASN_VALUE_NOT_SET);
    EXPECT_TRUE(dumpOf(pfx).starts_with(" version:?, authSafes:{ contentType: "));
    EXPECT_TRUE(dumpOf(pfx).ends_with("} certificates: private keys: encrypted private keys: crls:"));
}

TEST_F(Pkcs12Codec, ChangesThatCannotBeMadeLeaveTheListsAlone) {
    addAll(pfx);
    const std::vector<std::string> items = itemsOf(pfx);
    // These indexes lie past the ends of the lists; deleting returns 0 and removes nothing.
    EXPECT_EQ(pfx.deleteCert(2) | pfx.deletePrivateKey(1) | pfx.deleteEncryptedPrivateKey(1) | pfx.deleteCrl(5), 0);
    EXPECT_EQ(pfx.updateEncryptedPrivateKey(1, shrouded, noName, noKeyId), 0);
    EXPECT_THROW(pfx.updateEncryptedPrivateKey(0, ZOVASNEncryptedPrivateKeyInfo(), name, keyId), ZOVASNException);
    EXPECT_THROW(pfx.addCert(ZOVASNx509Certificate(), name, keyId, true), ZOVASNException);
    EXPECT_THROW(pfx.addPrivateKey(ZOVASNPrivateKeyInfo(), name, keyId), ZOVASNException);
    EXPECT_EQ(itemsOf(pfx), items);

    const auto& item = *pfx.encryptedPrivateKeys[0];
    // The arguments are members of the very item being updated, so they must be read before the
    // old values are replaced.
    pfx.updateEncryptedPrivateKey(0, item.encryptedPrivateKey, item.friendlyName, noKeyId);
    EXPECT_EQ(nameOf(item) + keyIdOf(item), "pair-");
    EXPECT_EQ(derOf(item.encryptedPrivateKey), derOf(shrouded));
}

TEST_F(Pkcs12Codec, ATransactionUndoesWhatItDoesNotKeep) {
    addAll(pfx);
    const std::vector<std::string> before = itemsOf(pfx);
    // Kept to show that undoing puts back the same object and not an equal copy; a pointer held by
    // a caller stays valid.
    const ZOVASNP12CertificateBlob* const first = pfx.certificates[0];
    const auto change = [&] {
        // A kept inner transaction hands its changes to the one around it. Inside outer below they
        // are undone with it, and without an outer one they last.
        ZOVASNPFX::Transaction inner(pfx);
        pfx.deleteCert(0);
        pfx.updateEncryptedPrivateKey(0, shrouded, noName, noKeyId);
        addAll(pfx);
        pfx.deleteEncryptedPrivateKey(0);
        pfx.deletePrivateKey(1);
        pfx.deleteCrl(0);
        pfx.deleteCrl(7);
        inner.keep();
    };
    {
        const ZOVASNPFX::Transaction outer(pfx);
        change();
    }
    EXPECT_EQ(itemsOf(pfx), before);
    EXPECT_EQ(pfx.certificates[0], first);

    // The same changes with no transaction around them, so keep() makes them final.
    change();
    const std::vector<std::string> after = itemsOf(pfx);
    EXPECT_NE(after, before);
    {
        ZOVASNPFX::Transaction outer(pfx);
        pfx.deleteCrl(0);
        {
            // Ends without keep(), so it undoes its own deletion and nothing from before it: the
            // CRL that outer has removed stays removed.
            const ZOVASNPFX::Transaction failed(pfx);
            pfx.deleteCert(1);
        }
        // Puts back a CRL like the one taken out, so the lists end up equal to after if the failed
        // transaction left no trace.
        pfx.addCrl(crl, name, noKeyId);
        outer.keep();
    }
    EXPECT_EQ(itemsOf(pfx), after);
}

TEST_F(Pkcs12Codec, AKeyInTheClearReachesNeitherFreedMemoryNorADump) {
    // The secret is put in last and in place, lest the test's own strings leave it in the heap.
    const std::string_view secret = "the private part of the test key";
    // As long as the secret, so that exchanging the two later leaves every DER length correct.
    const std::string blank(secret.size(), '#');
    key.privateKey.set_value(zov::asBytes(std::string(2000, 'k') + blank));
    const std::string keyBag = bag(kKeyBag, derOf(key));
    // The key is there twice, in a bag that becomes an item and in a nested SafeContents that is
    // carried along unread, so both paths are watched.
    std::string file = fileOfBags(keyBag + bag(kSafeContentsBag, sequence(keyBag)));
    // Overwrites the blanks inside the string's own storage, with no temporary that holds the
    // secret. Each search finds the next blank because the last one has just been overwritten.
    for (std::size_t at = 0; (at = file.find(blank)) != std::string::npos;) secret.copy(&file[at], secret.size());
    ASSERT_EQ(readInto(pfx, file), 0);
    ZOVBuffer mac;
    // The contents have changed, so the MAC in the file no longer fits. It is computed again over
    // the new octets and written over the old digest, which rfind() looks for from the end, where
    // the MAC data follows the contents.
    pfx.calculateMAC(mac, bmp(), Profile().macAlg, ZOVASNCBuffer(pfx.authSafe.content.value.data.bytes()));
    bytesOf(mac).copy(&file[file.rfind(zov::asText(pfx.macData.mac.digest.bytes()))], mac.size());
    {
        const HeapWatch watch(secret);
        {
            // The inner block destroys all of these objects before the leaks are counted, so the
            // memory that their destructors free is covered too.
            ZOVASNPFX read;
            ASSERT_EQ(decode(read, file), 0);
            ZOVASNPFX copy(read);
            ZOVBuffer out;
            Profile profile;
            copy.encode(bmp(), out, profile.encAlg, 1, nullptr, profile.macAlg, 1, nullptr);
            ASSERT_EQ(read.decode(bmp(), out.get(), profile.encAlg, profile.encIter, profile.macAlg, profile.macIter),
                      0);
        }
        EXPECT_EQ(watch.leaks(), 0);
    }
    ASSERT_EQ(decode(pfx, file), 0);
    // The key bag has over 2000 octets of key in it, so a dump shorter than the bag cannot have
    // printed the key.
    EXPECT_LT(dumpOf(pfx).size(), keyBag.size());
}

}  // namespace
