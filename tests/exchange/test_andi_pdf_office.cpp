// The office that prints the lists to pdf, as didud-transfer starts it: it
// is handed absolute paths whatever the temporary folder is called, and it
// keeps its own temporary files inside the run's scratch folder, so that a
// killed run leaves none of them behind after the next one.

#include "andi_xml_fixture.h"
#include "exchange_fixture.h"
#include "zip_builder.h"
#include "folder_listing.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QProcess>
#include <QThread>

namespace {

const QString kRegNr15 = QStringLiteral("276031234567890");

// A farm of one field, as the software leaves its submission archive.
QString placeArchive(const xtest::Sandbox &sandbox)
{
    const QString path = sandbox.path(QStringLiteral("abgabe/Abgabe_%1.zip").arg(kRegNr15));
    QDir().mkpath(sandbox.path(QStringLiteral("abgabe")));
    const QByteArray xml =
        andixml::toXml(andixml::standardExport(2021, {andixml::standardField(2021, "12", "115", "Am Weg")}));
    EXPECT_TRUE(ZipBuilder().file(kRegNr15 + QStringLiteral(".xml"), xml).write(path));
    return path;
}

// A stand-in office named "soffice" in `bin`, running `body` (sh).
void placeOffice(const QString &bin, const QByteArray &body)
{
    QDir().mkpath(bin);
    xtest::writeFile(bin + QStringLiteral("/soffice"), "#!/bin/sh\n" + body);
    QFile::setPermissions(bin + QStringLiteral("/soffice"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QProcessEnvironment environmentWith(const QString &temp, const QString &bin)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"TMPDIR", "TMP", "TEMP"})
        environment.insert(QString::fromLatin1(name), temp);
    environment.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
    return environment;
}

TEST(AndiPdfOffice, ARelativeTemporaryFolderStillGivesThePdf)
{
    xtest::Sandbox sandbox;
    sandbox.db();
    const QString source = placeArchive(sandbox);
    const QString output = sandbox.path(QStringLiteral("aus"));
    QDir().mkpath(output);
    QDir().mkpath(sandbox.path(QStringLiteral("tmp")));
    // Like the office, it works from a folder of its own: a relative path
    // handed to it names nothing. It writes the pdf only when the workbook,
    // the output folder, its profile and its temporary folder are absolute.
    placeOffice(sandbox.path(QStringLiteral("bin")),
                "outdir=''\nlast=''\nok=1\n"
                "case \"$TMPDIR\" in /*) ;; *) ok=0 ;; esac\n"
                "while [ $# -gt 0 ]; do\n"
                "  case \"$1\" in\n"
                "    --outdir) outdir=\"$2\"; shift ;;\n"
                "    -env:UserInstallation=file:///*) ;;\n"
                "    -env:*) ok=0 ;;\n"
                "    -*) ;;\n"
                "    *) last=\"$1\" ;;\n"
                "  esac\n"
                "  shift\n"
                "done\n"
                "cd / || exit 1\n"
                "case \"$outdir$last\" in /*) ;; *) ok=0 ;; esac\n"
                "[ \"$ok\" = 1 ] && [ -f \"$last\" ] || { echo 'impl_store failed'; exit 0; }\n"
                "mkdir -p \"$outdir\" && printf '%%PDF-1.4 stand-in\n%%%%EOF\n' > \"$outdir/$(basename \"$last\" .xlsx).pdf\"\n");

    QProcess transfer;
    // The temporary folder named relative to the folder the run starts in.
    transfer.setWorkingDirectory(sandbox.path(QString()));
    transfer.setProcessEnvironment(environmentWith(QStringLiteral("tmp"), sandbox.path(QStringLiteral("bin"))));
    transfer.start(QStringLiteral(DIDUD_TRANSFER_PROGRAM),
                   {"--year", "2021", "--regnr", kRegNr15, "--source", source, "--output", output, "--transfer-db",
                    sandbox.transferDbPath(), "--convert", "xlsx", "--pdf"});
    ASSERT_TRUE(transfer.waitForFinished(120000));

    EXPECT_EQ(transfer.exitCode(), 0) << transfer.readAllStandardError().toStdString();
    const QStringList pdfs = QDir(output).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    EXPECT_FALSE(pdfs.isEmpty());
    for (const QString &pdf : pdfs) {
        QFile file(QDir(output).filePath(pdf));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), "%PDF-1.4 stand-in\n%%EOF\n") << pdf.toStdString();
    }
    EXPECT_EQ(FolderListing(sandbox.path(QStringLiteral("tmp"))), "");
}

TEST(AndiPdfOffice, TheOfficesTemporaryFilesOfAKilledRunGoWithTheNextRun)
{
    xtest::Sandbox sandbox;
    sandbox.db();
    const QString source = placeArchive(sandbox);
    const QString output = sandbox.path(QStringLiteral("aus"));
    const QString temp = sandbox.path(QStringLiteral("tmp"));
    for (const QString &folder : {output, temp})
        QDir().mkpath(folder);
    // An office that makes its temporary folder where it is told to, as the
    // real one makes its "lu….tmp", and never finishes.
    const QString started = sandbox.path(QStringLiteral("office.started"));
    placeOffice(sandbox.path(QStringLiteral("bin")),
                "mkdir -p \"${TMPDIR:-/tmp}/lu1234abcd.tmp\" && echo x > \"${TMPDIR:-/tmp}/lu1234abcd.tmp/x\"\n"
                "touch " + started.toUtf8() + "\nexec /bin/sleep 120\n");
    const QProcessEnvironment environment = environmentWith(temp, sandbox.path(QStringLiteral("bin")));
    const QStringList run{"--year", "2021", "--regnr", kRegNr15, "--source", source, "--output", output,
                          "--transfer-db", sandbox.transferDbPath(), "--convert", "xlsx"};

    QProcess transfer;
    transfer.setProcessEnvironment(environment);
    transfer.start(QStringLiteral(DIDUD_TRANSFER_PROGRAM), run + QStringList{"--pdf"});
    ASSERT_TRUE(transfer.waitForStarted());
    for (int i = 0; i < 6000 && !QFileInfo::exists(started) && transfer.state() != QProcess::NotRunning; ++i)
        QThread::msleep(10);
    ASSERT_TRUE(QFileInfo::exists(started)) << "the run never reached the pdf step";
    transfer.kill();
    transfer.waitForFinished();

    // The office's temporary folder lies in the run's scratch folder ...
    EXPECT_EQ(QDir(temp).entryList({QStringLiteral("lu*")}, QDir::AllEntries | QDir::Hidden).join(u' ').toStdString(),
              "");

    // ... and goes with it on the next run.
    QProcess next;
    next.setProcessEnvironment(environment);
    next.start(QStringLiteral(DIDUD_TRANSFER_PROGRAM), run);
    ASSERT_TRUE(next.waitForFinished(120000));
    EXPECT_EQ(next.exitCode(), 0) << next.readAllStandardError().toStdString();
    EXPECT_EQ(FolderListing(temp), "");
}

} // namespace
