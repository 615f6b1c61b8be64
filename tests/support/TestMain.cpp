#include <gtest/gtest.h>

#include <QtGlobal>
#include <clocale>
#include <ctime>

#ifdef CORVANTIS_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

// Every test binary runs under one pinned zone and locale, whoever starts it (CTest or a
// person), so dates and formatting never depend on the machine. A test that needs another
// zone switches with ScopedTimeZone.
int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("CORVANTIS_TEST_KEEP_TZ"))
        qputenv("TZ", "Europe/Berlin");
    tzset();
    qputenv("LANG", "C.UTF-8");
    qputenv("LC_ALL", "C.UTF-8");
    std::setlocale(LC_ALL, "C.UTF-8");
#ifdef CORVANTIS_TEST_GUI
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
