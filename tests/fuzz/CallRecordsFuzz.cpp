// Call records and answers as any process may have left them in the calls folder: a file reads
// as a record or as nothing, and a record read writes back into a file that reads as the same
// record.
#include "support/FuzzInput.h"

#include "agentrecords/CallLine.h"
#include "agentrecords/CallRecord.h"

#include <QTimeZone>

using namespace corvantis;
using namespace corvantis::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto record = CallRecord::fromJson(bytes)) {
        const QByteArray written = record->toJson();
        const auto back = CallRecord::fromJson(written);
        FUZZ_CHECK_MSG(back.has_value() && *back == *record, QString::fromUtf8(written));
        FUZZ_CHECK(back->toJson() == written);
        // Its log line is one line, and reads back when the title has words.
        CallAnswer answer;
        answer.at = record->created.addSecs(75);
        const CallLogEntry entry = CallLine::entry(*record, answer, QTimeZone::utc());
        const QString line = CallLine::format(entry);
        FUZZ_CHECK(!line.contains(u'\n') && !line.contains(u'\r'));
        if (!record->title.simplified().isEmpty())
            FUZZ_CHECK_MSG(CallLine::parse(line).has_value(), shown(line));
    }
    if (const auto answer = CallAnswer::fromJson(bytes)) {
        const auto back = CallAnswer::fromJson(answer->toJson());
        FUZZ_CHECK(back.has_value() && *back == *answer);
    }
    if (const auto seconds = CallLine::seconds(QString::fromUtf8(bytes))) {
        // The short form keeps seconds under an hour and whole minutes past it.
        const qint64 shown = *seconds < 3600 ? *seconds : *seconds - *seconds % 60;
        FUZZ_CHECK_MSG(CallLine::seconds(CallLine::waited(*seconds)) == shown, CallLine::waited(*seconds));
    }
    return 0;
}
