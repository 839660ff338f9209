#pragma once
// Helpers of the window tests: a temporary database file made from SQL text,
// read back through a connection of its own (what really landed in the
// file), and a log of the message boxes the code under test showed.

#include "core/Database.h"
#include "core/DllFunc.h"
#include "core/Messages.h"

#include "test_database.h"

#include <QKeyEvent>
#include <QList>
#include <QTest>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <stdexcept>

namespace windowtest {

inline const QString kRealLibrary = QStringLiteral(DIDUD_BIN_DIR "/libTabdef32.so");

// Uses the real definitions library for the lifetime of the object.
struct RealDefinitions {
    RealDefinitions() { SetDefinitionsLibraryPath(kRealLibrary); }
    ~RealDefinitions() { SetDefinitionsLibraryPath({}); }
};

// A database file in a temporary folder, made from SQL text, with the
// program's connection open on it.
class TempDatabase {
public:
    explicit TempDatabase(const QString &sql)
    {
        if (!dir_.isValid())
            throw std::runtime_error("no temporary folder");
        path_ = dir_.filePath(QStringLiteral("test.db3"));
        testdb::createDatabase(path_, sql.toUtf8());
        db_.open(path_);
    }

    Database &db() { return db_; }
    const QString &path() const { return path_; }

    // Runs SQL on a connection of its own.
    void exec(const QString &sql) const { testdb::exec(path_, sql); }
    // The first column of the first row as SQLite holds it: qint64, double,
    // QString, or a null QVariant (also when there is no row).
    QVariant value(const QString &sql) const { return testdb::value(path_, sql); }

private:
    QTemporaryDir dir_;
    QString path_;
    Database db_;
};

// Types a text into the widget key by key. QTest's own typing knows ASCII
// only; other characters (umlauts) go as key events carrying their text.
inline void typeText(QWidget *widget, const QString &text)
{
    for (const QChar ch : text) {
        if (ch.unicode() < 128)
            QTest::keyClick(widget, static_cast<char>(ch.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, static_cast<Qt::Key>(ch.toUpper().unicode()), QString(ch),
                                Qt::NoModifier);
    }
}

// Records every message box shown while it lives and answers it (OK, or
// `answer` for questions), instead of showing a modal box.
struct ShownMessage {
    QString text;
    QString kind; // "H", "W" or "F", from the caption
    bool question = false;
};

class MessageLog {
public:
    explicit MessageLog(int answer = MessageAnswerNo)
        : presenter_([this, answer](const MessageRequest &request) {
            ShownMessage shown;
            shown.text = request.text;
            shown.kind = request.caption == QStringLiteral("HINWEIS") ? QStringLiteral("H")
                : request.caption == QStringLiteral("WARNUNG")        ? QStringLiteral("W")
                : request.caption == QStringLiteral("FEHLER")         ? QStringLiteral("F")
                                                                       : request.caption;
            shown.question = request.buttons == MessageButtons::YesNo;
            messages_.append(shown);
            return shown.question ? answer : MessageAnswerOk;
        })
    {
    }
    bool isEmpty() const { return messages_.isEmpty(); }
    qsizetype size() const { return messages_.size(); }
    const ShownMessage &at(qsizetype i) const { return messages_.at(i); }
    void clear() { messages_.clear(); }

private:
    QList<ShownMessage> messages_;
    ScopedMessagePresenter presenter_;
};

} // namespace windowtest
