/*
 * Connects a real CallPanelController to the desk of the base fixture, with fonts, motion time and
 * screen area pinned so that panel tests do not depend on the machine. SetUp builds the controller
 * on an existing desk, and TearDown drops both before motion time runs again. The two record
 * builders start from the base's place() and differ in agent, kind and the fields they fill.
 */
#pragma once

#include "calls/DeskFixture.h"
#include "ui/calls/CallPanel.h"
#include "ui/kit/MotionClock.h"
#include "ui/kit/RenderHarness.h"

namespace corvantis::test {

// A desk whose presenter is the real call panel, placed on a pinned screen area.
class PanelFixture : public DeskFixture {
protected:
    void SetUp() override
    {
        DeskFixture::SetUp();
        // A failure returns from SetUp with controller still null. GoogleTest then skips the test
        // body but still runs TearDown, where reset() on a null pointer does nothing.
        ASSERT_TRUE(RenderHarness::useBundledFonts());
        MotionClock::freeze(0);
        controller = std::make_shared<CallPanelController>(desk.get());
        controller->screenArea = [] { return QRect(0, 0, 1280, 800); };
        desk->setPresenter(controller);
    }
    void TearDown() override
    {
        // The controller was built with a raw pointer to the desk, so the fixture gives up its own
        // reference before it lets the desk go.
        controller.reset();
        desk.reset();
        MotionClock::unfreeze();
    }

    CallRecord richCall(const QString& id, qint64 createdAgo)
    {
        CallRecord r = place(id, createdAgo);
        r.agent = "claude";
        r.kind = CallKind::touchID;
        r.title = "Approve the sign-in with Touch ID";
        r.details = "The prompt is in the Firefox window on the left screen.";
        r.app = "Firefox";
        r.project = "corvantis";
        r.urgent = true;
        return r;
    }
    CallRecord plainCall(const QString& id, qint64 createdAgo)
    {
        CallRecord r = place(id, createdAgo);
        r.agent = "codex";
        r.kind = CallKind::captcha;
        r.title = "Solve the captcha on the deploy page";
        r.phoned = now.addSecs(-30);
        return r;
    }

    CallPanelWindow* panel() const { return controller->panel(); }

    std::shared_ptr<CallPanelController> controller;
};

} // namespace corvantis::test
