// Measures a program's start-up to its first painted frame from outside,
// without help from the program: it launches the program and watches one
// screen pixel until it shows the colour the program's first frame paints
// there. Used by startup_bench.sh for both the bare window and
// shapery-demo, so the two figures are taken the same way.
//
// Usage: shapery_startup_probe X Y RRGGBB PROGRAM [ARGS...]
// Prints the milliseconds from launch to the pixel on stdout, then ends the
// program (unless it has ended by itself). Exit status 0 on success, 1 when
// the pixel did not appear in time or the program could not start.

#include <QColor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStringList>
#include <QThread>

#include <cstdio>

namespace {

constexpr qint64 kGiveUpMs = 20000;
// Often enough to see a frame within a few milliseconds, seldom enough to
// leave the CPU to the program being measured.
constexpr unsigned long kPollMicroseconds = 2000;

QRgb PixelAt(QScreen* pScreen, int x, int y)
{
    const QImage image = pScreen->grabWindow(0, x, y, 1, 1).toImage();
    return image.isNull() ? 0 : image.pixel(0, 0) & 0xFFFFFFu;
}

}  // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: shapery_startup_probe X Y RRGGBB PROGRAM [ARGS...]\n");
        return 2;
    }
    bool okX = false;
    bool okY = false;
    bool okColour = false;
    const int x = args.at(1).toInt(&okX);
    const int y = args.at(2).toInt(&okY);
    const QRgb want = args.at(3).toUInt(&okColour, 16) & 0xFFFFFFu;
    if (!okX || !okY || !okColour) {
        std::fprintf(stderr, "shapery_startup_probe: bad X, Y or colour\n");
        return 2;
    }
    QScreen* pScreen = QGuiApplication::primaryScreen();
    if (pScreen == nullptr) {
        std::fprintf(stderr, "shapery_startup_probe: no screen\n");
        return 1;
    }
    // A colour already there would be measured as an instant start.
    if (PixelAt(pScreen, x, y) == want) {
        std::fprintf(stderr, "shapery_startup_probe: the pixel shows the colour before launch\n");
        return 1;
    }

    QProcess program;
    program.setProgram(args.at(4));
    program.setArguments(args.mid(5));
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer clock;
    clock.start();
    program.start();
    if (!program.waitForStarted(5000)) {
        std::fprintf(stderr, "shapery_startup_probe: %s did not start\n", qPrintable(args.at(4)));
        return 1;
    }

    qint64 elapsed = -1;
    while (clock.elapsed() < kGiveUpMs) {
        if (PixelAt(pScreen, x, y) == want) {
            elapsed = clock.elapsed();
            break;
        }
        QThread::usleep(kPollMicroseconds);
    }
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished(5000);
    }
    if (elapsed < 0) {
        std::fprintf(stderr, "shapery_startup_probe: the pixel did not appear within %lld ms\n",
                     static_cast<long long>(kGiveUpMs));
        return 1;
    }
    std::printf("%lld\n", static_cast<long long>(elapsed));
    return 0;
}
