#pragma once

#include "ui/task/SampleVault.h"
#include "ui/task/UiStoreFixture.h"

#include "ui/kit/RenderHarness.h"

#include <QColor>

namespace corvantis::test {

// The galleries' vault: the realistic documents and attachments of SampleVault in a UiStoreFixture
// home, drawn with the bundled fonts.
class SampleVaultFixture : public UiStoreFixture {
protected:
    void SetUp() override
    {
        UiStoreFixture::SetUp();
        ASSERT_TRUE(RenderHarness::useBundledFonts());
        put("memory.md", SampleVault::memory());
        put("todos.md", SampleVault::todos());
        put("done.md", SampleVault::done());
        put("attachments/3f9a1c2e-outline-sketch.png", SampleVault::picture(QColor(0xEFEEE7), QColor(0x3F5478)));
        put("attachments/8d21b0aa-about-page.png", SampleVault::picture(QColor(0x1A1E27), QColor(0xF5813F)));
        put("attachments/77c0e1d4-error-log.txt", "GET /about.png 404\n");
    }
};

} // namespace corvantis::test
