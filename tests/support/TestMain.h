#pragma once

#include "support/TestEnvironment.h"

#include <QApplication>
#include <QtTest>

// Like QTEST_MAIN, but every test process runs isolated (see TestEnvironment) and the
// application carries the client's organisation and application names.
#define VU_TEST_MAIN(TestObject)                                                                                       \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        vutest::TestEnvironment vuTestEnvironment;                                                                     \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, true);                                              \
        QApplication app(argc, argv);                                                                                  \
        app.setOrganizationName(QStringLiteral("Quenmark"));                                                           \
        app.setApplicationName(QStringLiteral("Quenmark VU"));                                                         \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        QTEST_DISABLE_KEYPAD_NAVIGATION                                                                                \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }
