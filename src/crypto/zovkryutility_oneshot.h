// The frame that the one-shot operations of ZOVKRYUtility share:
//
//     const zov::OneShot frame(__func__, factory);
//     return frame.own(frame->make_SHA1WithRSA_SignatureAlgorithm(key))->signData(data);
#pragma once

#include <zov/crypto/zovkryutility.h>
#include <zov/runtime/zovtrace.h>

#include <memory>
#include <optional>

namespace zov {

/// How an operation departs from the usual frame.
struct OneShotStyle {
    /// A refusal has the operation's name as its message, rather than none.
    bool namedRefusal = false;
    /// With a null factory the trace shows a second call, with the default factory, inside the first.
    bool callAgain = true;
    bool traced = true;
};

/// Traces an operation from here to the end of the scope, and chooses its factory.
class OneShot {
public:
    /// `name` is kept, not copied. Throws if `factory` is null and there is no default.
    OneShot(const char* name, const ZOVKRYAlgorithmFactory* factory, OneShotStyle style = {},
            int line = __builtin_LINE());

    /// The factory to ask.
    const ZOVKRYAlgorithmFactory& operator*() const { return *factory_; }
    const ZOVKRYAlgorithmFactory* operator->() const { return factory_; }

    /// Takes what a maker returned, and refuses if that is null.
    template <class Algorithm>
    std::unique_ptr<Algorithm> own(Algorithm* made, int line = __builtin_LINE()) const {
        if (!made) refuse(line);
        return std::unique_ptr<Algorithm>(made);
    }
    /// Throws ZOVKRYException with ZOVKRY_ERR_ALGORITHM_NOT_SUPPORTED.
    [[noreturn]] void refuse(int line = __builtin_LINE()) const;

private:
    const ZOVKRYAlgorithmFactory* factory_;
    const char* refusal_;
    std::optional<ZOVTraceSentry> call_;
    std::optional<ZOVTraceSentry> callAgain_;
};

}  // namespace zov
