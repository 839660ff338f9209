"""Opens a workbook in LibreOffice Calc and clears cell ranges of one sheet.

Run by the program with the system's Python, the one Debian's python3-uno
installs the "uno" module into. The office is reached through a named pipe;
when none answers there, it is started detached, so that it outlives this
helper and the program, and the user keeps working in it. The document is
left open and unsaved: the user saves or discards the cleared ranges.

Exit codes (the program maps them, keep them in step with
CalcHelperExit in SpreadsheetLibreOffice.h):
  0   opened (and cleared when ranges were given)
  10  no office could be reached or started, or it could not load the document
  11  the document is open, but clearing failed; when the sheet is missing,
      a range is malformed or the document is no spreadsheet, nothing was
      cleared
  12  the document is open read-only (another office holds it and the user
      chose to read it only, or the file is write-protected); nothing was
      cleared
  2   wrong arguments (argparse's own code)
The reason goes to standard error as one line of text for the user.

The modes "dump" and "quit" serve the tests: they read the open, unsaved
document back and end a private office.
"""

import argparse
import os
import shutil
import subprocess
import sys
import time

try:
    import uno
    from com.sun.star.beans import PropertyValue
    from com.sun.star.connection import NoConnectException
except ImportError:  # reported by main(), as an office that cannot be started
    uno = None

EXIT_CANNOT_OPEN = 10
EXIT_CLEAR_FAILED = 11
EXIT_READ_ONLY = 12

# VALUE + DATETIME + STRING + HARDATTR of com.sun.star.sheet.CellFlags: values,
# dates, texts and direct formatting go; formulas, notes, styles and drawing
# objects stay. The workbook's formulas depend on this.
CLEAR_FLAGS = 1 + 2 + 4 + 32

# Seconds between two attempts to reach a starting office.
POLL_INTERVAL = 0.2


class Failure(Exception):
    def __init__(self, code, text):
        super().__init__(text)
        self.code = code


def office_program():
    found = shutil.which("soffice")
    if found:
        return found
    fallback = "/usr/lib/libreoffice/program/soffice"
    return fallback if os.access(fallback, os.X_OK) else None


def connect(pipe):
    """The office's component context, or None when nothing answers on the pipe."""
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    try:
        return resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
    except NoConnectException:
        return None


def start_office(args):
    program = office_program()
    if program is None:
        raise Failure(EXIT_CANNOT_OPEN, "LibreOffice Calc ist nicht installiert. Installieren Sie es mit "
                      "„sudo apt-get install libreoffice-calc python3-uno“.")
    command = [program, "--accept=pipe,name=%s;urp;" % args.pipe, "--nologo", "--nodefault"]
    if args.profile:
        command.append("-env:UserInstallation=" + uno.systemPathToFileUrl(os.path.abspath(args.profile)))
    if args.headless:
        command += ["--headless", "--norestore"]
    try:
        # A session of its own and no inherited streams: the office must not
        # end with us, nor hold the program's pipes to this helper open.
        return subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True, close_fds=True)
    except OSError as error:
        raise Failure(EXIT_CANNOT_OPEN, "LibreOffice konnte nicht gestartet werden: %s" % error)


def reach_office(args, may_start):
    context = connect(args.pipe)
    if context is not None or not may_start:
        return context
    # An office already running under the user's profile takes the arguments
    # over from the new process, which then ends at once with success; only an
    # early failure tells that nothing will answer.
    process = start_office(args)
    deadline = time.monotonic() + args.wait
    while time.monotonic() < deadline:
        context = connect(args.pipe)
        if context is not None:
            return context
        if process.poll() not in (None, 0):
            raise Failure(EXIT_CANNOT_OPEN, "LibreOffice endete beim Start mit dem Code %d." % process.returncode)
        time.sleep(POLL_INTERVAL)
    raise Failure(EXIT_CANNOT_OPEN, "LibreOffice antwortete nicht innerhalb von %g Sekunden." % args.wait)


def desktop_of(context):
    return context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)


def load(desktop, url, hidden):
    # A headless office has no windows to show a document in (LibreOffice 7.4
    # without its interface even crashes on a visible one), so it loads the
    # document hidden; the user's office gets no load arguments at all.
    arguments = (PropertyValue("Hidden", 0, True, 0),) if hidden else ()
    try:
        document = desktop.loadComponentFromURL(url, "_blank", 0, arguments)
    except Exception as error:
        raise Failure(EXIT_CANNOT_OPEN, "Die Mappe konnte nicht geladen werden: %s" % error)
    # The office answers nothing at all when the file is missing, is no
    # document it knows, or the user cancels a question the office asks while
    # loading (a headless office cannot ask and counts that as cancelled).
    if document is None:
        raise Failure(EXIT_CANNOT_OPEN, "Die Mappe konnte nicht geladen werden.")
    return document


def read_only(document):
    """Whether the office opened the document read-only: asked about another
    office's lock and answered "Open Read-Only" (an office without windows
    does so without asking), or the file may not be written."""
    if hasattr(document, "isReadonly"):
        return bool(document.isReadonly())
    return any(argument.Name == "ReadOnly" and argument.Value for argument in document.getArgs())


