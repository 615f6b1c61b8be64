// Makes the call clips once, at build time: each kind's spoken line and the reminder line
// through espeak-ng, and the chime synthesised here. Usage: corvantis_make_voice ESPEAK OUTDIR
#include "agentrecords/CallRules.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

bool speak(const QString& espeak, const QString& text, const QString& path)
{
    QProcess p;
    // A calm American voice, a little slower than the default so a person across the room
    // catches it.
    p.start(espeak, {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-s"), QStringLiteral("155"),
                     QStringLiteral("-a"), QStringLiteral("160"), QStringLiteral("-w"), path, text});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "espeak-ng failed for %s: %s\n", qPrintable(path), p.readAllStandardError().constData());
        return false;
    }
    return QFile(path).size() > 44;
}

void put16(QByteArray& out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// Two soft bell strokes, a fifth apart, fading in under a second.
QByteArray chime()
{
    constexpr int rate = 44100;
    constexpr double length = 1.1;
    const int frames = int(rate * length);
    std::vector<double> mix(std::size_t(frames), 0.0);
    struct Stroke {
        double start;
        double pitch;
    };
    const Stroke strokes[] = {{0.0, 1046.5}, {0.16, 1568.0}};
    const double partials[][2] = {{1.0, 1.0}, {2.01, 0.28}, {3.0, 0.12}, {4.2, 0.05}};
    for (const Stroke& s : strokes) {
        for (int i = int(s.start * rate); i < frames; ++i) {
            const double t = double(i) / rate - s.start;
            const double attack = std::min(1.0, t / 0.004);
            double v = 0;
            for (const auto& p : partials)
                v += p[1] * std::sin(2 * M_PI * s.pitch * p[0] * t) * std::exp(-t * (4.5 + 2.5 * p[0]));
            mix[std::size_t(i)] += 0.28 * attack * v;
        }
    }
    QByteArray pcm;
    for (double v : mix)
        put16(pcm, quint16(qint16(std::lround(std::clamp(v, -1.0, 1.0) * 32767))));
    QByteArray wav("RIFF");
    put32(wav, quint32(36 + pcm.size()));
    wav += "WAVEfmt ";
    put32(wav, 16);
    put16(wav, 1);          // PCM
    put16(wav, 1);          // mono
    put32(wav, rate);
    put32(wav, rate * 2);   // bytes per second
    put16(wav, 2);          // block align
    put16(wav, 16);         // bits per sample
    wav += "data";
    put32(wav, quint32(pcm.size()));
    return wav + pcm;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: corvantis_make_voice ESPEAK OUTDIR\n");
        return 64;
    }
    const QString espeak = args.at(1);
    const QString dir = args.at(2);
    if (!QDir().mkpath(dir))
        return 1;
    for (corvantis::CallKind kind : corvantis::allCallKinds) {
        const QString name = corvantis::CallRules::clipName(kind);
        if (!speak(espeak, corvantis::CallRules::spokenLine(kind), dir + u'/' + name + QStringLiteral(".wav")))
            return 1;
    }
    if (!speak(espeak, corvantis::CallRules::reminderLine.toString(),
               dir + u'/' + corvantis::CallRules::reminderClipName.toString() + QStringLiteral(".wav")))
        return 1;
    QFile out(dir + QStringLiteral("/call-chime.wav"));
    if (!out.open(QIODevice::WriteOnly) || out.write(chime()) < 0)
        return 1;
    return 0;
}
