/*
 * Reads and writes the program's date values: typed "D.M.Y" texts with an optional time, the ISO
 * texts kept in storage, SQLite Julian day numbers, and the two sentinel dates that stand for no
 * date. A Cursor walks each text and keeps its position on a failed read, so a reader can try one
 * form and fall back to another. Every result is built by MakeDateTime as a UTC date-time.
 * StorageTextToDate tries "now", ISO, Julian day and typed forms in turn; DateToStorageText writes
 * the ISO form and FormatDate the dotted one, blanked for sentinels.
 */
#include "core/services/Dates.h"

#include "core/services/Texts.h"

#include <cmath>
#include <optional>

namespace {

// Every code point up to the space counts as a blank, control characters included.
bool IsBlank(QChar c) { return c.unicode() <= 32; }
bool IsDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

// Walks through a text; every read either succeeds and moves on or leaves the
// position where it was.
class Cursor {
public:
    // Keeps a reference to the text, so the string must outlive the cursor.
    explicit Cursor(const QString &text) : text_(text) {}

    bool atEnd() const { return pos_ >= text_.size(); }
    void skipBlanks()
    {
        while (!atEnd() && IsBlank(text_.at(pos_)))
            ++pos_;
    }
    bool accept(QChar c)
    {
        if (!atEnd() && text_.at(pos_) == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool acceptAnyOf(QLatin1String set)
    {
        if (!atEnd() && set.contains(text_.at(pos_))) {
            ++pos_;
            return true;
        }
        return false;
    }
    // minDigits..maxDigits decimal digits; the count read goes to `count`.
    std::optional<int> number(int minDigits, int maxDigits, int *count = nullptr)
    {
        qsizetype end = pos_;
        int value = 0;
        while (end < text_.size() && IsDigit(text_.at(end)) && end - pos_ < maxDigits) {
            value = value * 10 + (text_.at(end).unicode() - u'0');
            ++end;
        }
        const int digits = static_cast<int>(end - pos_);
        // Reading stops after maxDigits, and a digit right after that fails the read instead of
        // splitting the run: number(2, 2) on "123" gives nothing and leaves the position
        // unchanged.
        if (digits < minDigits || (end < text_.size() && IsDigit(text_.at(end))))
            return std::nullopt;
        pos_ = end;
        if (count)
            *count = digits;
        return value;
    }
    QChar peek() const { return atEnd() ? QChar() : text_.at(pos_); }
    qsizetype position() const { return pos_; }
    void reset(qsizetype pos) { pos_ = pos; }

private:
    const QString &text_;
    qsizetype pos_ = 0;
};

// A typed date "D.M.Y" or "D.M" (blanks around the numbers allowed), then with
// allowTime an optional time "h:m" or "h:m:s".
std::optional<QDateTime> ReadTypedDate(const QString &text, bool allowTime)
{
    Cursor in(text);
    in.skipBlanks();
    const std::optional<int> day = in.number(1, 2);
    in.skipBlanks();
    if (!day || !in.accept(u'.'))
        return std::nullopt;
    in.skipBlanks();
    const std::optional<int> month = in.number(1, 2);
    if (!month)
        return std::nullopt;
    int year = 0;
    const qsizetype afterMonth = in.position();
    in.skipBlanks();
    if (in.accept(u'.')) {
        in.skipBlanks();
        int yearDigits = 0;
        const std::optional<int> typedYear = in.number(1, 4, &yearDigits);
        if (!typedYear)
            return std::nullopt;
        // One or two typed year digits mean 20YY, while three or four are taken as written:
        // "5.3.24" gives 5 March 2024 and "5.3.999" the year 999.
        year = yearDigits <= 2 ? 2000 + *typedYear : *typedYear;
    } else {
        in.reset(afterMonth);
        year = QDate::currentDate().year(); // day and month alone: this year
    }
    const QDate date(year, *month, *day);
    // An impossible day such as "31.4.2024" or a year 0 ("1.1.0000") fails the read rather than
    // rolling over.
    if (year < 1 || !date.isValid())
        return std::nullopt;

    in.skipBlanks();
    QTime time(0, 0);
    // Anything after the date other than blanks must be a time; without allowTime it fails the
    // whole read.
    if (!in.atEnd()) {
        if (!allowTime)
            return std::nullopt;
        const std::optional<int> hour = in.number(1, 2);
        if (!hour || !in.accept(u':'))
            return std::nullopt;
        const std::optional<int> minute = in.number(1, 2);
        if (!minute)
            return std::nullopt;
        int second = 0;
        if (in.accept(u':')) {
            const std::optional<int> typedSecond = in.number(1, 2);
            if (!typedSecond)
                return std::nullopt;
            second = *typedSecond;
        }
        // Hour 24 or minute 60 give an invalid QTime and fail here, unlike in the ISO reader.
        time = QTime(*hour, *minute, second);
        in.skipBlanks();
        if (!time.isValid() || !in.atEnd())
            return std::nullopt;
    }
    return MakeDateTime(date, time);
}

QString TwoDigits(int value) { return QString::number(value).rightJustified(2, u'0'); }

QString DateText(const QDate &date, QChar separator, bool isoOrder)
{
    // Years are padded to four digits, so year 999 writes "0999", which both readers take back as
    // 999.
    const QString year = QString::number(date.year()).rightJustified(4, u'0');
    if (isoOrder)
        return year + separator + TwoDigits(date.month()) + separator + TwoDigits(date.day());
    return TwoDigits(date.day()) + separator + TwoDigits(date.month()) + separator + year;
}

QString TimeText(const QTime &time)
{
    return TwoDigits(time.hour()) + u':' + TwoDigits(time.minute()) + u':' + TwoDigits(time.second());
}

bool IsMidnight(const QTime &time) { return time.msecsSinceStartOfDay() == 0; }

// A Julian day number (days since noon of 24 November 4714 BC) as SQLite
// counts it.
std::optional<QDateTime> FromJulianDay(double julianDay)
{
    if (!std::isfinite(julianDay) || julianDay < 0 || julianDay > 5373484.5)
        return std::nullopt;
    // Rounds to the nearest millisecond and adds half a day because Julian days start at noon:
    // 2451545.0 becomes day 2451545 at 12:00, which is noon on 1 January 2000 UTC.
    const auto milliseconds = static_cast<qint64>(julianDay * 86400000.0 + 0.5) + 43200000;
    const QDate date = QDate::fromJulianDay(milliseconds / 86400000);
    const QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(milliseconds % 86400000));
    // Small day numbers such as 20.5 land before year 1 and give no date.
    if (!date.isValid() || date.year() < 1)
        return std::nullopt;
    return MakeDateTime(date, time);
}

// "HH:MM", "HH:MM:SS" or "HH:MM:SS.fff" as milliseconds since midnight (hour 24
// allowed, as SQLite does).
std::optional<qint64> ReadIsoTime(Cursor &in)
{
    // Each part takes exactly two digits, so "9:30" does not read here.
    const std::optional<int> hour = in.number(2, 2);
    // Hour 24 passes, also with minutes; its milliseconds run past one day, and addMSecs in
    // ReadIsoDateTime carries them into the next date.
    if (!hour || *hour > 24 || !in.accept(u':'))
        return std::nullopt;
    const std::optional<int> minute = in.number(2, 2);
    if (!minute || *minute > 59)
        return std::nullopt;
    qint64 ms = (qint64(*hour) * 60 + *minute) * 60000;
    if (in.accept(u':')) {
        const std::optional<int> second = in.number(2, 2);
        if (!second || *second > 59)
            return std::nullopt;
        ms += qint64(*second) * 1000;
        if (in.peek() == u'.') {
            in.accept(u'.');
            // The first fraction digit counts hundreds of milliseconds, the next tens, then ones:
            // ".5" adds 500 and ".1234" adds 123, because later digits truncate to zero.
            double scale = 100;
            bool any = false;
            while (IsDigit(in.peek())) {
                ms += static_cast<qint64>((in.peek().unicode() - u'0') * scale);
                scale /= 10;
                any = true;
                in.accept(in.peek());
            }
            if (!any)
                return std::nullopt;
        }
    }
    return ms;
}

// Optional zone: "Z" or "+HH:MM" / "-HH:MM"; the offset in milliseconds.
std::optional<qint64> ReadZone(Cursor &in)
{
    in.skipBlanks();
    if (in.acceptAnyOf(QLatin1String("Zz")))
        return 0;
    const QChar sign = in.peek();
    // Without a sign or Z there is no zone, which reads as offset 0 rather than as a failure.
    if (sign != u'+' && sign != u'-')
        return 0;
    in.accept(sign);
    const std::optional<int> hours = in.number(2, 2);
    // A sign must be followed by a full "HH:MM" of at most 14 hours, or the whole read fails.
    if (!hours || *hours > 14 || !in.accept(u':'))
        return std::nullopt;
    const std::optional<int> minutes = in.number(2, 2);
    if (!minutes || *minutes > 59)
        return std::nullopt;
    const qint64 offset = (qint64(*hours) * 60 + *minutes) * 60000;
    return sign == u'-' ? -offset : offset;
}

std::optional<QDateTime> ReadIsoDateTime(const QString &text)
{
    Cursor in(text);
    QDate date(2000, 1, 1); // SQLite's day for a time alone
    qint64 ms = 0;
    const std::optional<int> year = in.number(4, 4);
    if (year) {
        if (*year < 1 || !in.accept(u'-'))
            return std::nullopt;
        const std::optional<int> month = in.number(2, 2);
        if (!month || *month < 1 || *month > 12 || !in.accept(u'-'))
            return std::nullopt;
        const std::optional<int> day = in.number(2, 2);
        // Any day up to 31 passes in any month, so "2023-02-31" reads as 3 March 2023.
        if (!day || *day < 1 || *day > 31)
            return std::nullopt;
        date = QDate(*year, *month, 1).addDays(*day - 1); // SQLite rolls days over
        const qsizetype afterDate = in.position();
        // Any run of blanks and 'T' separates date from time; when no digit follows, the position
        // goes back so that a zone or trailing blanks are read right after the date.
        bool separated = false;
        while (!in.atEnd() && (IsBlank(in.peek()) || in.peek() == u'T')) {
            in.accept(in.peek());
            separated = true;
        }
        if (separated && IsDigit(in.peek())) {
            const std::optional<qint64> time = ReadIsoTime(in);
            if (!time)
                return std::nullopt;
            ms = *time;
        } else {
            in.reset(afterDate);
        }
    } else {
        const std::optional<qint64> time = ReadIsoTime(in);
        if (!time)
            return std::nullopt;
        ms = *time;
    }
    // The zone is read after either form, and subtracting it gives UTC: "2024-01-01 10:00+02:00"
    // becomes 08:00 UTC.
    const std::optional<qint64> zone = ReadZone(in);
    in.skipBlanks();
    if (!zone || !in.atEnd() || !date.isValid())
        return std::nullopt;
    const QDateTime value = MakeDateTime(date).addMSecs(ms - *zone);
    if (!value.isValid() || value.date().year() < 1)
        return std::nullopt;
    return value;
}

std::optional<double> ReadJulianDayNumber(const QString &text)
{
    // Plain decimal digits with one optional point, as a stored REAL prints.
    bool point = false;
    // A sign, exponent or grouping fails the check, so "-1" and "1e3" are never taken as day
    // numbers.
    bool digits = false;
    for (QChar c : text) {
        if (IsDigit(c))
            digits = true;
        else if (c == u'.' && !point)
            point = true;
        else
            return std::nullopt;
    }
    if (!digits)
        return std::nullopt;
    bool ok = false;
    const double value = QStringView(text).toDouble(&ok); // QString number parsing is the C locale's
    return ok ? std::optional<double>(value) : std::nullopt;
}

} // namespace

QDateTime MakeDateTime(const QDate &date, const QTime &time)
{
    // Every date here is UTC, so no time zone or daylight-saving shift changes the wall time of a
    // value.
    return QDateTime(date, time, Qt::UTC);
}

// DE and CA list both sentinels, DE in dotted and CA in ISO form; any other kind gets only
// "30.12.1899", whatever list says.
QString EmptyDateSentinel(const QString &kind, bool list)
{
    if (kind == QLatin1String("DE"))
        return list ? QStringLiteral("01.01.1000,30.12.1899") : QStringLiteral("01.01.1000");
    if (kind == QLatin1String("CA"))
        return list ? QStringLiteral("1000-01-01,1899-12-30") : QStringLiteral("1000-01-01");
    return QStringLiteral("30.12.1899");
}

QDateTime EmptyDateValue(const QString &kind)
{
    if (kind == QLatin1String("DE") || kind == QLatin1String("CA"))
        return MakeDateTime(QDate(1000, 1, 1));
    return MakeDateTime(QDate(1899, 12, 30));
}

bool IsEmptyDateValue(const QDateTime &value)
{
    // An invalid value, or midnight of either sentinel date, counts as empty for every kind; a
    // sentinel date with a time set does not.
    if (!value.isValid())
        return true;
    const QDate date = value.date();
    return IsMidnight(value.time()) && (date == QDate(1000, 1, 1) || date == QDate(1899, 12, 30));
}

bool TryParseDate(const QString &text, const QString &kind, QDateTime *value)
{
    Q_UNUSED(kind); // every kind reads with the same local settings
    const std::optional<QDateTime> read = ReadTypedDate(text, false);
    if (read && value)
        *value = *read;
    return read.has_value();
}

bool TryParseDateTime(const QString &text, const QString &kind, QDateTime *value)
{
    Q_UNUSED(kind);
    const std::optional<QDateTime> read = ReadTypedDate(text, true);
    if (read && value)
        *value = *read;
    return read.has_value();
}

QDateTime ParseDate(const QString &text, const QString &kind)
{
    // Each kind's sentinel is taken in its own form, so "CA" works as well.
    const QDateTime sentinel = EmptyDateValue(kind);
    // Time is allowed here; unreadable text or any date before the kind's sentinel gives the
    // sentinel, so for DE "1.1.999" returns 1 January 1000.
    const std::optional<QDateTime> read = ReadTypedDate(text, true);
    if (read && *read >= sentinel)
        return *read;
    return sentinel;
}

QString FormatDate(bool withTime, const QString &kind, const QDateTime &value)
{
    if (!value.isValid())
        return {};
    QString text = DateText(value.date(), u'.', false);
    // The time is added only when it is not midnight, as in "05.03.2024 14:07:00".
    if (withTime && !IsMidnight(value.time()))
        text += u' ' + TimeText(value.time());
    // For DE a text equal to either sentinel's dotted form, such as "30.12.1899", is blanked; a
    // sentinel date with a time is no substring of the list and stays.
    if (EmptyDateSentinel(kind, true).contains(text))
        return {};
    return TrimBlanks(text);
}

bool IsEmptyMaskDate(const QString &text) { return TrimBlanks(text) == QLatin1String(".  ."); }

QString ExpandTwoDigitYear(const QString &text)
{
    QString compact;
    for (QChar c : text) {
        if (c != u' ')
            compact += c;
    }
    QString work = text;
    // Only the "DD.MM.YY" shape, once spaces are removed, gets the century: "05.03.24" becomes
    // "05.03.2024", while "5.3.24" keeps its text and TryParseDate reads it as 2024 anyway.
    if (compact.size() == 8 && compact.indexOf(u'.') == 2)
        work = compact.left(6) + QLatin1String("20") + compact.mid(6, 2);
    // The expanded form keeps no blanks; text that does not read as a date without time gives an
    // empty result.
    return TryParseDate(work, QStringLiteral("DE")) ? work : QString();
}

QString NormalizeDateText(const QString &text)
{
    if (IsEmptyMaskDate(text) || IsEmptyText(text))
        return {};
    const QString expanded = ExpandTwoDigitYear(text);
    // A date the database keeps as no date (a year before 1000, or one of
    // the sentinels) would be stored as the empty date: it is no entry.
    QDateTime value;
    if (expanded.isEmpty() || !TryParseDate(expanded, QStringLiteral("DE"), &value) || IsEmptyDateValue(value)
        || value.date() < EmptyDateValue(QStringLiteral("DE")).date())
        return {};
    return expanded;
}

QString DateToStorageText(const QDateTime &value)
{
    if (!value.isValid())
        return {};
    // Year, month and day are joined by '-', with a time only when it is not midnight and seconds
    // as the finest unit: 5 March 2024 at 14:07 gives "2024-03-05 14:07:00".
    QString text = DateText(value.date(), u'-', true);
    if (!IsMidnight(value.time()))
        text += u' ' + TimeText(value.time());
    return text;
}

bool StorageTextToDate(const QString &text, QDateTime *value)
{
    const QString trimmed = TrimBlanks(text);
    std::optional<QDateTime> read;
    // "now" in any case gives the current UTC time.
    if (trimmed.compare(QLatin1String("now"), Qt::CaseInsensitive) == 0)
        read = QDateTime::currentDateTimeUtc();
    // The order decides mixed cases: "20.5" fails as ISO, reads as Julian day 20.5 but falls
    // before year 1, and so is read as typed, giving 20 May of the current year.
    if (!read)
        read = ReadIsoDateTime(trimmed);
    if (!read) {
        if (const std::optional<double> julianDay = ReadJulianDayNumber(trimmed))
            read = FromJulianDay(*julianDay);
    }
    if (!read)
        read = ReadTypedDate(trimmed, true);
    if (read && value)
        *value = *read;
    return read.has_value();
}
