#pragma once

#include <QString>
#include <QUrl>

namespace corvantis {

// The briefing's inline Markdown (emphasis, strong emphasis, inline code and links) as the
// rich text a label draws. Everything else stays text: heading, list and quote marks as written,
// every character of the agent's text escaped, so no markup of its own ever reaches the label.
// Links are made only for web and mail addresses.
namespace BriefingMarkup {

QString html(const QString& markdown);
// Whether a link may be opened: http, https and mailto addresses only.
bool isOpenable(const QUrl& url);

} // namespace BriefingMarkup
} // namespace corvantis
