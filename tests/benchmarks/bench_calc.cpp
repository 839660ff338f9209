// How long the record card's workbook takes from the call until it is open and
// cleared in LibreOffice Calc (a private office without windows, as in the
// tests): the office's very first start (a new profile), a start with a
// profile from an earlier one (the daily case: no office running yet), and an
// office already running.
//
// Real time: the work happens in the helper and the office, not in this process.
#include "core/services/Messages.h"
#include "core/services/SpreadsheetAutomation.h"

#include "private_office.h"
#include "test_workbook.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const QString Sheet = QStringLiteral("Bedarf Herbst");
const QString FirstCells = QStringLiteral("A10;H10;M10;O10;U10;AD10;");
const QString LastCells = QStringLiteral("F500;J500;M500;P500;X500;AD500;");

// A workbook with every cell of the six ranges filled, 491 rows deep.
QString WriteWorkbook(const QTemporaryDir &dir)
{
    TestSheet sheet{Sheet, {}};
    const char *columns[] = {"A", "B", "C", "D", "E", "F", "H", "I", "J", "M", "O", "P", "U", "V", "W", "X", "AD"};
    for (int row = 10; row <= 500; ++row)
        for (const char *column : columns)
            sheet.cells.append({QString::fromLatin1(column) + QString::number(row), QString::number(row)});
    const QString path = dir.filePath(QStringLiteral("AnwDvo2024.xlsm"));
    return WriteTestWorkbook(path, {sheet}) ? path : QString();
}

// False, with the benchmark marked as failed, when the workbook did not open
// or clear.
bool OpenAndClear(benchmark::State &state, const QString &path)
{
    // Message 20 (no office, or the workbook did not load) spoils the figure.
    bool failed = false;
    const ScopedMessagePresenter messages([&failed](const MessageRequest &) {
        failed = true;
        return MessageAnswer::Ok;
    });
    try {
        OpenWorkbookAndClear(path, Sheet, true, FirstCells, LastCells);
    } catch (const SpreadsheetError &error) {
        state.SkipWithError(error.what());
        return false;
    }
    if (failed)
        state.SkipWithError("the workbook did not open");
    return !failed;
}

void OfficeStarted(benchmark::State &state, bool newProfile)
{
    QTemporaryDir dir;
    QTemporaryDir profile;
    const QString path = WriteWorkbook(dir);
    if (path.isEmpty()) {
        state.SkipWithError("cannot write the workbook");
        return;
    }
    if (!newProfile) { // an earlier start makes the profile
        const PrivateOffice earlier(profile.path());
        if (!OpenAndClear(state, path))
            return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto office = std::make_unique<PrivateOffice>(newProfile ? QString() : profile.path());
        state.ResumeTiming();
        if (!OpenAndClear(state, path))
            break;
        state.PauseTiming();
        office.reset();
        state.ResumeTiming();
    }
}

void FirstStart(benchmark::State &state) { OfficeStarted(state, true); }
void OfficeNotRunning(benchmark::State &state) { OfficeStarted(state, false); }

void OfficeRunning(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = WriteWorkbook(dir);
    if (path.isEmpty()) {
        state.SkipWithError("cannot write the workbook");
        return;
    }
    const PrivateOffice office;
    if (!OpenAndClear(state, path)) // starts the office
        return;
    // Each call opens the workbook once more, in a window of its own.
    for (auto _ : state)
        if (!OpenAndClear(state, path))
            break;
}

BENCHMARK(FirstStart)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(OfficeNotRunning)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(OfficeRunning)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
