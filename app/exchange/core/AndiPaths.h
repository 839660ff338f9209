#pragma once
// The paths of an applicant's export of the subsidy-application software, as
// the transfer window derives them from one another: the software's data
// folder of an application year, the registration number from the name of
// the chosen file, the file to offer for a registration number, the
// submission folder, the folder "antragsabgabe", and the address of the
// state's field-information page.
//
// Widget-free and separator-agnostic: a path may use "/" or "\" (exports are
// often prepared on Windows and copied). The markers that carry a
// registration number ("Abgabe_", "_work") are looked for in the file name
// only: a folder above it that happens to hold one must not name the number.

#include <QString>

// From this application year on the export is a submission ZIP; before it, an
// XML file in the applicant's folder of the software's data folder.
inline constexpr int kFirstZipYear = 2019;

// The prefix every registration number of the state begins with; a number
// typed into an empty field starts with it.
inline constexpr const char *kRegistrationPrefix = "27603";

// A registration number counts only as exactly 15 ASCII digits: it names
// files and the work folder of a run, so blanks, signs or other digits never
// pass.
bool IsRegistrationNumber(const QString &text);

// Characters 6 to 15 of a registration number (the ten the export's files are
// named after); empty unless `regNr15` is a registration number.
QString RegistrationTail(const QString &regNr15);

// The registration number the source file's name carries: from 2019 the 15
// characters after "Abgabe_", before 2019 "27603" followed by the 10
// characters before "_work". Empty when the file name lacks its marker or the
// characters found are not all digits.
QString RegistrationFromSource(const QString &sourcePath, int year);

// The source file the window offers when the user enters the field. From
// 2019 an empty field gets the submission ZIP's name "Abgabe_" + number +
// ".zip" and a filled one stays. Before 2019 it is always the XML file in the
// applicant's folder: dataFolder + R10 + "/" + R10 + "_work" + S + ".xml",
// where S is "_" + year, or nothing for 2009 and 2010, and the separator the
// one `dataFolder` ends with. Without a registration number nothing is
// offered: the current text is returned.
QString OfferedSourceFile(const QString &current, const QString &regNr15, const QString &dataFolder, int year);

// The submission folder of a source path, without a trailing separator: from
// 2019 the folder of the ZIP (when its name carries "Abgabe_"), before 2019
// the path up to and including the first R10 (the applicant's folder). Empty
// when the marker is missing or the path has no folder.
QString SubmitFolderOf(const QString &sourcePath, const QString &regNr10, int year);

// The folder "antragsabgabe" beside the source file (where older exports keep
// their geometries); empty for a path without a folder.
QString AntragsabgabeFolderOf(const QString &sourcePath);

// The folder under which the subsidy-application software keeps the data of
// each application year unless the user's value "ANDI_DATA_PATH_<year>" names
// another, with a trailing separator. On Windows it is "C:\antrag_tn\daten\".
// That software does not run on Linux; exports copied over are looked for in
// the same layout under the home folder, "~/antrag_tn/daten/"
// ("/antrag_tn/daten/" when the system names no home folder, like the root of
// the system drive on Windows).
QString AndiDefaultDataRoot();

// The data path of the application software for year `year`: the user's value
// "ANDI_DATA_PATH_<year>" (its text as read) + "/antragsdaten/", or, when that
// is missing or blank, AndiDefaultDataRoot() + year + "/antragsdaten/". Always
// ends with a separator. On Windows the software sets that value in the
// registry's per-user "Environment" key; on Linux the process environment
// carries it (the login session holds the user's settings).
QString GetAndiDataPath(int year);

// Where the state's field-information page lies: `setting` when it is a
// whole address; a host alone ("https://host" or "host") gets the page's
// path "/agrarfoerderung/schlaginfo/" (and "https://" when it has no scheme).
// Empty for an empty setting.
QString LeaAddress(const QString &setting);
