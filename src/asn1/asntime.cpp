// The texts of UTCTime and GeneralizedTime (X.680, 46 and 47), and their DER forms (X.690, 11.7 and 11.8).
#include <zov/asn1/asntime.h>

#include <zov/runtime/zovdiagnostics.h>

#include <array>
#include <cstdlib>
#include <utility>

namespace {

constexpr std::size_t kLongestText = 19;

// Wide and signed, so that applying an offset to any caller's fields cannot wrap.
struct Fields {
    long year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    long offsetHours = 0, offsetMinutes = 0;

    bool hasOffset() const { return offsetHours != 0 || offsetMinutes != 0; }

    bool hasValidOffset() const {
        return offsetHours * offsetMinutes >= 0 && std::abs(offsetHours) <= 14 && std::abs(offsetMinutes) <= 59;
    }
};

/// Each operation consumes what it reads, and nothing when it answers false.
class TimeReader {
public:
    explicit TimeReader(zov::Bytes text) : text_(text) {}

    bool atEnd() const { return text_.empty(); }

    bool skip(unsigned char expected) {
        if (text_.empty() || text_.front() != expected) return false;
        text_ = text_.subspan(1);
        return true;
    }

    template <std::size_t Digits = 2>
    bool number(long& field) {
        if (text_.size() < Digits) return false;
        long value = 0;
        for (const unsigned char c : text_.first<Digits>()) {
            if (c < '0' || c > '9') return false;
            value = 10 * value + (c - '0');
        }
        field = value;
        text_ = text_.subspan(Digits);
        return true;
    }

    bool monthToMinute(Fields& time) {
        return number(time.month) && time.month >= 1 && time.month <= 12 && number(time.day) && number(time.hour) &&
               number(time.minute);
    }

    /// The digits after a decimal mark. Those beyond the third count for nothing.
    bool fraction(Fields& time) {
        long digit = 0;
        if (!number<1>(digit)) return false;
        time.millisecond = 100 * digit;
        for (long weight = 10; number<1>(digit); weight /= 10) time.millisecond += weight * digit;
        return true;
    }

    bool closingZone(Fields& time) {
        if (skip('Z')) return atEnd();
        const bool west = skip('-');
        if (!(west || skip('+')) || !number(time.offsetHours) || !number(time.offsetMinutes)) return false;
        if (west) {
            time.offsetHours = -time.offsetHours;
            time.offsetMinutes = -time.offsetMinutes;
        }
        return atEnd();
    }

private:
    zov::Bytes text_;
};

bool parseUtcTime(zov::Bytes text, Fields& time) {
    TimeReader reader(text);
    if (!reader.number(time.year) || !reader.monthToMinute(time)) return false;
    time.year += time.year < 50 ? 2000 : 1900;
    reader.number(time.second);  // BER may leave the seconds out.
    return reader.closingZone(time);
}

bool parseGeneralizedTime(zov::Bytes text, Fields& time) {
    if (text.size() > kLongestText) return false;
    TimeReader reader(text);
    if (!reader.number<4>(time.year) || !reader.monthToMinute(time) || !reader.number(time.second)) return false;
    if ((reader.skip('.') || reader.skip(',')) && !reader.fraction(time)) return false;
    if (!reader.atEnd()) return reader.closingZone(time);
    time.offsetHours = ZOVASNGeneralizedTime::kLocalTime;
    return true;
}

long daysInMonth(const Fields& time) {
    static constexpr std::array<unsigned char, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (time.month < 1 || time.month > 12) return 0;
    const bool leap = time.year % 4 == 0 && (time.year % 100 != 0 || time.year % 400 == 0);
    return time.month == 2 && leap ? 29 : kDays[time.month - 1];
}

// One carry is enough, since an offset is less than a day.
void carry(long& field, long modulus, long& next) {
    if (field < 0) {
        field += modulus;
        --next;
    } else if (field >= modulus) {
        field -= modulus;
        ++next;
    }
}

bool convertToUtc(Fields& time) {
    if (!time.hasOffset()) return true;
    if (!time.hasValidOffset()) return false;
    time.hour -= std::exchange(time.offsetHours, 0);
    time.minute -= std::exchange(time.offsetMinutes, 0);
    carry(time.minute, 60, time.hour);
    carry(time.hour, 24, time.day);
    if (time.day == 0) {
        if (--time.month == 0) {
            time.month = 12;
            --time.year;
        }
        time.day = daysInMonth(time);
    } else if (time.day > daysInMonth(time)) {
        time.day = 1;
        if (++time.month == 13) {
            time.month = 1;
            ++time.year;
        }
    }
    return true;
}

/// Builds a text, and remembers whether a number did not fit its digits.
class TimeWriter {
public:
    void put(char c) { text_[length_++] = static_cast<unsigned char>(c); }

    void number(long value, unsigned int digits = 2) {
        fits_ = fits_ && value >= 0;
        for (unsigned int i = digits; i-- > 0; value /= 10) text_[length_ + i] = '0' + value % 10;
        fits_ = fits_ && value == 0;
        length_ += digits;
    }

    void monthToSecond(const Fields& time) {
        for (const long field : {time.month, time.day, time.hour, time.minute, time.second}) number(field);
    }

    /// DER has no trailing zeros, and no fraction of zero.
    void fraction(long millisecond) {
        if (millisecond == 0) return;
        put('.');
        unsigned int digits = 3;
        for (; digits > 1 && millisecond % 10 == 0; --digits) millisecond /= 10;
        number(millisecond, digits);
    }

