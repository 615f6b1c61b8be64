/*
 * Reads and writes a JSON manifest that gives each file's blocks an id and a fingerprint by
 * position, and tells whether it still fits a given list of blocks. Decoding first checks the JSON
 * shape, then the rules between values, and one failure refuses the whole manifest. Encoding
 * writes the members as they are held and repeats none of those checks. A caller picks a file's
 * entry by name and asks it whether it describes the blocks at hand before relying on positions.
 */
#include "sync/IdentityManifest.h"

#include "util/DocSyncHash.h"
#include "util/StrictJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>
#include <algorithm>

namespace corvantis {

namespace {

bool isHexFingerprint(const QString& h)
{
    if (h.size() != 8)
        return false;
    for (QChar c : h)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    return true;
}

bool isCleanId(const QString& id)
{
    // The limit counts UTF-8 bytes, not characters, so 128 two-byte letters just fit.
    if (id.isEmpty() || id.toUtf8().size() > 256)
        return false;
    // Walking code points rather than QChars gives a surrogate pair its real category.
    for (char32_t c : id.toUcs4()) {
        const auto cat = QChar::category(c);
        if (cat == QChar::Other_Control || cat == QChar::Other_Format)
            return false;
    }
    return true;
}

// A position written exactly as the decimal text of a number: "01", "+1" and "1.0" are not.
std::optional<qint64> position(const QString& key)
{
    // At most 18 digits keeps the sum below within qint64 without an overflow check; "0" itself
    // passes, since only longer keys may not start with a zero.
    if (key.isEmpty() || key.size() > 18 || (key.size() > 1 && key.front() == u'0'))
        return std::nullopt;
    qint64 v = 0;
    for (QChar c : key) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}

// Covers the ids and their order, not the fingerprints. The line break is an unambiguous separator
// because isCleanId refuses control characters, and decode runs that check on a file's ids before
// comparing this hash.
QString indexHash(const std::vector<IdentityManifest::Entry>& ids)
{
    QStringList joined;
    joined.reserve(qsizetype(ids.size()));
    for (const auto& e : ids)
        joined.append(e.id);
    return DocSync::hash(joined.join(u'\n'));
}

std::optional<IdentityManifest::File> decodeFile(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    StrictJson::Reader r(o);
    IdentityManifest::File f;
    f.path = r.text(QStringLiteral("path"));
    f.docRev = r.integer(QStringLiteral("doc_rev"));
    f.idx = r.optionalText(QStringLiteral("idx"));
    const QJsonValue ids = o.value(QStringLiteral("ids"));
    const QJsonValue epochs = o.value(QStringLiteral("epochs"));
    if (!r.ok() || !ids.isArray() || !epochs.isObject())
        return std::nullopt;
    const QJsonArray list = ids.toArray();
    f.ids.reserve(size_t(list.size()));
    for (const QJsonValue& e : list) {
        if (!e.isArray())
            return std::nullopt;
        const QJsonArray pair = e.toArray();
        if (pair.size() != 2 || !pair[0].isString() || !pair[1].isString())
            return std::nullopt;
        f.ids.push_back({pair[0].toString(), pair[1].toString()});
    }
    // Epoch keys are taken as they come here; decode checks them once the number of ids is known.
    const QJsonObject map = epochs.toObject();
    StrictJson::Reader values(map);
    for (auto it = map.begin(); it != map.end(); ++it)
        f.epochs.insert(it.key(), values.integer(it.key()));
    if (!values.ok())
        return std::nullopt;
    return f;
}

} // namespace

std::optional<IdentityManifest> IdentityManifest::decode(const QString& text, const QString& scope)
{
    const QByteArray bytes = text.toUtf8();
    // Measured in UTF-8 bytes and before parsing, so an oversized text costs no JSON tree; exactly
    // maxBytes is still accepted.
    if (bytes.size() > maxBytes)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    StrictJson::Reader r(o);
    IdentityManifest m;
    m.v = r.integer(QStringLiteral("v"));
    m.scope = r.text(QStringLiteral("scope"));
    const QJsonValue files = o.value(QStringLiteral("files"));
    if (!r.ok() || !files.isArray())
        return std::nullopt;
    for (const QJsonValue& f : files.toArray()) {
        auto file = decodeFile(f);
        if (!file)
            return std::nullopt;
        m.files.push_back(std::move(*file));
    }
    if (m.v != 1 || m.scope != scope)
        return std::nullopt;
    QSet<QString> paths;
    for (const File& f : m.files) {
        if (paths.contains(f.path))
            return std::nullopt;
        paths.insert(f.path);
    }
    // Shared by all files: an id may occur once in the whole manifest, not once per file.
    QSet<QString> seen;
    for (const File& f : m.files) {
        if (f.docRev < 0 || f.path.isEmpty())
            return std::nullopt;
        for (const Entry& e : f.ids) {
            if (!isCleanId(e.id) || seen.contains(e.id) || !isHexFingerprint(e.hash))
                return std::nullopt;
            seen.insert(e.id);
        }
        for (auto it = f.epochs.cbegin(); it != f.epochs.cend(); ++it) {
            // Epochs may be given for some positions only, but each must point at an id: with
            // three ids, "0" to "2" pass and "3" is refused.
            const auto at = position(it.key());
            if (!at || *at >= qint64(f.ids.size()) || it.value() < 0)
                return std::nullopt;
        }
        if (f.idx && *f.idx != indexHash(f.ids))
            return std::nullopt;
    }
    return m;
}

std::optional<QString> IdentityManifest::encoded() const
{
    // Pointers are sorted instead of the files, so this const method copies no file and leaves the
    // held order alone.
    std::vector<const File*> sorted;
    sorted.reserve(files.size());
    for (const File& f : files)
        sorted.push_back(&f);
    // Unicode scalar order: UTF-16 order puts U+E000..U+FFFF after the supplementary planes.
    std::stable_sort(sorted.begin(), sorted.end(), [](const File* a, const File* b) {
        return a->path.toUcs4() < b->path.toUcs4();
    });
    QJsonArray list;
    for (const File* f : sorted) {
        QJsonObject o;
        o.insert(QStringLiteral("doc_rev"), QJsonValue(f->docRev));
        QJsonObject epochs;
        for (auto it = f->epochs.cbegin(); it != f->epochs.cend(); ++it)
            epochs.insert(it.key(), QJsonValue(it.value()));
        o.insert(QStringLiteral("epochs"), epochs);
        QJsonArray ids;
        for (const Entry& e : f->ids)
            ids.append(QJsonArray{e.id, e.hash});
        o.insert(QStringLiteral("ids"), ids);
        // Written as held, not computed from the ids: after changing ids, a caller must renew or
        // clear idx, or decode will refuse the text.
        if (f->idx)
            o.insert(QStringLiteral("idx"), *f->idx);
        o.insert(QStringLiteral("path"), f->path);
        list.append(o);
    }
    QJsonObject top;
    top.insert(QStringLiteral("files"), list);
    top.insert(QStringLiteral("scope"), scope);
    top.insert(QStringLiteral("v"), QJsonValue(v));
    const QByteArray json = QJsonDocument(top).toJson(QJsonDocument::Compact);
    if (json.isEmpty())
        return std::nullopt;
    return QString::fromUtf8(json);
}

qsizetype IdentityManifest::entries() const
{
    qsizetype n = 0;
    for (const File& f : files)
        n += qsizetype(f.ids.size());
    return n;
}

std::optional<IdentityManifest::File> IdentityManifest::file(const QString& name) const
{
    // Under such a scope the name is ignored: the manifest must hold exactly one file, and that
    // one is the answer.
    if (scope.startsWith(QStringLiteral("p:"))) {
        if (files.size() == 1)
            return files.front();
        return std::nullopt;
    }
    for (const File& f : files)
        if (f.path == name)
            return f;
    return std::nullopt;
}

// The cut to 8 characters must agree with the length isHexFingerprint demands, or decode would
// refuse manifests built from these values.
QString IdentityManifest::fingerprint(const BlockMerge::Block& block)
{
    return DocSync::hash(block.text()).left(8);
}

// True only for the same revision and the same fingerprints in the same order; two differing
// blocks that swapped places already fail. The size check comes first because the loop indexes ids
// by block position.
bool IdentityManifest::File::describes(const std::vector<BlockMerge::Block>& blocks, qint64 rev) const
{
    if (rev != docRev || blocks.size() != ids.size())
        return false;
    for (size_t i = 0; i < blocks.size(); ++i)
        if (ids[i].hash != fingerprint(blocks[i]))
            return false;
    return true;
}

} // namespace corvantis
