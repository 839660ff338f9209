/*
 * While a SpreadsheetRecorder lives, its Fake is installed through ScopedSpreadsheetAutomation, so
 * each call appends its five arguments as one SpreadsheetCall, which the test reads back in call
 * order through calls().
 */
#pragma once
// A stand-in for the spreadsheet program: while it lives, OpenWorkbookAndClear
// records each call instead of starting anything.

#include "core/services/SpreadsheetAutomation.h"

#include <QList>
#include <QString>

#include <memory>

struct SpreadsheetCall {
    QString fileName;
    QString sheetName;
    bool clear = false;
    QString firstCells;
    QString lastCells;
};

class SpreadsheetRecorder {
public:
    // fake_ is declared before scope_, so it already exists when scope_ receives it.
    SpreadsheetRecorder() : fake_(std::make_shared<Fake>()), scope_(fake_) {}

    const QList<SpreadsheetCall> &calls() const { return fake_->calls; }

private:
    struct Fake : SpreadsheetAutomation {
        void OpenWorkbookAndClear(const QString &fileName, const QString &sheetName, bool clear,
                                  const QString &firstCells, const QString &lastCells) override
        {
            calls.append({fileName, sheetName, clear, firstCells, lastCells});
        }
        QList<SpreadsheetCall> calls;
    };

    std::shared_ptr<Fake> fake_;
    ScopedSpreadsheetAutomation scope_;
};
