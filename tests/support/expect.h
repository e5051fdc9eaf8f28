// Assertions about the library's exceptions and texts.
#pragma once

#include "support/support.h"

#include <zov/runtime/zovexception.h>

#include <gtest/gtest.h>

#include <optional>

namespace zovtest {

/// Succeeds when `action` throws a `Kind` with this code and, if one is given, this message.
template <class Kind, class Action>
testing::AssertionResult throws(Action&& action, int code, std::optional<std::string_view> message = {}) {
    try {
        action();
    } catch (const ZOVException& e) {
        if (dynamic_cast<const Kind*>(&e) && e.getError() == code && (!message || e.getMessage().view() == *message)) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure() << "threw " << e.getInstanceName().view() << " " << e.getError() << " \""
                                           << e.getMessage().view() << "\"";
    }
    return testing::AssertionFailure() << "threw nothing";
}

/// Succeeds when `text` holds `part`, and shows both when it does not.
inline testing::AssertionResult mentions(std::string_view text, std::string_view part) {
    if (text.find(part) != std::string_view::npos) return testing::AssertionSuccess();
    return testing::AssertionFailure() << '"' << part << "\" is not in: " << text;
}

}  // namespace zovtest

/// EXPECT_ZOV_THROW(statement, ZOVASNException, code[, message])
#define EXPECT_ZOV_THROW(statement, Kind, ...) EXPECT_TRUE(zovtest::throws<Kind>([&] { statement; }, __VA_ARGS__))
