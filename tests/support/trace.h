// Reading trace records, without the library's help.
#pragma once

#include <zov/runtime/zovtrace.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zovtest {

struct TraceRecord {
    uint32_t component, seconds, process, thread, event, depth, line;
    std::string source;
    std::string text;
    std::string extension;  ///< Decoded from its hexadecimal form.
};

/// Throws std::runtime_error unless the bytes are whole, well-formed records to the very end.
std::vector<TraceRecord> parseTrace(std::string_view bytes);
/// The texts of the records, leaving out those that a trace writes about itself.
std::vector<std::string> tracedTexts(const std::vector<TraceRecord>& records);

/// An agent that keeps the records it is given.
class TraceRecorder : public ZOVAgent {
public:
    using ZOVAgent::operator();
    using ZOVAgent::operator<<;
    int operator()() const override { return 0; }
    ZOVBuffer operator<<(const ZOVBuffer& bytes) override;

    std::vector<std::string> texts() const { return tracedTexts(records); }

    std::vector<TraceRecord> records;
    std::function<void(const TraceRecord&)> onRecord;
};

/// Records the default trace to the end of the scope.
class TraceCapture : public TraceRecorder {
public:
    explicit TraceCapture(unsigned int components = ZOVTrace::ALL, unsigned int events = ZOVTrace::ALL);
    ~TraceCapture() override;
};

}  // namespace zovtest
