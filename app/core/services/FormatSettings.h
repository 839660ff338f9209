#pragma once
// The program's format settings: dates day.month.year, times hh:mm:ss, and the
// decimal separator of number texts ("," everywhere, "." only while the
// conversion run of the subsidy-application export works).
//
// These settings are the program's own and are never taken from the system or
// the process locale: a German or an English desktop gives the same texts.

#include <QChar>
#include <QString>

struct TFormatSettings {
    QString ShortDateFormat = QStringLiteral("DD.MM.YYYY");
    QString LongTimeFormat = QStringLiteral("hh:mm:ss");
    QChar DateSeparator = QLatin1Char('.');
    QChar TimeSeparator = QLatin1Char(':');
    QChar DecimalSeparator = QLatin1Char(',');
    QChar ThousandSeparator; // none unless set
};

// Makes German the locale of everything Qt words or formats for the user,
// whatever the system's language is (a fresh machine says "C.UTF-8"): the
// month and weekday names of the calendars, the dates and sizes in the file
// dialogs. Must run before the application object is made (Qt reads the
// system's locale then); the program's own number and date texts above do not
// depend on it.
void UseGermanLocale();

// Sets the program-wide settings with the given decimal separator; returns the
// separator it replaced. The separator is "," from the start; only a stretch of
// work that needs "." sets it, through DecimalSeparatorGuard, and no window
// touches it, so opening a window can never change it under a running job.
QChar SetFormatSettings(QChar decimalSeparator);

// The program-wide settings. The thousands separator is "." (the German one; the
// program does not read the system's), or "," while the decimal separator is ".".
const TFormatSettings &ProgramFormatSettings();

// The current decimal separator of number texts.
QChar CurrentDecimalSeparator();

// Fills a local record for date conversions: the program's date and time formats,
// decimal ",", no thousands separator. The kind does not change the record.
void MakeFormatSettings(const QString &kind, TFormatSettings &settings);

// Sets a decimal separator for a stretch of work and restores the previous one
// (",") on every way out of it, exceptions included.
class DecimalSeparatorGuard {
public:
    explicit DecimalSeparatorGuard(QChar separator) : previous_(SetFormatSettings(separator)) {}
    ~DecimalSeparatorGuard() { SetFormatSettings(previous_); }
    DecimalSeparatorGuard(const DecimalSeparatorGuard &) = delete;
    DecimalSeparatorGuard &operator=(const DecimalSeparatorGuard &) = delete;

private:
    QChar previous_;
};
