#pragma once

#include <QString>
#include <QStringView>

// briefing.md is often hard-wrapped by the agent that writes it; the day panel shows it
// reflowed (one line per paragraph, item and heading) or folded to its first sentence.
namespace corvantis::BriefingText {

QString reflow(QStringView text);
QString lead(QStringView text);

} // namespace corvantis::BriefingText
