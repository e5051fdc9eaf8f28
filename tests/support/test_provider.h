// A crypto provider that records what it is asked and answers as a test tells it to.
#pragma once

#include "support/support.h"

#include <zov/crypto/zovkryalgorithmfactory.h>
#include <zov/crypto/zovkrymakers.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <utility>

namespace zovtest {

/// Every maker notes its own name and returns what `answer` gives for it. Any thread may call a maker.
class TestProvider : public ZOVKRYAlgorithmFactory {
public:
    /// Gives a new object of the maker's interface, or null, or throws.
    using Answer = std::function<ZOVKRYAlgorithm*(std::string_view maker)>;

    /// The name is both its instance name and its kind. Without an answer it offers nothing.
    explicit TestProvider(std::string name, Answer answer = {}) : answer(std::move(answer)), name_(std::move(name)) {
        ++alive;
    }
    ~TestProvider() override { --alive; }

    TestProvider* duplicate() const override { return new TestProvider(name_, answer); }
    bool isKindOf(const ZOVString& kind) const override {
        return kind.view() == name_ || ZOVKRYAlgorithmFactory::isKindOf(kind);
    }
    ZOVString getInstanceName() const override { return name_.c_str(); }

#define ZOVTEST_MAKER(Kind, name, ID, parameters, arguments)                    \
    ZOVKRY##Kind##Algorithm* name parameters const override {                   \
        ignore arguments;                                                       \
        ZOVKRYAlgorithm* const made = ask(#name);                               \
        return made ? &dynamic_cast<ZOVKRY##Kind##Algorithm&>(*made) : nullptr; \
    }
    ZOV_KRY_MAKERS(ZOVTEST_MAKER)
#undef ZOVTEST_MAKER

    /// The makers called since the last time, in order.
    std::vector<std::string> takeRequests() const {
        const std::lock_guard lock(mutex_);
        return std::exchange(requests_, {});
    }

    Answer answer;
    /// How many test providers exist.
    static inline std::atomic<int> alive{0};

private:
    template <class... Arguments>
    static void ignore(const Arguments&...) {}

    ZOVKRYAlgorithm* ask(const char* maker) const {
        {
            const std::lock_guard lock(mutex_);
            requests_.emplace_back(maker);
        }
        return answer ? answer(maker) : nullptr;
    }

    std::string name_;
    mutable std::mutex mutex_;
    mutable std::vector<std::string> requests_;
};

/// A "digest" that shows where it came from and what it was given: "<label>(<data>)".
class LabelDigest : public ZOVKRYDigestAlgorithm {
public:
    explicit LabelDigest(std::string_view label) : label_(label) { ++alive; }
    ~LabelDigest() override { --alive; }

    ZOVBuffer digestData(const ZOVASNCBuffer& data) override { return bufferOf(label_ + "(" + bytesOf(data) + ")"); }
    void digestDataInit() override { input_.clear(); }
    void digestDataUpdate(const ZOVASNCBuffer& data) override { input_ += bytesOf(data); }
    ZOVBuffer digestDataFinal() override { return digestData(viewOf(input_)); }

    /// How many of them exist.
    static inline std::atomic<int> alive{0};

private:
    std::string label_;
    std::string input_;
};

/// An answer that serves every digest and keyed digest with a LabelDigest of the maker's name, and nothing else.
inline ZOVKRYAlgorithm* allDigests(std::string_view maker) {
    return maker.ends_with("DigestAlgorithm") ? new LabelDigest(maker) : nullptr;
}

}  // namespace zovtest
