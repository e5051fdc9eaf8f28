// Capturing and parsing trace records.
#include "support/trace.h"

#include "support/support.h"

#include <stdexcept>

namespace zovtest {
namespace {

// Decodes binary trace records by cutting pieces off the front of a view that all the helpers
// share by reference. Every read goes through take, whose length check turns a truncated record
// into an exception. TraceRecorder parses what a trace hands it, and TraceCapture makes itself the
// agent of the default trace for as long as it lives.
std::string_view take(std::string_view& bytes, size_t count) {
    if (count > bytes.size()) throw std::runtime_error("a trace record is cut short");
    const std::string_view taken = bytes.substr(0, count);
    bytes.remove_prefix(count);
    return taken;
}

uint32_t takeInteger(std::string_view& bytes) {
    uint32_t value = 0;
    // The highest byte comes first: 00 00 01 02 gives 258. Without the cast, a byte from 80 up
    // could be sign-extended and spoil the higher bits.
    for (const char byte : take(bytes, 4)) value = value << 8 | static_cast<unsigned char>(byte);
    return value;
}

TraceRecord takeRecord(std::string_view& bytes) {
    TraceRecord record{};
    for (uint32_t* field :
         {&record.component, &record.seconds, &record.process, &record.thread, &record.event, &record.depth}) {
        *field = takeInteger(bytes);
    }
    // The length is taken off before take runs, so the text is cut from what follows it.
    record.source = take(bytes, takeInteger(bytes));
    record.line = takeInteger(bytes);
    std::string_view field = take(bytes, takeInteger(bytes));
    if (field.empty()) return record;

    // The last 65 bytes are a zero byte and 64 hexadecimal digits, so a field of 70 has 5 bytes of
    // text. In a field shorter than 65 the subtraction wraps to a huge count, which take rejects.
    record.text = take(field, field.size() - 65);
    if (take(field, 1)[0] != '\0' || !field.starts_with("0020515549420001")) {
        throw std::runtime_error("a trace record lacks its extension");
    }
    record.extension = fromHex(field);
    return record;
}

}  // namespace

std::vector<TraceRecord> parseTrace(std::string_view bytes) {
    std::vector<TraceRecord> records;
    while (!bytes.empty()) records.push_back(takeRecord(bytes));
    return records;
}

std::vector<std::string> tracedTexts(const std::vector<TraceRecord>& records) {
    std::vector<std::string> texts;
    for (const TraceRecord& record : records) {
        if (record.thread != 0) texts.push_back(record.text);
    }
    return texts;
}

ZOVBuffer TraceRecorder::operator<<(const ZOVBuffer& bytes) {
    for (const TraceRecord& record : parseTrace(bytesOf(bytes))) {
        records.push_back(record);
        // The record is stored first, so the callback already finds it in records.
        if (onRecord) onRecord(record);
    }
    return bytes;
}

TraceCapture::TraceCapture(unsigned int components, unsigned int events) {
    ZOVTrace::s_defaultTracePtr->setFilter(components, events);
    ZOVTrace::s_defaultTracePtr->setAgent(this);
    // Drops whatever the trace wrote while it was being set up.
    records.clear();
}

TraceCapture::~TraceCapture() {
    if (ZOVTrace* const trace = ZOVTrace::s_defaultTracePtr) {
        // Detached before it is turned off, so the trace keeps no pointer to this dying object.
        trace->setAgent(nullptr);
        trace->turnOff();
    }
}

}  // namespace zovtest
