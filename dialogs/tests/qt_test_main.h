// The main of the dialog library's Qt Test programs, in place of QTEST_MAIN: -h and --help print the program's usage
// before the application object is made, so they need no display; then the test object runs as under QTEST_MAIN.
#pragma once

#include "test_support/test_program.h"

#include <QtTest>

#define VXR_QT_TEST_MAIN(TestObject)                                                                                   \
    int main(int argc, char** argv) {                                                                                  \
        test_program::start(argc, argv, test_program::Framework::QtTest, VEXO_TEST_PURPOSE, VEXO_TEST_LAUNCHER);       \
        QTEST_MAIN_IMPL(TestObject)                                                                                    \
    }
