// The paths of an applicant's export as the transfer window derives them, for
// exports with Windows and with Linux paths, up to 2018 (XML file in the
// applicant's folder) and from 2019 (submission ZIP).
#include "exchange/core/AndiPaths.h"

#include "scoped_settings.h"

#include <gtest/gtest.h>

namespace {

// The fifteen-digit number and its last ten digits; the tests expect RegistrationTail(kR15) to
// give kR10, and paths before 2019 carry only the ten-digit form.
const QString kR15 = QStringLiteral("276031234567890");
const QString kR10 = QStringLiteral("1234567890");

// Compared as std::string so a failing EXPECT_EQ prints both texts readably.
std::string str(const QString &text) { return text.toStdString(); }

TEST(AndiPaths, CountOnlyFifteenAsciiDigitsAsARegistrationNumber)
{
    // Only exactly fifteen ASCII digits count: one digit too few or too many, a letter, a leading
    // blank or sign, the empty text and digits of other scripts are all refused.
    const struct {
        const char *text;
        bool valid;
    } cases[] = {
        {"276031234567890", true},
        {"27603123456789", false},    // 14
        {"2760312345678901", false},  // 16
        {"27603123456789a", false},
        {" 27603123456789", false},
        {"+27603123456789", false},
        {"", false},
        // Digits of other scripts look like numbers but name no file.
        {"\xd9\xa2\xd9\xa7\xd9\xa6\xd9\xa0\xd9\xa3" "1234567890", false},
        {"\xef\xbc\x92" "76031234567890", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsRegistrationNumber(QString::fromUtf8(c.text)), c.valid) << c.text;

    // A valid number yields its last ten digits; a fourteen-digit text yields an empty tail.
    EXPECT_EQ(str(RegistrationTail(kR15)), str(kR10));
    EXPECT_EQ(str(RegistrationTail(QStringLiteral("27603123456789"))), "");
}

TEST(AndiPaths, ReadTheRegistrationNumberFromTheSourceFilesName)
{
    // Before 2019 the marker is "<ten digits>_work" in the file name, yet the expected result is
    // the full kR15 number; from 2019 it is "Abgabe_" followed by fifteen digits.
    const struct {
        const char *path;
        int year;
        const char *number;
    } cases[] = {
        {"/home/anna/Abgabe/Abgabe_276031234567890.zip", 2020, "276031234567890"},
        {"C:\\Users\\anna\\Downloads\\Abgabe_276031234567890.zip", 2023, "276031234567890"},
        {"/d/2018/antragsdaten/1234567890/1234567890_work_2018.xml", 2018, "276031234567890"},
        {"C:\\antrag_tn\\daten\\2010\\antragsdaten\\1234567890\\1234567890_work.xml", 2010, "276031234567890"},
        // The marker belongs in the file name; a folder that carries one names nothing.
        {"/x/Abgabe_276031234567890/export.zip", 2020, ""},
        {"C:\\x\\1234567890_work\\export.xml", 2015, ""},
        {"/x/y/276031234567890.zip", 2020, ""},
        // What follows or precedes the marker must be digits, enough of them.
        {"/x/y/Abgabe_27603123456789.zip", 2020, ""},
        {"/x/y/Abgabe_2760312345678ab.zip", 2020, ""},
        {"/x/y/123456789_work.xml", 2015, ""},
        {"/x/y/12345a7890_work.xml", 2015, ""},
        // The year decides which marker counts.
        {"/x/1234567890/1234567890_work_2018.xml", 2019, ""},
        {"/x/y/Abgabe_276031234567890.zip", 2018, ""},
        {"", 2020, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(str(RegistrationFromSource(QString::fromUtf8(c.path), c.year)), c.number)
            << c.path << " " << c.year;
}

TEST(AndiPaths, OfferTheSourceFileOfTheYear)
{
    // Both data folders end in their own separator, and the expected paths show that the ten-digit
    // folder and file are joined with that same separator.
    const QString linuxData = QStringLiteral("/home/anna/antrag_tn/daten/2011/antragsdaten/");
    const QString windowsData = QStringLiteral("C:\\antrag_tn\\daten\\2011\\antragsdaten\\");
    // current is the field's present text and number the registration number; an empty offered
    // value means nothing is proposed.
    const struct {
        const char *current;
        const char *number;
        QString dataFolder;
        int year;
        QString offered;
    } cases[] = {
        // From 2019 an empty field gets the ZIP's name, a filled one stays.
        {"", "276031234567890", linuxData, 2020, QStringLiteral("Abgabe_276031234567890.zip")},
        {"/x/Abgabe_276031234567890.zip", "276031234567890", linuxData, 2020,
         QStringLiteral("/x/Abgabe_276031234567890.zip")},
        // Before 2019 always the applicant's XML file, with the year from 2011.
        {"", "276031234567890", linuxData, 2011, linuxData + "1234567890/1234567890_work_2011.xml"},
        {"/x/chosen.xml", "276031234567890", windowsData, 2018,
         windowsData + "1234567890\\1234567890_work_2018.xml"},
        {"", "276031234567890", windowsData, 2010, windowsData + "1234567890\\1234567890_work.xml"},
        {"", "276031234567890", linuxData, 2009, linuxData + "1234567890/1234567890_work.xml"},
        // Without a number there is nothing to offer.
        {"", "", linuxData, 2020, QString()},
        {"/x/chosen.xml", "2760312345", linuxData, 2011, QStringLiteral("/x/chosen.xml")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(str(OfferedSourceFile(QString::fromUtf8(c.current), QString::fromUtf8(c.number), c.dataFolder,
                                        c.year)),
                  str(c.offered))
            << c.year << " " << str(c.dataFolder);
}

TEST(AndiPaths, FindTheSubmissionFolderOfTheSourcePath)
{
    // Finds the folder that holds the source file when its name carries the year's marker; a bare
    // file name, an unmarked name, or a ten-digit folder other than kR10 gives an empty result.
    const struct {
        const char *path;
        int year;
        const char *folder;
    } cases[] = {
        {"/home/anna/Abgabe/Abgabe_276031234567890.zip", 2020, "/home/anna/Abgabe"},
        {"C:\\Users\\anna\\Abgabe_276031234567890.zip", 2021, "C:\\Users\\anna"},
        {"Abgabe_276031234567890.zip", 2020, ""},
        {"/home/anna/export.zip", 2020, ""},
        {"/d/antragsdaten/1234567890/1234567890_work_2018.xml", 2018, "/d/antragsdaten/1234567890"},
        {"C:\\d\\antragsdaten\\1234567890\\1234567890_work.xml", 2009, "C:\\d\\antragsdaten\\1234567890"},
        {"/d/antragsdaten/9999999999/9999999999_work_2018.xml", 2018, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(str(SubmitFolderOf(QString::fromUtf8(c.path), kR10, c.year)), c.folder) << c.path;
    // Without a ten-digit number no folder is found, even for a path that contains one.
    EXPECT_EQ(str(SubmitFolderOf(QStringLiteral("/d/1234567890/x.xml"), QString(), 2018)), "");
}

TEST(AndiPaths, PutTheAntragsabgabeFolderBesideTheSourceFile)
{
    // "antragsabgabe" is joined to the source file's folder with that path's own separator; a bare
    // file name has no folder, so the result is empty.
    EXPECT_EQ(str(AntragsabgabeFolderOf(QStringLiteral("/d/1234567890/1234567890_work_2017.xml"))),
              "/d/1234567890/antragsabgabe");
    EXPECT_EQ(str(AntragsabgabeFolderOf(QStringLiteral("C:\\d\\1234567890\\1234567890_work.xml"))),
              "C:\\d\\1234567890\\antragsabgabe");
    EXPECT_EQ(str(AntragsabgabeFolderOf(QStringLiteral("Abgabe_276031234567890.zip"))), "");
}

TEST(AndiPaths, CompleteTheFieldInformationAddressFromAHost)
{
    const struct {
        const char *setting;
        const char *address;
    } cases[] = {
        {"", ""},
        {"   ", ""},
        {"www.lea.example.de", "https://www.lea.example.de/agrarfoerderung/schlaginfo/"},
        {"http://lea.example.de", "http://lea.example.de/agrarfoerderung/schlaginfo/"},
        {" https://lea.example.de/ ", "https://lea.example.de/agrarfoerderung/schlaginfo/"},
        {"https://lea.example.de/portal/schlaginfo/", "https://lea.example.de/portal/schlaginfo/"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(str(LeaAddress(QString::fromUtf8(c.setting))), c.address) << c.setting;
}

TEST(AndiDataPath, TakesThePerUserValueOrTheDefaultRoot)
{
    // HOME is pinned so that the default root "/home/anna/antrag_tn/daten/<year>/antragsdaten/" is
    // known in advance.
    const ScopedEnvironmentVariable home("HOME", "/home/anna");
    struct Case {
        const char *variable;
        QByteArray value; // null: not set
        QString expected;
    };
    // Only the variable named for the asked year counts. Its value gets "antragsdaten/" appended
    // after a "/", with blanks inside the value kept; when it is unset or all blanks, the default
    // under HOME is used. ANDI_DATA_PATH_2020 has no effect on 2021.
    const Case cases[] = {
        {"ANDI_DATA_PATH_2021", "/srv/andi", "/srv/andi/antragsdaten/"},
        // Taken as read: only a value of blanks counts as missing.
        {"ANDI_DATA_PATH_2021", " /srv/andi ", " /srv/andi /antragsdaten/"},
        {"ANDI_DATA_PATH_2021", QByteArray(), "/home/anna/antrag_tn/daten/2021/antragsdaten/"},
        {"ANDI_DATA_PATH_2021", " \t ", "/home/anna/antrag_tn/daten/2021/antragsdaten/"},
        {"ANDI_DATA_PATH_2020", "/srv/andi", "/home/anna/antrag_tn/daten/2021/antragsdaten/"},
    };
    for (const Case &c : cases) {
        // Each round first clears the 2021 variable, so a case that sets only another year's
        // variable still sees 2021 unset and expects the default.
        const ScopedEnvironmentVariable cleared("ANDI_DATA_PATH_2021", QByteArray());
        const ScopedEnvironmentVariable value(c.variable, c.value);
        EXPECT_EQ(GetAndiDataPath(2021), c.expected) << c.variable << "=" << c.value.constData();
    }
}

} // namespace
