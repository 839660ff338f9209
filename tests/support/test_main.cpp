// One main for every test program. The window tests get a QApplication (their
// widgets live offscreen); the tests of the widget-free core get a
// QCoreApplication, which is all that core needs; the definitions tests, which
// link no Qt at all, get neither.
#include <gtest/gtest.h>

#if __has_include(<QApplication>) && defined(QT_WIDGETS_LIB)
#include <QApplication>
using TestApplication = QApplication;
#define DIDUD_TEST_APPLICATION 1
#elif __has_include(<QCoreApplication>) && defined(QT_CORE_LIB)
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#define DIDUD_TEST_APPLICATION 1
#endif
// Every test program that links the program's core runs in the program's
// locale, set up as the program's main does it.
#if __has_include("core/services/FormatSettings.h")
#include "core/services/FormatSettings.h"
#define DIDUD_GERMAN_LOCALE 1
#endif

// The sanitizers' settings are built into every test program: ctest's
// discovered tests receive only the first entry of an environment list, so
// the options cannot travel that way. An environment variable set by hand
// still adds to these.
extern "C" const char *__asan_default_options();
extern "C" const char *__asan_default_options() { return "detect_leaks=1:abort_on_error=1"; }
extern "C" const char *__lsan_default_options();
extern "C" const char *__lsan_default_options() { return "suppressions=" DIDUD_TEST_SOURCE_DIR "/tests/support/lsan.supp"; }
extern "C" const char *__ubsan_default_options();
extern "C" const char *__ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

int main(int argc, char **argv)
{
#ifdef DIDUD_TEST_APPLICATION
    // Tests never need a display; listing them (ctest's discovery) runs this
    // main without the test environment too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef DIDUD_GERMAN_LOCALE
    UseGermanLocale();
#endif
    TestApplication app(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
