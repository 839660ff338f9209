#pragma once
// Dates: reading what the user types, showing stored dates, the empty-date
// sentinels, and the text form in the database.
//
// A date-time value is a QDateTime in UTC: no time zone or daylight-saving rule
// may move a stored date. Typed dates are "DD.MM.YYYY" with an optional time
// "hh:mm" or "hh:mm:ss"; a day and month alone mean the current year, and a year
// of one or two digits gets the century 20. A date field without a date holds a
// sentinel: 01.01.1000 (what an empty date input stores) or 30.12.1899 (the zero
// date-time, which record templates store); both are shown blank.
//
// In the database dates are ISO text "YYYY-MM-DD", with " HH:MM:SS" when the time
// is not midnight; the sentinels are "1000-01-01" and "1899-12-30".

#include <QDateTime>
#include <QString>

// A UTC date-time value.
QDateTime MakeDateTime(const QDate &date, const QTime &time = QTime(0, 0));

// The sentinel text of a kind ("DE" day.month.year, "CA" year-month-day, any
// other), or with list the comma list of all sentinels of the kind.
QString EmptyDateSentinel(const QString &kind, bool list);
// The single sentinel of a kind as a value: 01.01.1000 for "DE" and "CA",
// 30.12.1899 for any other kind.
QDateTime EmptyDateValue(const QString &kind = QStringLiteral("DE"));
// True for an invalid value and for either sentinel at midnight.
bool IsEmptyDateValue(const QDateTime &value);

// Whether the text reads as a date (TryParseDate) or as a date with an optional
// time (TryParseDateTime); the value read goes to `value` when given.
bool TryParseDate(const QString &text, const QString &kind, QDateTime *value = nullptr);
bool TryParseDateTime(const QString &text, const QString &kind, QDateTime *value = nullptr);

// A typed date for storage: the value read, or the kind's sentinel when the text
// is empty, not a date, or earlier than the sentinel (a year before 1000).
QDateTime ParseDate(const QString &text, const QString &kind);

// "DD.MM.YYYY", with withTime followed by " hh:mm:ss" unless the time is
// midnight; the empty text for the kind's sentinels and invalid values.
QString FormatDate(bool withTime, const QString &kind, const QDateTime &value);

// True when the trimmed text is the empty mask of a date input (".  .").
bool IsEmptyMaskDate(const QString &text);

// "DD.MM.YY" (blanks ignored) becomes "DD.MM.20YY"; the result is that text, or
// the text itself, when it reads as a date, else the empty text.
QString ExpandTwoDigitYear(const QString &text);

// The exit check of a date input: empty for the empty mask or a blank text,
// otherwise ExpandTwoDigitYear(text); empty too for a date the database keeps
// as no date (before 01.01.1000, or a sentinel). Shows no message.
QString NormalizeDateText(const QString &text);

// The database's text of a date: "YYYY-MM-DD", or "YYYY-MM-DD HH:MM:SS" when the
// time is not midnight; empty for an invalid value.
QString DateToStorageText(const QDateTime &value);

// Reads a stored date: every form SQLite's date functions accept (ISO date with
// optional time, "T", fractional seconds and zone offset; a time alone; a Julian
// day number; "now"), and "DD.MM.YYYY" as typed. Out-of-range days roll over as
// in SQLite ("2024-02-30" is 1 March). False when nothing fits.
bool StorageTextToDate(const QString &text, QDateTime *value);
