#pragma once

#include "ui/task/SampleVault.h"
#include "ui/task/UiStoreFixture.h"

#include "ui/kit/RenderHarness.h"

#include <QColor>

namespace corvantis::test {

// Writes the realistic documents and attachments of SampleVault into `vault`, with `moreTodos`
// after the sample's own tasks.
inline void putSampleVault(const TestVault& vault, const QByteArray& moreTodos = {})
{
    vault.put("memory.md", SampleVault::memory());
    vault.put("todos.md", SampleVault::todos() + moreTodos);
    vault.put("done.md", SampleVault::done());
    vault.put("attachments/3f9a1c2e-outline-sketch.png", SampleVault::picture(QColor(0xEFEEE7), QColor(0x3F5478)));
    vault.put("attachments/8d21b0aa-about-page.png", SampleVault::picture(QColor(0x1A1E27), QColor(0xF5813F)));
    vault.put("attachments/77c0e1d4-error-log.txt", "GET /about.png 404\n");
}

// The galleries' vault: the sample vault in a UiStoreFixture home, drawn with the bundled fonts.
class SampleVaultFixture : public UiStoreFixture {
protected:
    void SetUp() override
    {
        UiStoreFixture::SetUp();
        ASSERT_TRUE(RenderHarness::useBundledFonts());
        putSampleVault(*this);
    }
};

} // namespace corvantis::test