    void zone(const Fields& time) {
        if (!time.hasOffset()) return put('Z');
        put(time.offsetHours < 0 || time.offsetMinutes < 0 ? '-' : '+');
        number(std::abs(time.offsetHours));
        number(std::abs(time.offsetMinutes));
    }

    int storeIn(ZOVASNOctetString& target) const {
        return fits_ ? target.set_value(text_.data(), length_) : refuse(target);
    }

    static int refuse(ZOVASNOctetString& target) {
        target.empty();
        return ASN_INVALID_VALUE;
    }

private:
    std::array<unsigned char, kLongestText> text_{};
    unsigned int length_ = 0;
    bool fits_ = true;
};

int storeUtcTime(ZOVASNOctetString& target, Fields time) {
    if (time.year < 1950 || time.year > 2049 || !time.hasValidOffset()) return TimeWriter::refuse(target);
    TimeWriter writer;
    writer.number(time.year % 100);
    writer.monthToSecond(time);
    writer.zone(time);
    return writer.storeIn(target);
}

int storeGeneralizedTime(ZOVASNOctetString& target, Fields time) {
    if (time.year > 9999 || !convertToUtc(time)) return TimeWriter::refuse(target);
    TimeWriter writer;
    writer.number(time.year, 4);
    writer.monthToSecond(time);
    writer.fraction(time.millisecond);
    writer.zone(time);
    return writer.storeIn(target);
}

template <auto parse>
int checkDecoded(ZOVASNOctetString& target, zov::Bytes text) {
    if (Fields time; parse(text, time)) return 0;
    target.empty();
    return ASN_INVALID_ENCODING;
}

template <auto parse, auto store>
int rewriteAsDer(ZOVASNOctetString& target) {
    if (!target.is_valid(false)) return ASN_VALUE_NOT_SET;
    if (!target.is_present()) return 0;
    Fields time;
    if (!parse(target.bytes(), time)) return ASN_INVALID_ENCODING;
    return convertToUtc(time) ? store(target, time) : ASN_INVALID_VALUE;
}

void deliver(const Fields& time, unsigned int& year, unsigned int& month, unsigned int& day, unsigned int& hour,
             unsigned int& minute, unsigned int& second, int& offsetHours, int& offsetMinutes) {
    year = static_cast<unsigned int>(time.year);
    month = static_cast<unsigned int>(time.month);
    day = static_cast<unsigned int>(time.day);
    hour = static_cast<unsigned int>(time.hour);
    minute = static_cast<unsigned int>(time.minute);
    second = static_cast<unsigned int>(time.second);
    offsetHours = static_cast<int>(time.offsetHours);
    offsetMinutes = static_cast<int>(time.offsetMinutes);
}

}  // namespace

int ZOVASNUTCTime::set_value(unsigned int year, unsigned int month, unsigned int day, unsigned int hour,
                             unsigned int minute, unsigned int second, int offsetHours, int offsetMinutes) {
    return storeUtcTime(*this, {year, month, day, hour, minute, second, 0, offsetHours, offsetMinutes});
}

int ZOVASNUTCTime::get_value(unsigned int& year, unsigned int& month, unsigned int& day, unsigned int& hour,
                             unsigned int& minute, unsigned int& second, int& offsetHours, int& offsetMinutes) const {
    if (!is_present()) return ASN_VALUE_NOT_SET;
    Fields time;
    if (!parseUtcTime(content().bytes(), time)) return ASN_INVALID_ENCODING;
    deliver(time, year, month, day, hour, minute, second, offsetHours, offsetMinutes);
    return 0;
}

int ZOVASNUTCTime::decode_value(ZOVASNCBuffer& in, unsigned int length) {
    ZOV_RETURN_IF_ERROR(ZOVASNOctetString::decode_value(in, length));
    return checkDecoded<parseUtcTime>(*this, content().bytes());
}

int ZOVASNUTCTime::normalize() { return rewriteAsDer<parseUtcTime, storeUtcTime>(*this); }

int ZOVASNGeneralizedTime::set_value(unsigned int year, unsigned int month, unsigned int day, unsigned int hour,
                                     unsigned int minute, unsigned int second, unsigned int millisecond,
                                     int offsetHours, int offsetMinutes) {
    return storeGeneralizedTime(*this,
                                {year, month, day, hour, minute, second, millisecond, offsetHours, offsetMinutes});
}

int ZOVASNGeneralizedTime::get_value(unsigned int& year, unsigned int& month, unsigned int& day, unsigned int& hour,
                                     unsigned int& minute, unsigned int& second, unsigned int& millisecond,
                                     int& offsetHours, int& offsetMinutes) const {
    Fields time;
    if (!is_present() || !parseGeneralizedTime(content().bytes(), time)) return ASN_INVALID_ENCODING;
    deliver(time, year, month, day, hour, minute, second, offsetHours, offsetMinutes);
    millisecond = static_cast<unsigned int>(time.millisecond);
    return 0;
}

int ZOVASNGeneralizedTime::decode_value(ZOVASNCBuffer& in, unsigned int length) {
    ZOV_RETURN_IF_ERROR(ZOVASNOctetString::decode_value(in, length));
    return checkDecoded<parseGeneralizedTime>(*this, content().bytes());
}

int ZOVASNGeneralizedTime::normalize() { return rewriteAsDer<parseGeneralizedTime, storeGeneralizedTime>(*this); }
