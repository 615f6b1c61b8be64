#pragma once

#include "support/ServiceRig.h"
#include "AccountPrinters.h"

#include <QTest>
#include <gtest/gtest.h>
#include <functional>
#include <optional>

// The account tests sign in against the shared service rig (support/ServiceRig.h).
namespace corvantis::test {

// Waits for an asynchronous account call's answer.
inline bool awaitCall(const std::function<void(std::function<void(bool)>)>& call)
{
    std::optional<bool> result;
    call([&](bool ok) { result = ok; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 5000));
    return result.value_or(false);
}

} // namespace corvantis::test
