#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace corvantis {

// One lesson of learned.md: a belief that turned out false.
struct Learning {
    QString date; // the text of the day heading that holds it
    QString title;
    std::optional<QString> project;
    std::optional<QString> believed;
    std::optional<QString> turnedOut;
    std::optional<QString> soWhat;

    QString id() const { return date + u'|' + title; }
    bool isEmpty() const;

    friend bool operator==(const Learning&, const Learning&) = default;
};

struct LearnedDay {
    QString date;
    QList<Learning> entries;

    QString id() const { return date; }
    friend bool operator==(const LearnedDay&, const LearnedDay&) = default;
};

// The format of learned.md: "# Learned", a free preamble, then "## <day>" sections of entries
// "- title | project: name" with indented "believed:", "turned out:" and "so:" lines.
namespace LearnedParser {

QString header();

QList<LearnedDay> parse(QStringView content);
QStringList lines(const Learning& entry);
// Puts the entry first under its day's heading, or a new day section above the first one.
void insert(const Learning& entry, QStringList& documentLines);
QStringList preamble(const QStringList& documentLines);
QString render(const QStringList& preamble, const QList<LearnedDay>& days);
QStringList seed();
// Adds the server's entries that the local text lacks. Only new entries are inserted; every
// other local line stays as it is, including lines this reader does not understand, so a
// sync never erases what a person wrote by hand.
QString unionOf(const QString& local, const QString& server);

} // namespace LearnedParser

} // namespace corvantis
