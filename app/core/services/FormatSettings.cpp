/*
 * Holds one program-wide settings record, created on first use with "." as thousands separator.
 * SetFormatSettings resets it to defaults, sets the decimal separator and a grouping mark that
 * differs from it, and returns the old decimal separator for the guard to restore. Readers get the
 * same record by reference.
 */
#include "core/services/FormatSettings.h"

#include "core/services/os/Platform.h"

#include <QLocale>

namespace {

TFormatSettings &ProgramSettings()
{
    static TFormatSettings settings = [] {
        TFormatSettings s;
        s.ThousandSeparator = QLatin1Char('.');
        return s;
    }();
    return settings;
}

} // namespace

void UseGermanLocale()
{
    Platform::FixQtSystemLocale("de_DE");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

QChar SetFormatSettings(QChar decimalSeparator)
{
    TFormatSettings &settings = ProgramSettings();
    const QChar previous = settings.DecimalSeparator;
    settings = TFormatSettings();
    settings.DecimalSeparator = decimalSeparator;
    // The German grouping mark, unless it is the decimal mark for the moment:
    // one mark for both would make numbers ambiguous.
    settings.ThousandSeparator =
        decimalSeparator == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.');
    return previous;
}

const TFormatSettings &ProgramFormatSettings() { return ProgramSettings(); }

QChar CurrentDecimalSeparator() { return ProgramSettings().DecimalSeparator; }

void MakeFormatSettings(const QString &kind, TFormatSettings &settings)
{
    Q_UNUSED(kind);
    settings = TFormatSettings();
}
