#pragma once
// Helpers of the window tests: a temporary database file made from SQL text,
// read back through a connection of its own (what really landed in the
// file), and a log of the message boxes the code under test showed.

#include "core/Database.h"
#include "core/DllFunc.h"
#include "core/Messages.h"

#include <sqlite3.h>

#include <QFile>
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

inline QString readTextFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return QString::fromUtf8(file.readAll());
}

// The program's schema, as the build makes the databases from it.
inline QString schemaSql() { return readTextFile(QStringLiteral(DIDUD_TEST_SOURCE_DIR "/data/schema.sql")); }

class TempDatabase {
public:
    explicit TempDatabase(const QString &sql)
    {
        if (!dir_.isValid())
            throw std::runtime_error("no temporary folder");
        path_ = dir_.filePath(QStringLiteral("test.db3"));
        sqlite3 *raw = nullptr;
        const QByteArray file = QFile::encodeName(path_);
        if (sqlite3_open_v2(file.constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
            != SQLITE_OK)
            throw std::runtime_error("cannot create the test database");
        char *error = nullptr;
        const int rc = sqlite3_exec(raw, sql.toUtf8().constData(), nullptr, nullptr, &error);
        const std::string message = error ? error : "";
        sqlite3_free(error);
        sqlite3_close(raw);
        if (rc != SQLITE_OK)
            throw std::runtime_error("test schema: " + message);
        db_.open(path_);
    }

    Database &db() { return db_; }
    const QString &path() const { return path_; }

    // Runs SQL on a connection of its own.
    void exec(const QString &sql) const
    {
        sqlite3 *raw = open();
        char *error = nullptr;
        const int rc = sqlite3_exec(raw, sql.toUtf8().constData(), nullptr, nullptr, &error);
        const std::string message = error ? error : "";
        sqlite3_free(error);
        sqlite3_close(raw);
        if (rc != SQLITE_OK)
            throw std::runtime_error("exec: " + message);
    }

    // The first column of the first row as SQLite holds it: qint64, double,
    // QString, or a null QVariant (also when there is no row).
    QVariant value(const QString &sql) const
    {
        sqlite3 *raw = open();
        sqlite3_stmt *stmt = nullptr;
        QVariant result;
        if (sqlite3_prepare_v2(raw, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK
            && sqlite3_step(stmt) == SQLITE_ROW) {
            switch (sqlite3_column_type(stmt, 0)) {
            case SQLITE_INTEGER:
                result = QVariant::fromValue<qint64>(sqlite3_column_int64(stmt, 0));
                break;
            case SQLITE_FLOAT:
                result = sqlite3_column_double(stmt, 0);
                break;
            case SQLITE_TEXT:
                result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)),
                                           sqlite3_column_bytes(stmt, 0));
                break;
            default:
                break;
            }
        }
        sqlite3_finalize(stmt);
        sqlite3_close(raw);
        return result;
    }

private:
    sqlite3 *open() const
    {
        sqlite3 *raw = nullptr;
        const QByteArray file = QFile::encodeName(path_);
        if (sqlite3_open_v2(file.constData(), &raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open the test database");
        return raw;
    }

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
