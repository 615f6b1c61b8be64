#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <compare>
#include <optional>

namespace corvantis {

// A release version read strictly as Semantic Versioning 2.0.0. The feed is not signed, so its
// version text must never be trusted as a path or ordered loosely: only the exact grammar is
// read (ASCII digits, no leading zeros, no "v"), and ordering follows SemVer precedence, where a
// pre-release sorts before its release and build metadata does not count.
class SemVer {
public:
    // Nothing unless `text` is a whole, strict SemVer version of at most 128 characters.
    static std::optional<SemVer> parse(QStringView text);

    // The version as read; for a strictly read version this is also its canonical form and the
    // name of its folder under versions/ (digits, letters, ".", "-" and "+" only).
    const QString& text() const { return m_text; }
    QString folderName() const { return m_text; }

    bool isPreRelease() const { return !m_preRelease.isEmpty(); }

    // Precedence: less means older. Build metadata is ignored, so 1.0.0+a and 1.0.0+b are
    // equivalent here although their texts differ.
    std::weak_ordering operator<=>(const SemVer& other) const;
    // Exactly the same version text, build metadata included.
    bool operator==(const SemVer& other) const { return m_text == other.m_text; }

private:
    QString m_text;
    QString m_major, m_minor, m_patch; // decimal digits without leading zeros, any length
    QStringList m_preRelease;
};

// Dotted system version numbers ("6.1", "14.5.0"): compared number by number, a missing place
// counting as 0. Only for the system a release needs, never for release versions.
namespace DottedVersion {
int compare(QStringView a, QStringView b);
}

} // namespace corvantis
