#pragma once

#include <QMap>
#include <QString>
#include <benchmark/benchmark.h>

// Keeps every benchmark's time in milliseconds so a benchmark can print its ratios at the end
// of the same run: the median of its repetitions when it repeats (a shared machine makes
// single runs of large inputs noisy), else its one measured run.
class BenchCollector : public benchmark::ConsoleReporter {
public:
    QMap<QString, double> ms;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            if (r.error_occurred)
                continue;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (median || (r.run_type == Run::RT_Iteration && r.repetitions <= 1))
                ms[QString::fromStdString(r.run_name.function_name)] =
                    r.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e3;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};
