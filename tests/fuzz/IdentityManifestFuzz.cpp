// Identity manifests fetched from the server and published to it. A fetched text is accepted
// only when it keeps every rule, and what is accepted publishes again as canonical text that
// reads back the same (files in path order) and encodes to itself. A manifest this device
// builds and publishes reads back as it was built whenever it keeps the rules.
#include "support/FuzzInput.h"

#include "sync/IdentityManifest.h"
#include "util/DocSyncHash.h"

#include <QSet>
#include <algorithm>

using namespace corvantis;
using namespace corvantis::fuzz;

namespace {

IdentityManifest sortedByPath(IdentityManifest m)
{
    std::stable_sort(m.files.begin(), m.files.end(), [](const IdentityManifest::File& a, const IdentityManifest::File& b) {
        return a.path.toUcs4() < b.path.toUcs4();
    });
    return m;
}

QString described(const IdentityManifest& m)
{
    return m.encoded().value_or(QStringLiteral("(does not encode)"));
}

// Publishing and fetching again gives the manifest back, and its text is a fixed point.
void checkRoundTrip(const IdentityManifest& m, const QString& detail)
{
    const auto text = m.encoded();
    FUZZ_CHECK_MSG(text.has_value(), detail);
    const auto back = IdentityManifest::decode(*text, m.scope);
    FUZZ_CHECK_MSG(back.has_value(), detail + QStringLiteral("\nencoded ") + shown(*text));
    FUZZ_CHECK_MSG(*back == sortedByPath(m), detail + QStringLiteral("\nencoded ") + shown(*text)
                                                 + QStringLiteral("\nread back ") + shown(described(*back)));
    FUZZ_CHECK_MSG(back->encoded() == text, detail + QStringLiteral("\nencoded ") + shown(*text));
}

QString hexHash(FuzzInput& in)
{
    static const char digits[] = "0123456789abcdef";
    QString h;
    for (int i = 0; i < 8; ++i)
        h.append(QLatin1Char(digits[in.pick(16)]));
    return h;
}

bool keepsTheRules(const IdentityManifest& m)
{
    QSet<QString> paths, ids;
    for (const IdentityManifest::File& f : m.files) {
        if (f.path.isEmpty() || paths.contains(f.path) || f.docRev < 0)
            return false;
        paths.insert(f.path);
        QStringList joined;
        for (const IdentityManifest::Entry& e : f.ids) {
            if (e.id.isEmpty() || e.id.toUtf8().size() > 256 || ids.contains(e.id))
                return false;
            if (e.hash.size() != 8 || !std::all_of(e.hash.cbegin(), e.hash.cend(), [](QChar c) {
                    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
                }))
                return false;
            for (char32_t c : e.id.toUcs4()) {
                const auto cat = QChar::category(c);
                if (cat == QChar::Other_Control || cat == QChar::Other_Format)
                    return false;
            }
            ids.insert(e.id);
            joined.append(e.id);
        }
        for (auto it = f.epochs.cbegin(); it != f.epochs.cend(); ++it)
            if (it.key() != QString::number(it.key().toLongLong()) || it.key().toLongLong() < 0
                || it.key().toLongLong() >= qint64(f.ids.size()) || it.value() < 0)
                return false;
        if (f.idx && *f.idx != DocSync::hash(joined.join(u'\n')))
            return false;
    }
    return true;
}

// A manifest as a device builds one: the choices steer sizes and forms, the fields give the
// scope, paths and ids.
IdentityManifest built(FuzzInput& in)
{
    IdentityManifest m;
    m.scope = in.text();
    const int files = in.pick(4);
    for (int i = 0; i < files; ++i) {
        IdentityManifest::File f;
        f.path = in.text();
        f.docRev = qint64(in.byte()) - 2;
        const int ids = in.pick(6);
        QStringList joined;
        for (int k = 0; k < ids; ++k) {
            const QString id = in.text();
            f.ids.push_back({id, in.pick(8) == 0 ? in.text() : hexHash(in)});
            joined.append(id);
        }
        const int epochs = in.pick(3);
        for (int k = 0; k < epochs; ++k)
            f.epochs.insert(QString::number(in.pick(8)), qint64(in.byte()) - 4);
        switch (in.pick(3)) {
        case 0: break;
        case 1: f.idx = DocSync::hash(joined.join(u'\n')); break;
        default: f.idx = in.text(); break;
        }
        m.files.push_back(std::move(f));
    }
    return m;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    if (in.pick(2) == 0) {
        const QString scope = in.text();
        const QString text = QString::fromUtf8(in.rest());
        const auto m = IdentityManifest::decode(text, scope);
        if (m) {
            FUZZ_CHECK(m->scope == scope && m->v == 1);
            FUZZ_CHECK(text.toUtf8().size() <= IdentityManifest::maxBytes);
            FUZZ_CHECK_MSG(keepsTheRules(*m), shown(text));
            checkRoundTrip(*m, QStringLiteral("fetched ") + shown(text));
        }
        return 0;
    }
    const IdentityManifest m = built(in);
    if (keepsTheRules(m))
        checkRoundTrip(m, QStringLiteral("built ") + shown(described(m)));
    else if (const auto text = m.encoded())
        FUZZ_CHECK_MSG(!IdentityManifest::decode(*text, m.scope), QStringLiteral("a manifest that breaks a rule was accepted: ") + shown(*text));
    return 0;
}
