#include <gtest/gtest.h>

#include <QCoreApplication>

// Unit tests: a core application (for Qt's file and string services), no
// X server. The runner has given the test its own HOME.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
