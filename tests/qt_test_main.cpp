// Entry point for test binaries that need a QApplication. Without a display
// the offscreen platform is used, with no fake window frame margins, so that
// geometry seen by the tests is the window's own.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    std::string platformArg;
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        // One file per process: test processes run in parallel.
        const QString cfg = QDir::temp().filePath(
            QStringLiteral("shapery-offscreen-%1.json").arg(QCoreApplication::applicationPid()));
        QFile f(cfg);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            f.write(R"({"windowFrameMargins": false,
                        "screens": [{"name": "shapery", "x": 0, "y": 0,
                                     "width": 1024, "height": 768,
                                     "logicalDpi": 96, "logicalBaseDpi": 96,
                                     "dpr": 1}]})");
            f.close();
        }
        platformArg = "offscreen:configfile=" + cfg.toStdString();
        setenv("QT_QPA_PLATFORM", platformArg.c_str(), 1);
    }
    // Settings a test writes (the devices chosen) go to a folder of the
    // process's own, never to the user's.
    const QString config = QDir::temp().filePath(
        QStringLiteral("shapery-config-%1").arg(QCoreApplication::applicationPid()));
    setenv("XDG_CONFIG_HOME", config.toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    if (!platformArg.empty()) {
        // The platform has read its configuration by now.
        QFile::remove(QString::fromStdString(platformArg.substr(platformArg.find('=') + 1)));
    }
    const int nResult = RUN_ALL_TESTS();
    QDir(config).removeRecursively();
    return nResult;
}
