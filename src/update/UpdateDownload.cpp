/*
 * Fetches one archive over https into a file and hashes the bytes as they are written, so the
 * caller gets the SHA-256 without reading the file again. After start(), the reply's signals drive
 * the work: headers set the expected size, body bytes are counted, and the end decides the
 * outcome. Limits and write errors go through stop(), which only records a sentence and aborts;
 * onFinished then reports it. Connect to finished before calling start(), since start() can fail
 * at once.
 */
#include "update/UpdateDownload.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace corvantis {

namespace {

constexpr qint64 kChunk = 65536;

} // namespace

UpdateDownload::UpdateDownload(QNetworkAccessManager* network, const QUrl& url, const QString& filePath,
                               Limits limits, const QSslConfiguration& ssl, QObject* parent)
    : QObject(parent), m_network(network), m_url(url), m_file(filePath), m_limits(limits), m_ssl(ssl)
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        stop(QStringLiteral("the download took too long — nothing was installed"));
    });
}

UpdateDownload::~UpdateDownload()
{
    // Disconnecting comes first because abort() can emit finished synchronously, which would run
    // onFinished on an object being destroyed.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void UpdateDownload::start()
{
    // The archive only ever comes over https, whatever the feed says: the signature protects
    // the bytes, https keeps who downloads what private and a tampering network out of the
    // byte count and the time limits.
    if (m_url.scheme().compare(u"https", Qt::CaseInsensitive) != 0) {
        finish({false, QStringLiteral("the download address isn't https — nothing was installed"), {}, 0});
        return;
    }
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        finish({false, QStringLiteral("couldn't stage the download"), {}, 0});
        return;
    }
    QNetworkRequest request(m_url);
    request.setSslConfiguration(m_ssl);
    // Redirects stay on https (a CDN may hand the archive on), and a few at most.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    // This limits silence and restarts while bytes arrive; m_deadline, started below, caps the
    // whole transfer.
    request.setTransferTimeout(m_limits.idleMs);
    // The digest is of the archive's own bytes, so no transparent decompression on the way.
    request.setRawHeader("Accept-Encoding", "identity");
    m_reply = m_network->get(request);
    // About 262144 bytes at most wait in the reply, so a fast server is held to the pace of the
    // disk writes.
    m_reply->setReadBufferSize(4 * kChunk);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &UpdateDownload::onMetaData);
    connect(m_reply, &QNetworkReply::readyRead, this, &UpdateDownload::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &UpdateDownload::onFinished);
    m_deadline.start(m_limits.totalMs);
}

bool UpdateDownload::statusIsOk()
{
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() == 200)
        return true;
    stop(QStringLiteral("server returned ") + QString::number(status.isValid() ? status.toInt() : -1));
    return false;
}

void UpdateDownload::onMetaData()
{
    if (!m_reply || m_done)
        return;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || status.toInt() / 100 == 3)
        return; // a redirect being followed; the final answer comes with its own metadata
    if (!statusIsOk())
        return;
    bool known = false;
    const qint64 announced = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    // A missing or negative length leaves m_expected alone, so onReadyRead still enforces maxBytes
    // by counting.
    if (known && announced >= 0) {
        m_expected = announced;
        if (announced > m_limits.maxBytes)
            stop(QStringLiteral("the download was too large — nothing was installed"));
    }
}

void UpdateDownload::onReadyRead()
{
    if (!m_reply || m_done || !m_stopReason.isEmpty())
        return;
    if (!statusIsOk())
        return;
    while (m_reply && m_reply->bytesAvailable() > 0) {
        const QByteArray chunk = m_reply->read(kChunk);
        if (chunk.isEmpty())
            break;
        // The limit holds however the answer is framed: without a length, chunked, or longer
        // than it said.
        const qint64 limit = m_expected >= 0 ? std::min(m_expected, m_limits.maxBytes) : m_limits.maxBytes;
        // Checked before the write, so the file never outgrows the limit. With 100000 bytes
        // announced, a first chunk of 65536 passes and the second may hold at most 34464.
        if (m_received + chunk.size() > limit) {
            stop(QStringLiteral("the download was too large — nothing was installed"));
            return;
        }
        m_hash.addData(chunk);
        if (m_file.write(chunk) != chunk.size()) {
            stop(m_file.errorString());
            return;
        }
        m_received += chunk.size();
        if (m_expected > 0) {
            // Rounded down and sent only when it rises: 65536 of 1000000 bytes gives 6, sent as
            // 0.06.
            const int percent = static_cast<int>(std::min<qint64>(100, m_received * 100 / m_expected));
            if (percent > m_lastPercent) {
                m_lastPercent = percent;
                emit progress(percent / 100.0);
            }
        }
    }
}

void UpdateDownload::onFinished()
{
    if (!m_reply || m_done)
        return;
    if (m_stopReason.isEmpty())
        onReadyRead(); // what arrived with the end
    // deleteLater() waits for the event loop, so the local pointer stays readable below while
    // later calls find m_reply null.
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    reply->deleteLater();
    m_deadline.stop();
    // Tested after the drain, which may itself have stopped the download on a reply that won't
    // emit finished again.
    if (!m_stopReason.isEmpty()) {
        finish({false, m_stopReason, {}, m_received});
        return;
    }
    const QNetworkReply::NetworkError error = reply->error();
    if (error == QNetworkReply::InsecureRedirectError) {
        finish({false, QStringLiteral("the download was sent away from https — nothing was installed"), {}, m_received});
        return;
    }
    if (error == QNetworkReply::OperationCanceledError) { // the transfer time-out
        finish({false, QStringLiteral("the download took too long — nothing was installed"), {}, m_received});
        return;
    }
    // Comes before the general error test so that 600 bytes of an announced 1000 gets this
    // sentence, not Qt's text.
    if (m_expected > 0 && m_received < m_expected) {
        finish({false, QStringLiteral("the download stopped early — nothing was installed"), {}, m_received});
        return;
    }
    if (error != QNetworkReply::NoError) {
        finish({false, reply->errorString(), {}, m_received});
        return;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || status.toInt() != 200) {
        finish({false, QStringLiteral("server returned ") + QString::number(status.isValid() ? status.toInt() : -1), {},
                m_received});
        return;
    }
    // QFile buffers writes, so a full disk may show only now; success has to wait for this.
    if (!m_file.flush()) {
        finish({false, m_file.errorString(), {}, m_received});
        return;
    }
    m_file.close();
    // Without a positive announced length, this is the only progress sent.
    emit progress(1.0);
    finish({true, {}, m_hash.result(), m_received});
}

void UpdateDownload::stop(const QString& sentence)
{
    if (m_done || !m_stopReason.isEmpty())
        return;
    // Set before abort(), because onFinished may run inside it and reads this reason. The first
    // reason wins.
    m_stopReason = sentence;
    if (m_reply)
        m_reply->abort(); // finished follows, synchronously or soon
}

void UpdateDownload::finish(Outcome outcome)
{
    if (m_done)
        return;
    // Set before the signal, so a slot that calls back in can't cause a second report. A partial
    // file stays on disk until UpdateChecker removes the staging folder.
    m_done = true;
    m_deadline.stop();
    m_file.close();
    emit finished(outcome);
}

} // namespace corvantis
