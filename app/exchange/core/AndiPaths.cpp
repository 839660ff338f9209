/*
 * Derives the paths of an applicant's export from the file name, the registration number and the
 * application year. Separators are found by scanning for either "/" or "\", so markers and numbers
 * are taken from the file name alone. The year decides the naming: from kFirstZipYear on the ZIP's
 * "Abgabe_" name, before it the "_work" XML. The data path comes from the environment variable of
 * the year or the default root, and LeaAddress adds a missing scheme and page path.
 */
#include "exchange/core/AndiPaths.h"

#include "core/services/os/Platform.h"
#include "core/services/Texts.h"

#include <QUrl>

namespace {

const QLatin1String kZipMarker("Abgabe_");
const QLatin1String kXmlMarker("_work");
const QLatin1String kAntragsabgabe("antragsabgabe");
const QLatin1String kLeaPath("/agrarfoerderung/schlaginfo/");

bool isSeparator(QChar ch) { return ch == QLatin1Char('/') || ch == QLatin1Char('\\'); }

// Position of the last separator, -1 for a bare file name.
qsizetype lastSeparator(const QString &path)
{
    // Scans from the end for either separator, so a mixed path such as "C:\a/b.zip" gives 4, the
    // "/".
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (isSeparator(path.at(i)))
            return i;
    }
    return -1;
}

QString fileNameOf(const QString &path) { return path.mid(lastSeparator(path) + 1); }

bool allAsciiDigits(const QString &text)
{
    for (const QChar ch : text) {
        // Compares each QChar with the ASCII range, so digits of other scripts fail.
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return false;
    }
    // Empty text is no digit string.
    return !text.isEmpty();
}

} // namespace

bool IsRegistrationNumber(const QString &text) { return text.size() == 15 && allAsciiDigits(text); }

QString RegistrationTail(const QString &regNr15)
{
    // Skips the five-character prefix: "276031234567890" gives "1234567890".
    return IsRegistrationNumber(regNr15) ? regNr15.mid(5, 10) : QString();
}

QString RegistrationFromSource(const QString &sourcePath, int year)
{
    const QString name = fileNameOf(sourcePath);
    QString number;
    if (year >= kFirstZipYear) {
        const qsizetype at = name.indexOf(kZipMarker);
        if (at < 0)
            return {};
        // mid yields fewer than 15 characters when the name ends sooner; the check below then
        // rejects it.
        number = name.mid(at + kZipMarker.size(), 15);
    } else {
        const qsizetype at = name.indexOf(kXmlMarker);
        // Fewer than ten characters stand before the marker.
        if (at < 10)
            return {};
        number = QLatin1String(kRegistrationPrefix) + name.mid(at - 10, 10);
    }
    return IsRegistrationNumber(number) ? number : QString();
}

QString OfferedSourceFile(const QString &current, const QString &regNr15, const QString &dataFolder, int year)
{
    if (!IsRegistrationNumber(regNr15))
        return current;
    if (year >= kFirstZipYear)
        return current.isEmpty() ? kZipMarker + regNr15 + QLatin1String(".zip") : current;
    const QString tail = RegistrationTail(regNr15);
    // Uses the separator dataFolder already ends with, otherwise "/".
    const QChar separator =
        !dataFolder.isEmpty() && isSeparator(dataFolder.back()) ? dataFolder.back() : QLatin1Char('/');
    QString folder = dataFolder;
    if (!folder.isEmpty() && !isSeparator(folder.back()))
        folder += separator;
    // The software leaves the first two years' files without the year.
    const QString suffix = year <= 2010 ? QString() : QLatin1Char('_') + QString::number(year);
    // With folder "C:\d\", number "276031234567890" and 2015:
    // "C:\d\1234567890\1234567890_work_2015.xml".
    return folder + tail + separator + tail + kXmlMarker + suffix + QLatin1String(".xml");
}

QString SubmitFolderOf(const QString &sourcePath, const QString &regNr10, int year)
{
    if (year >= kFirstZipYear) {
        const qsizetype separator = lastSeparator(sourcePath);
        if (separator < 0 || !fileNameOf(sourcePath).contains(kZipMarker))
            return {};
        return sourcePath.left(separator);
    }
    if (regNr10.size() != 10 || !allAsciiDigits(regNr10))
        return {};
    const qsizetype at = sourcePath.indexOf(regNr10);
    // indexOf takes the first occurrence anywhere in the path, folders included.
    return at < 0 ? QString() : sourcePath.left(at + regNr10.size());
}

QString AntragsabgabeFolderOf(const QString &sourcePath)
{
    const qsizetype separator = lastSeparator(sourcePath);
    // "/a/b/x.xml" gives "/a/b/antragsabgabe".
    return separator < 0 ? QString() : sourcePath.left(separator + 1) + kAntragsabgabe;
}

QString AndiDefaultDataRoot()
{
    return Platform::HomeFolder() + QStringLiteral("/antrag_tn/daten/");
}

QString GetAndiDataPath(int year)
{
    const QString name = QStringLiteral("ANDI_DATA_PATH_%1").arg(year);
    const QString value = qEnvironmentVariable(name.toLocal8Bit().constData());
    // A value of blanks counts as missing; any other value is taken as it is.
    if (!TrimBlanks(value).isEmpty())
        return value + QStringLiteral("/antragsdaten/");
    return AndiDefaultDataRoot() + QString::number(year) + QStringLiteral("/antragsdaten/");
}

QString LeaAddress(const QString &setting)
{
    QString text = setting.trimmed();
    if (text.isEmpty())
        return {};
    if (!text.contains(QLatin1String("://")))
        text = QLatin1String("https://") + text;
    QUrl url(text);
    // Only an empty path or "/" is replaced; any other path stays.
    if (url.path().isEmpty() || url.path() == QLatin1String("/"))
        url.setPath(kLeaPath);
    return url.toString();
}
