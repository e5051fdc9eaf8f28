// PEM armour (RFC 7468), and the PKCS#7 part of an S/MIME message (RFC 8551).
#include "store/pem.h"

#include <zov/crypto/zovkryutility.h>

#include <strings.h>

#include <algorithm>
#include <istream>
#include <optional>
#include <ostream>

namespace {

using Status = ZOVUtility::PemStatus;

constexpr size_t kLineLength = 64;
constexpr std::string_view kBegin = "-----BEGIN";
constexpr std::string_view kEnd = "-----END";

struct Label {
    std::string_view name;
    _base64_msg_type kind;
    bool secret;
};

// Every reader of PEM takes its kinds from here. "X509 CRL" is the label of RFC 7468, section 5.
constexpr Label kLabels[] = {
    {"CERTIFICATE", ZOV_PEM_CERTIFICATE, false},
    {"PRIVACY-ENHANCED MESSAGE", ZOV_PEM_MESSAGE, true},
    {"NEW CERTIFICATE REQUEST", ZOV_PEM_REQUEST, false},
    {"X509 CERTIFICATE", ZOV_PEM_X509_CERTIFICATE, false},
    {"PKCS #7 SIGNED DATA", ZOV_PEM_PKCS7, false},
    {"DSA PRIVATE KEY", ZOV_PEM_DSA_KEY, true},
    {"RSA PRIVATE KEY", ZOV_PEM_RSA_KEY, true},
    {"PRIVATE KEY", ZOV_PEM_PRIVATE_KEY, true},
    {"ENCRYPTED PRIVATE KEY", ZOV_PEM_ENCRYPTED_KEY, true},
    {"SECRET KEY", ZOV_PEM_SECRET_KEY, true},
    {"CRL", ZOV_PEM_CRL, false},
    {"X509 CRL", ZOV_PEM_CRL, false},
};

// `rest` is all that follows "-----BEGIN".
bool namesLabel(std::string_view rest, std::string_view name) {
    return rest.size() == name.size() + 6 && rest.starts_with(' ') && rest.substr(1, name.size()) == name &&
           rest.ends_with("-----");
}

std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && (blank(text.back()) || text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    return text;
}

bool skipIgnoringCase(std::string_view& text, std::string_view prefix) {
    if (text.size() < prefix.size() || strncasecmp(text.data(), prefix.data(), prefix.size()) != 0) return false;
    text.remove_prefix(prefix.size());
    return true;
}

// The media type itself must say so: that of a multipart/signed message only has PKCS#7 in a parameter.
bool namesPkcs7(std::string_view header) {
    if (!skipIgnoringCase(header, "content-type:")) return false;
    header = trimmed(header);
    return skipIgnoringCase(header, "application/pkcs7-") || skipIgnoringCase(header, "application/x-pkcs7-");
}

// A message opens with a header field (RFC 5322, 2.2). DER that merely encloses a message does not.
bool opensWithHeader(std::string_view text) {
    const auto end = std::find_if(text.begin(), text.end(), [](char c) { return c <= ' ' || c > '~' || c == ':'; });
    return end != text.begin() && end != text.end() && *end == ':';
}

// Some editors put a byte order mark at the start of a file, and concatenating files moves it anywhere.
std::string_view withoutByteOrderMark(std::string_view line) {
    return line.starts_with("\xEF\xBB\xBF") ? line.substr(3) : line;
}

// Takes the input line by line until it has one block.
class BlockParser {
public:
    enum Accept { kAnyBlock, kEveryBlock, kMimeOnly };

    explicit BlockParser(zov::PemBlock& block, Accept accept = kAnyBlock) : block_(block), accept_(accept) {}

    /// Whether the last line was the first of a block.
    bool justBegan() const { return justBegan_; }

    /// Whether the block is over without this line. A stream could not take the line back, so only kEveryBlock asks.
    bool endsBefore(std::string_view line) {
        return accept_ == kEveryBlock && state_ == kMimeBody &&
               withoutByteOrderMark(trimmed(line)).starts_with(kBegin) && endMimePart();
    }

