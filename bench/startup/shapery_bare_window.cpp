// The cheapest window the demo's shell could be: a QMainWindow of the same
// size with a menu bar and a white central area. Its start-up time is the
// floor that shapery-demo's start-up is measured against.
//
// With SHAPERY_BARE_EXIT_AFTER_PAINT set, the first paint of the central
// area prints the time since process start (milliseconds, on stdout) and
// quits, so a benchmark can run it in a loop.

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

class BareView : public QWidget {
public:
    BareView(const QElapsedTimer& clock, bool exitAfterPaint)
        : m_clock(clock),
          m_exitAfterPaint(exitAfterPaint)
    {
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), Qt::white);
        if (m_exitAfterPaint && !m_reported) {
            m_reported = true;
            std::printf("first-paint-ms %lld\n", static_cast<long long>(m_clock.elapsed()));
            std::fflush(stdout);
            // Quit from the loop rather than from inside the paint, so the
            // frame is flushed to the screen first.
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
    }

private:
    const QElapsedTimer& m_clock;
    bool m_exitAfterPaint;
    bool m_reported = false;
};

}  // namespace

int main(int argc, char* argv[])
{
    QElapsedTimer clock;
    clock.start();
    const bool exitAfterPaint = qEnvironmentVariableIsSet("SHAPERY_BARE_EXIT_AFTER_PAINT");

    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare Window"));
    QMenu* pFile = window.menuBar()->addMenu(QStringLiteral("&File"));
    pFile->addAction(QStringLiteral("E&xit"), &window, &QWidget::close);
    window.menuBar()->addMenu(QStringLiteral("&Edit"));
    window.menuBar()->addMenu(QStringLiteral("Forces"));
    window.menuBar()->addMenu(QStringLiteral("&View"));
    window.menuBar()->addMenu(QStringLiteral("&Help"));
    window.setCentralWidget(new BareView(clock, exitAfterPaint));
    window.setGeometry(112, 84, 800, 650);
    window.show();
    return QApplication::exec();
}
