#pragma once

#include <QString>
#include <Qt>

// Text from the vault, an agent or the service, shown exactly as written. Qt guesses whether a
// label's or a tooltip's text is markup (Qt::mightBeRichText) and then draws "<b>" as bold,
// "&amp;" as "&" and "<img src=...>" as a picture read from a local file; a menu item eats a
// lone "&" as its keyboard mnemonic. Text nobody on this computer wrote goes through here.
namespace corvantis::PlainText {

// A tooltip that shows `text` as written, also when it looks like markup.
QString toolTip(const QString& text);

// A menu item's text that shows `text` as written: each "&" is doubled.
QString menuText(const QString& text);

// Whether Qt draws `text` as markup in a label of the given format (tooltips are AutoText).
bool drawnAsMarkup(const QString& text, Qt::TextFormat format = Qt::AutoText);

} // namespace corvantis::PlainText