    /// Gives a status once the block is over.
    std::optional<Status> feed(std::string_view line) {
        line = trimmed(line);
        justBegan_ = false;
        if (state_ == kPemBody) return feedPem(line);
        line = withoutByteOrderMark(line);
        if (accept_ != kMimeOnly && line.starts_with(kBegin)) {
            beginPem(line.substr(kBegin.size()));
        } else if (state_ == kOutside) {
            if (namesPkcs7(line)) begin(kMimeHeaders, ZOV_PEM_PKCS7, false);
        } else if (state_ == kMimeHeaders) {
            if (line.empty()) state_ = kMimeBody;
        } else if (line.starts_with("--") || (line.empty() && base64_.data_len > 0)) {
            if (endMimePart()) return Status::PEM_OK;
        } else {
            base64_.append(zov::asBytes(line));
        }
        return std::nullopt;
    }

    /// At the end of the input.
    Status finish() {
        if (state_ == kPemBody) return Status::PEM_NOT_ENDED;
        return endMimePart() ? Status::PEM_OK : Status::PEM_NO_BLOCK;
    }

private:
    enum State { kOutside, kPemBody, kMimeHeaders, kMimeBody };

    void begin(State state, _base64_msg_type kind, bool secret) {
        state_ = state;
        justBegan_ = true;
        block_.kind = kind;
        block_.label = {};
        block_.mime = state == kMimeHeaders;
        base64_.clear();
        base64_.security = secret ? ASN_SECURE : ASN_NORMAL;
    }

    void beginPem(std::string_view label) {
        label_ = label;
        for (const Label& known : kLabels) {
            if (!namesLabel(label, known.name)) continue;
            begin(kPemBody, known.kind, known.secret);
            block_.label = known.name;
            return;
        }
        begin(kPemBody, ZOV_PEM_OTHER, true);
    }

    std::optional<Status> feedPem(std::string_view line) {
        if (line.starts_with(kEnd) && line.substr(kEnd.size()) == label_) {
            return decodeBody() ? Status::PEM_OK : Status::PEM_BAD_BASE64;
        }
        if (const size_t colon = line.find(':'); colon != std::string_view::npos) {
            block_.headers.emplace_back(ZOVString(trimmed(line.substr(0, colon))),
                                        ZOVString(trimmed(line.substr(colon + 1))));
        } else {
            // A block that was cut short may run into one that holds a key.
            if (line.starts_with(kBegin)) base64_.security = ASN_SECURE;
            base64_.append(zov::asBytes(line));
        }
        return std::nullopt;
    }

    // Nothing frames a MIME part as surely as a BEGIN line does, so one that does not decode is just text to skip.
    bool endMimePart() {
        if (state_ == kMimeBody && base64_.data_len > 0 && decodeBody()) return true;
        state_ = kOutside;
        block_.kind = ZOV_PEM_NONE;
        return false;
    }

    bool decodeBody() {
        try {
            block_.body = ZOVKRYUtility::decodeData_BASE64(base64_, nullptr);
        } catch (const ZOVKRYException& e) {
            if (e.getError() != ZOVKRY_ERR_DECODE_FAILED) throw;
            return false;
        }
        if (base64_.isSecure()) block_.body.setSensitiveData();
        return true;
    }

