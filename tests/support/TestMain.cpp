// Test entry: a QApplication exists for every test, since text drawing and widgets need one.
// Listing the tests needs none, so desktop suites can be discovered without a display.
#include <QApplication>
#include <gmock/gmock.h>

#include <memory>

int main(int argc, char** argv)
{
    testing::InitGoogleMock(&argc, argv);
    std::unique_ptr<QApplication> app;
    if (!GTEST_FLAG_GET(list_tests))
        app = std::make_unique<QApplication>(argc, argv);
    return RUN_ALL_TESTS();
}