def cell_ranges(document, sheet_name, ranges):
    """The sheet's cell ranges, all resolved before any is touched."""
    if not hasattr(document, "getSheets"):
        raise Failure(EXIT_CLEAR_FAILED, "Das Dokument ist keine Tabellenkalkulation.")
    sheets = document.getSheets()
    if not sheets.hasByName(sheet_name):
        raise Failure(EXIT_CLEAR_FAILED, "Das Tabellenblatt „%s“ fehlt in der Mappe." % sheet_name)
    sheet = sheets.getByName(sheet_name)
    resolved = []
    for name in ranges:
        try:
            resolved.append((name, sheet.getCellRangeByName(name)))
        except Exception:
            raise Failure(EXIT_CLEAR_FAILED, "Der Zellbereich „%s“ ist ungültig." % name)
    return resolved


def open_and_clear(args):
    try:
        context = reach_office(args, may_start=True)
        document = load(desktop_of(context), args.url, args.headless)
    except Failure:
        raise
    except Exception as error:
        # The office went away or refused a call before the document was open.
        raise Failure(EXIT_CANNOT_OPEN, "LibreOffice meldete einen Fehler: %s" % error)
    if not args.range:
        return
    # Cleared ranges in a document that cannot be saved back would only look
    # like a fresh workbook: the user must learn that it was not cleared.
    if read_only(document):
        raise Failure(EXIT_READ_ONLY, "LibreOffice hat die Mappe nur zum Lesen geöffnet.")
    try:
        # A malformed range found only after others were cleared would leave
        # the workbook half cleared; all of them are resolved first.
        for _, cells in cell_ranges(document, args.sheet, args.range):
            cells.clearContents(CLEAR_FLAGS)
    except Failure:
        raise
    except Exception as error:
        raise Failure(EXIT_CLEAR_FAILED, "LibreOffice meldete einen Fehler: %s" % error)


def column_name(index):
    name = ""
    index += 1
    while index:
        index, rest = divmod(index - 1, 26)
        name = chr(ord("A") + rest) + name
    return name


def dump(args):
    """For tests: every non-empty cell of the ranges in the open, unsaved
    document with this URL, one "<cell>\\t<content>" line each (formulas as
    written, values as text). Never starts an office."""
    context = reach_office(args, may_start=False)
    if context is None:
        raise Failure(EXIT_CANNOT_OPEN, "Keine LibreOffice-Instanz an diesem Kanal.")
    wanted = uno.fileUrlToSystemPath(args.url)
    components = desktop_of(context).getComponents().createEnumeration()
    document = None
    while components.hasMoreElements():
        component = components.nextElement()
        if hasattr(component, "getURL") and component.getURL() \
                and uno.fileUrlToSystemPath(component.getURL()) == wanted:
            document = component
    if document is None:
        raise Failure(EXIT_CANNOT_OPEN, "Die Mappe ist nicht geöffnet.")
    lines = []
    for _, cells in cell_ranges(document, args.sheet, args.range):
        address = cells.getRangeAddress()
        for row_offset, row in enumerate(cells.getFormulaArray()):
            for column_offset, content in enumerate(row):
                if content != "":
                    lines.append("%s%d\t%s" % (column_name(address.StartColumn + column_offset),
                                               address.StartRow + row_offset + 1, content))
    sys.stdout.write("".join(line + "\n" for line in lines))


def quit_office(args):
    """For tests: ends the office on the pipe, if one answers there, after
    closing its documents unsaved. A normal end removes the office's pipes and
    closing removes the documents' lock files; a killed office leaves both
    behind, and a later office would not load a document it finds locked."""
    context = reach_office(args, may_start=False)
    if context is None:
        return
    desktop = desktop_of(context)
    components = desktop.getComponents().createEnumeration()
    while components.hasMoreElements():
        component = components.nextElement()
        try:
            component.close(True)
        except Exception:
            pass  # not closeable, or already gone: the end of the office takes it
    try:
        desktop.terminate()
    except Exception:
        pass  # the bridge goes down with the office, possibly midway through the call


def arguments():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("mode", choices=("open", "dump", "quit"))
    parser.add_argument("--pipe", required=True, help="name of the office's UNO pipe")
    parser.add_argument("--profile", help="folder of a private office profile")
    parser.add_argument("--headless", action="store_true", help="start the office without windows")
    parser.add_argument("--wait", type=float, default=60, help="seconds to wait for a started office")
    parser.add_argument("--url", default="", help="file URL of the workbook")
    parser.add_argument("--sheet", default="", help="sheet whose ranges are cleared")
    parser.add_argument("--range", action="append", default=[], help="range to clear, e.g. A10:F500")
    return parser.parse_args()


def main():
    args = arguments()
    if uno is None:
        sys.stderr.write("Die Python-Anbindung von LibreOffice fehlt. Installieren Sie sie mit "
                         "„sudo apt-get install python3-uno“.\n")
        return EXIT_CANNOT_OPEN
    try:
        {"open": open_and_clear, "dump": dump, "quit": quit_office}[args.mode](args)
    except Failure as failure:
        sys.stderr.write(str(failure) + "\n")
        return failure.code
    return 0


if __name__ == "__main__":
    sys.exit(main())