    zov::PemBlock& block_;
    Accept accept_;
    State state_ = kOutside;
    bool justBegan_ = false;
    std::string label_;
    ZOVASNBuffer base64_;
};

Status parse(std::string_view& input, zov::PemBlock& block, BlockParser::Accept accept) {
    BlockParser parser(block, accept);
    const char* start = input.data();
    std::optional<Status> status;
    while (!status && !input.empty()) {
        const std::string_view line = input.substr(0, std::min(input.find('\n'), input.size() - 1) + 1);
        if (parser.endsBefore(line)) {
            status = Status::PEM_OK;
            break;
        }
        input.remove_prefix(line.size());
        status = parser.feed(line);
        if (parser.justBegan()) start = line.data();
    }
    if (!status) status = parser.finish();
    if (status != Status::PEM_NO_BLOCK) block.text = {start, input.data()};
    return *status;
}

// std::getline would leave pieces of a key in memory that nobody wipes.
bool readLine(std::istream& in, ZOVASNBuffer& line) {
    line.truncate(0);
    std::streambuf& source = *in.rdbuf();
    try {
        for (int c = source.sbumpc(); c != std::istream::traits_type::eof(); c = source.sbumpc()) {
            line.append(static_cast<unsigned char>(c));
            if (c == '\n') return true;
        }
    } catch (const std::exception&) {
        // How a file stream reports a failed read.
        in.setstate(std::ios::badbit);
        return false;
    }
    in.setstate(std::ios::eofbit);
    return line.data_len > 0;
}

int handOver(Status status, zov::PemBlock& block, ZOVBuffer& body, _base64_msg_type& kind,
             ZOVUtility::PemHeaders* headers) {
    body = block.body;
    kind = block.kind;
    if (headers) std::move(block.headers.begin(), block.headers.end(), std::back_inserter(*headers));
    return status;
}

}  // namespace

Status zov::readPemBlock(std::string_view& input, PemBlock& block) {
    block = PemBlock();
    return parse(input, block, BlockParser::kEveryBlock);
}

bool zov::holdsDamagedBlock(std::string_view text) { return text.find(kEnd) != std::string_view::npos; }

int ZOVUtility::Base64DearmorPemToBuf(ZOVBuffer& body, _base64_msg_type& kind, std::istream& in, PemHeaders* headers) {
    zov::PemBlock block;
    BlockParser parser(block);
    std::optional<Status> status;
    ZOVASNBuffer line(ASN_SECURE);
    while (!status && in.good() && readLine(in, line)) status = parser.feed(zov::asText(line.bytes()));
    if (!status) status = in.fail() ? PEM_NOT_ENDED : parser.finish();
    return handOver(*status, block, body, kind, headers);
}

int ZOVUtility::Base64DearmorPemToBuf(ZOVBuffer& body, _base64_msg_type& kind, const ZOVBuffer& text,
                                      PemHeaders* headers) {
    zov::PemBlock block;
    std::string_view input = zov::asText(text.bytes());
    const Status status = input.empty() ? PEM_OK : parse(input, block, BlockParser::kAnyBlock);
    return handOver(status, block, body, kind, headers);
}

int ZOVUtility::parseSMIME(ZOVASNBuffer& body, const ZOVBuffer& message) {
    zov::PemBlock block;
    std::string_view input = zov::asText(message.bytes());
    if (!opensWithHeader(input) || parse(input, block, BlockParser::kMimeOnly) != PEM_OK || block.body.empty())
        return 0;
    body.assign(block.body.bytes());
    return static_cast<int>(body.data_len);
}

void zov::appendPem(ZOVASNBuffer& out, const ZOVASNCBuffer& der, std::string_view label) {
    const ZOVBuffer encoded = ZOVKRYUtility::encodeData_BASE64(der, nullptr);
    const std::string_view text = zov::asText(encoded.bytes());
    if (der.isSecure()) out.security = ASN_SECURE;
    const size_t lines = (text.size() + kLineLength - 1) / kLineLength;
    const size_t length = 2 * (label.size() + 6) + kBegin.size() + kEnd.size() + 2 + text.size() + lines;
    // Written in place: appending each line on its own would cost a call or two per 64 characters.
    char* at = reinterpret_cast<char*>(out.appendUninitialized(length));
    const auto put = [&](std::string_view part) { at = std::copy(part.begin(), part.end(), at); };
    put(kBegin), put(" "), put(label), put("-----\n");
    for (size_t start = 0; start < text.size(); start += kLineLength) put(text.substr(start, kLineLength)), put("\n");
    put(kEnd), put(" "), put(label), put("-----\n");
}

void ZOVUtility::pemdump(std::ostream& out, const ZOVASNCBuffer& bytes, const ZOVConstString& label) {
    ZOVASNBuffer text(bytes.security);
    zov::appendPem(text, bytes, label.view());
    out.write(reinterpret_cast<const char*>(text.data), text.data_len);
}
