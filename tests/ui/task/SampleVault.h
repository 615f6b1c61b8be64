/*
 * Builds the sample vault's contents in memory: three text documents as UTF-8 bytes, and a PNG
 * drawn at run time. Nothing here touches the disk; putSampleVault writes the results under their
 * file names. The texts lean on each other, so a change in one may need a change in another: the
 * projects named on tasks are listed in the memory text, and the two ticked tasks recur in the
 * done log. The dates are fixed and centre on 2026-03-10, so they only make sense with a clock set
 * to that day.
 */
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>

// A vault as a person who works beside agents has it on a Tuesday morning: forty tasks over five
// projects with deadlines, priorities, steps, notes, attachments, a running timer, reminders,
// repeats, agents' tasks and tasks carried for days; a done log with two entries today.
namespace corvantis::test::SampleVault {

inline QByteArray memory()
{
    // Adjacent literals join into one string, so every line carries its own \n; the doubled ones
    // make the blank lines between sections.
    return "# Memory\n\n## Projects\n"
           "- Website relaunch | priority: 1 | deadline: 2026-03-20\n"
           "- Q1 taxes | priority: 2\n"
           "- Writing | priority: 3\n"
           "- Home\n- Health\n\n"
           "## Settings\ndaily_capacity: 6h\ndeep_work: 8-12\nlight: 12-16\nadmin: 16-19\n";
}

// One task per line, its fields set off by " | ". Lines indented by two spaces belong to the task
// above them, as steps or plain notes, so a task inserted between would take them over.
inline QByteArray todos()
{
    // Read on 2026-03-10, the invoice export is a day overdue and the pricing page is due. At
    // 09:30 the latter's timer has run 25 minutes on top of the 20 spent, 45 of its 90.
    const QStringList lines{
        "# Todos",
        "",
        "- [ ] Ship the pricing page copy | project: Website relaunch | effort: 1h 30m | deadline: 2026-03-10 | priority: 1 | timer: 2026-03-10 09:05 | spent: 20m",
        "  * [x] Draft headline options",
        "  * [x] Get numbers from finance",
        "  * [ ] Tighten the FAQ",
        "  Keep it under 400 words; the legal footer stays as it is.",
        "- [ ] Review Claude's migration PR for the signup flow | project: Website relaunch | effort: 45m | by: claude | started: 2026-03-09",
        "  Branch: feat/signup-v2 — check the email verification path first.",
        "- [ ] Call the accountant about the VAT return | project: Q1 taxes | effort: 30m | deadline: 2026-03-12 | priority: 2 | remind: 2026-03-10 14:00",
        "- [ ] Export February invoices | project: Q1 taxes | effort: 45m | deadline: 2026-03-09",
        "- [ ] Standup notes | effort: 15m | repeat: weekdays | block: admin",
        "- [ ] Reply to the hosting provider's renewal email | effort: 15m | project: Website relaunch",
        "- [ ] Outline the essay on calm software | project: Writing | effort: 2h | block: deep | attach: attachments/3f9a1c2e-outline-sketch.png",
        "  First pass only: three sections, one sentence each.",
        "- [ ] Book the dentist | project: Health | effort: 15m | remind: 2026-03-11 09:00",
        "- [ ] Water the plants | project: Home | effort: 15m | repeat: every 3d",
        "- [ ] Fix the broken image on the About page | project: Website relaunch | effort: 30m | by: codex | attach: attachments/8d21b0aa-about-page.png; attachments/77c0e1d4-error-log.txt",
        "- [ ] Read the onboarding research summary | project: Website relaunch | effort: 1h",
        "- [ ] Renew the car insurance | project: Home | effort: 30m | deadline: 2026-03-16",
        "- [ ] Draft the newsletter intro | project: Writing | effort: 45m",
        "- [ ] Sort receipts from January | project: Q1 taxes | effort: 1h | carried: 4",
        "- [ ] Replace the hallway light bulb | project: Home | effort: 15m | carried: 8",
        "- [ ] Try the new running route | project: Health | effort: 45m | repeat: mon,wed,fri",
        "- [ ] Write alt texts for the gallery | project: Website relaunch | effort: 1h",
        "- [ ] Clean up the Figma components | project: Website relaunch | effort: 2h | carried: 3",
        "  * [ ] Buttons",
        "  * [ ] Cards",
        "  * [ ] Navigation",
        "- [ ] Ask Sam about the logo files | project: Website relaunch | effort: 15m",
        "- [ ] Check the depreciation table | project: Q1 taxes | effort: 30m",
        "- [ ] Pick a date for the team lunch | effort: 15m",
        "- [ ] Research standing desks | project: Home | carried: 9",
        "  side note: the one from the office list looked solid",
        "- [ ] Back up the photo library | project: Home | effort: 1h",
        "- [ ] Edit the interview transcript | project: Writing | effort: 1h 30m",
        "- [ ] Schedule the physio follow-up | project: Health | effort: 15m",
        "- [ ] Update the README of the side project | effort: 30m",
        "- [ ] Compare hosting costs for next year | project: Website relaunch | effort: 1h",
        "- [ ] File the home-office deduction form | project: Q1 taxes | effort: 45m | deadline: 2026-03-31",
        "- [ ] Plan the spring garden beds | project: Home | effort: 1h | defer: 2026-03-14",
        "- [ ] Learn the new CI pipeline | effort: 2h",
        "- [ ] Prepare questions for the user interviews | project: Website relaunch | effort: 45m",
        "- [ ] Revise chapter two | project: Writing | effort: 3h",
        "- [ ] Order new running shoes | project: Health | effort: 15m",
        "- [ ] Collect feedback on the new homepage | project: Website relaunch | effort: 30m",
        "- [ ] Clear out the garage shelf | project: Home | effort: 2h",
        "- [ ] Sketch the podcast idea | project: Writing | effort: 30m",
        "- [x] Morning pages | effort: 15m | done: 2026-03-10T08:10",
        "- [x] Send the invoice to Acme | project: Q1 taxes | effort: 15m | done: 2026-03-10T08:40",
        "",
    };
    // The empty last entry makes the text end in a newline. Without it, the first task
    // putSampleVault appends would run into the last ticked line.
    return lines.join(u'\n').toUtf8();
}

inline QByteArray done()
{
    return "# Done\n\n## 2026-03-10\n- [x] Morning pages | effort: 15m | at: 08:10\n"
           "- [x] Send the invoice to Acme | project: Q1 taxes | effort: 15m | at: 08:40\n\n"
           "## 2026-03-09\n- [x] Weekly review | effort: 30m | at: 17:20\n> closed 18:02\n";
}

// A small picture to stand for an attached screenshot.
inline QByteArray picture(const QColor& a, const QColor& b)
{
    QImage image(240, 160, QImage::Format_RGB32);
    QPainter p(&image);
    // A new QImage has undefined pixels, so the whole area is painted before the bars.
    p.fillRect(image.rect(), a);
    p.fillRect(QRect(24, 24, 120, 20), b);
    // lighter(130) scales the HSV value by 1.3: 0x3F5478 goes from 120 to 156. For 0xF5813F, 245
    // would pass 255, so the value stops there and saturation drops instead.
    p.fillRect(QRect(24, 60, 190, 10), b.lighter(130));
    p.fillRect(QRect(24, 80, 160, 10), b.lighter(130));
    // Ends painting before the image is read for saving; the painter would otherwise stay active
    // until the function returns.
    p.end();
    QByteArray png;
    // The buffer writes straight into png and does not own it, so png is declared first and
    // outlives it.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file suffix to infer it from.
    image.save(&buffer, "PNG");
    return png;
}

} // namespace corvantis::test::SampleVault
