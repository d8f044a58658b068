// shapery-forcemap: a picture of what the hand feels over a demo scene. It
// paints the scene through the drawing context the program itself uses, asks
// the force library for the force at every pixel and lays the field over the
// picture: the magnitude as a colour scale, arrows for the direction, and a
// legend. It needs no display.
//
// The damper depends on the probe's velocity; the picture shows it for one
// fixed velocity, given in the legend.

#include <QByteArray>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "forcelib/kes_device.h"
#include "forcelib/kes_types.h"
#include "platform/qt/force_colour.h"
#include "platform/qt/qpainter_dc.h"
#include "scene/force_levels.h"
#include "scene/scene_table.h"
#include "scene/shape_scene.h"

namespace {

constexpr int kWidth = 800;
constexpr int kSceneHeight = 560;
constexpr int kLegendHeight = 120;
constexpr int kArrowStep = 20;
constexpr double kProbeVx = 300.0;  // px/s, for the velocity-dependent effects
constexpr double kProbeVy = 0.0;

struct ForceName {
    const char* pszKey;    // on the command line
    const char* pszLabel;  // in the legend
};
// In the order of g_aForceLevels.
constexpr std::array<ForceName, 5> kForceNames{{
    {"off", "Off"},
    {"min", "Minimum"},
    {"weak", "Weak"},
    {"medium", "Medium"},
    {"max", "Maximum"},
}};

struct Options {
    const SceneRow* pScene = nullptr;
    int nLevel = -1;  // index into g_aForceLevels
    std::string out;
    bool bHelp = false;
};

void PrintUsage(std::FILE* pStream)
{
    std::string scenes;
    for (const SceneRow& row : Scenes()) {
        scenes += scenes.empty() ? "" : "|";
        scenes += row.pszKey;
    }
    std::fprintf(pStream,
                 "usage: shapery-forcemap --scene %s --force off|min|weak|medium|max --out FILE\n"
                 "\n"
                 "Draws the scene with the force field the library renders over it and saves\n"
                 "the picture to FILE, in the format its suffix names (.png, .jpg, .bmp, ...).\n"
                 "\n"
                 "  --scene NAME   the demo scene\n"
                 "  --force LEVEL  the force strength, as the Forces commands set it\n"
                 "  --out FILE     where to write the picture\n"
                 "  -h, --help     show this text and exit\n",
                 scenes.c_str());
}

int Usage(const char* pszWhy)
{
    std::fprintf(stderr, "shapery-forcemap: %s\n", pszWhy);
    PrintUsage(stderr);
    return 2;
}

bool Parse(int argc, char** argv, Options* pOptions)
{
    for (int i = 1; i < argc; ++i) {
        const char* pszArg = argv[i];
        if (std::strcmp(pszArg, "--help") == 0 || std::strcmp(pszArg, "-h") == 0) {
            pOptions->bHelp = true;
            return true;
        }
        if (i + 1 >= argc) {
            return false;
        }
        const char* pszValue = argv[++i];
        if (std::strcmp(pszArg, "--scene") == 0) {
            pOptions->pScene = FindSceneByKey(pszValue);
            if (pOptions->pScene == nullptr) {
                return false;
            }
        } else if (std::strcmp(pszArg, "--force") == 0) {
            pOptions->nLevel = -1;
            for (std::size_t k = 0; k < kForceNames.size(); ++k) {
                if (std::strcmp(pszValue, kForceNames[k].pszKey) == 0) {
                    pOptions->nLevel = static_cast<int>(k);
                }
            }
            if (pOptions->nLevel < 0) {
                return false;
            }
        } else if (std::strcmp(pszArg, "--out") == 0) {
            pOptions->out = pszValue;
        } else {
            return false;
        }
    }
    return pOptions->pScene != nullptr && pOptions->nLevel >= 0 && !pOptions->out.empty();
}

std::size_t PixelIndex(int x, int y)
{
    return static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x);
}

QColor Mix(const QColor& a, const QColor& b, double t)
{
    const auto channel = [t](int x, int y) {
        return static_cast<int>(std::lround(x + (y - x) * t));
    };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()),
                  channel(a.blue(), b.blue()));
}

// The scene as the program paints it, on white.
QImage PaintScene(CShapeScene* pScene)
{
    QImage image(kWidth, kSceneHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    CQPainterDC dc(&image);
    pScene->Draw(&dc);
    return image;
}

// Where the field pushes, its magnitude in colour; elsewhere the scene, paled.
// The outlines of everything the scene draws go on top, so that every shape
// and grid line stays in view under the colour.
void PaintField(QImage* pFigure, const QImage& scene, const std::vector<double>& magnitudes)
{
    const QColor outline(70, 70, 70);
    for (int y = 0; y < kSceneHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const QRgb here = scene.pixel(x, y);
            const bool bEdge = (x + 1 < kWidth && scene.pixel(x + 1, y) != here) ||
                               (y + 1 < kSceneHeight && scene.pixel(x, y + 1) != here);
            const double magnitude = magnitudes[PixelIndex(x, y)];
            QColor colour = magnitude > 0.0 ? ForceColour(magnitude / kKesFullForce)
                                            : Mix(QColor(here), Qt::white, 0.65);
            if (bEdge) {
                colour = Mix(colour, outline, 0.8);
            }
            pFigure->setPixelColor(x, y, colour);
        }
    }
}

// An arrow from (x, y) along the force, longer for a stronger push: dark with
// a pale halo on the light end of the scale, white on the dark end.
void PaintArrow(QPainter* pPainter, double x, double y, KesForce f)
{
    const double magnitude = std::hypot(f.x, f.y);
    const double t = std::min(1.0, magnitude / kKesFullForce);
    const double len = 8.0 + 9.0 * t;
    const QPointF u(f.x / magnitude, f.y / magnitude);
    const QPointF normal(-u.y(), u.x());
    const QPointF tail(x, y);
    const QPointF tip = tail + u * len;
    const QPointF base = tip - u * 4.5;

    QPainterPath head;
    head.moveTo(tip);
    head.lineTo(base + normal * 2.5);
    head.lineTo(base - normal * 2.5);
    head.closeSubpath();

    const bool bOnDark = t > 0.6;
    const QColor ink = bOnDark ? QColor(255, 255, 255) : QColor(25, 25, 35);
    if (!bOnDark) {
        pPainter->setPen(QPen(QColor(255, 255, 255, 190), 3.0, Qt::SolidLine, Qt::RoundCap));
        pPainter->setBrush(Qt::NoBrush);
        pPainter->drawLine(tail, base);
        pPainter->drawPath(head);
    }
    pPainter->setPen(QPen(ink, 1.3, Qt::SolidLine, Qt::RoundCap));
    pPainter->drawLine(tail, base);
    pPainter->setPen(Qt::NoPen);
    pPainter->setBrush(ink);
    pPainter->drawPath(head);
}

// "Edges" for the row keyed "edges".
QString SceneName(const SceneRow& row)
{
    QString name = QString::fromUtf8(row.pszKey);
    if (!name.isEmpty()) {
        name[0] = name[0].toUpper();
    }
    return name;
}

void PaintLegend(QPainter* pPainter, const Options& o)
{
    const QRect area(0, kSceneHeight, kWidth, kLegendHeight);
    pPainter->fillRect(area, QColor(248, 248, 248));
    pPainter->setPen(QPen(QColor(160, 160, 160), 1.0));
    pPainter->drawLine(area.topLeft(), area.topRight());

    QFont font = QGuiApplication::font();
    QFont title = font;
    title.setBold(true);
    title.setPointSizeF(font.pointSizeF() * 1.15);
    const QColor ink(30, 30, 30);
    const ForceLevel& level = g_aForceLevels[static_cast<std::size_t>(o.nLevel)];

    pPainter->setPen(ink);
    pPainter->setFont(title);
    const QFontMetrics titleMetrics(title);
    const int left = 16;
    int y = kSceneHeight + 10 + titleMetrics.ascent();
    pPainter->drawText(
        left, y,
        QStringLiteral("Force field of the %1 scene, forces at %2 (%3 %)")
            .arg(SceneName(*o.pScene),
                 QString::fromUtf8(kForceNames[static_cast<std::size_t>(o.nLevel)].pszLabel))
            .arg(level.nPercent));

    // The colour scale with its ticks.
    pPainter->setFont(font);
    const QFontMetrics metrics(font);
    const QRect bar(left, y + 14, 300, 14);
    for (int x = 0; x < bar.width(); ++x) {
        pPainter->fillRect(QRect(bar.left() + x, bar.top(), 1, bar.height()),
                           ForceColour(static_cast<double>(x) / (bar.width() - 1)));
    }
    pPainter->setPen(QPen(ink, 1.0));
    pPainter->setBrush(Qt::NoBrush);
    pPainter->drawRect(bar.adjusted(0, 0, -1, -1));
    for (int k = 0; k <= 4; ++k) {
        const int x = bar.left() + k * (bar.width() - 1) / 4;
        pPainter->drawLine(x, bar.bottom() + 1, x, bar.bottom() + 4);
        const QString label = QString::number(k * 2500);
        const int w = metrics.horizontalAdvance(label);
        const int lx = std::clamp(x - w / 2, bar.left(), bar.right() - w);
        pPainter->drawText(lx, bar.bottom() + 6 + metrics.ascent(), label);
    }
    pPainter->drawText(left, bar.bottom() + 10 + metrics.height() + metrics.ascent(),
                       QStringLiteral("Magnitude of the force (full force = 10000)"));

    const int textX = bar.right() + 36;
    int lineY = bar.top() + metrics.ascent() - 2;
    const QString lines[] = {
        QStringLiteral("Arrows: direction of the push on the hand, longer for a stronger push"),
        QStringLiteral("Pale: no force there; grey lines: the shapes' outlines as drawn"),
        QStringLiteral("Damping shown for a probe moving right at %1 px/s").arg(kProbeVx),
    };
    for (const QString& line : lines) {
        pPainter->drawText(textX, lineY, line);
        lineY += metrics.lineSpacing() + 2;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!Parse(argc, argv, &o)) {
        return Usage("bad command line");
    }
    if (o.bHelp) {
        PrintUsage(stdout);
        return 0;
    }
    // The picture is drawn off screen; a display is neither needed nor used.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QGuiApplication app(argc, argv);

    // Writing picks the format from the suffix, and a writer that finds
    // none has already emptied the file; ask first, so that a name Qt
    // cannot write leaves whatever is there as it was.
    const QString strOut = QString::fromStdString(o.out);
    const QByteArray suffix = QFileInfo(strOut).suffix().toLower().toLatin1();
    if (!QImageWriter::supportedImageFormats().contains(suffix)) {
        std::fprintf(stderr,
                     "shapery-forcemap: cannot write %s: its suffix names no image format "
                     "(png, jpg, bmp, ...)\n",
                     o.out.c_str());
        return 1;
    }

    g_nForcePercent = g_aForceLevels[static_cast<std::size_t>(o.nLevel)].nPercent;
    // A device without a servo: the picture asks the library directly, in
    // view coordinates.
    CKesDevice device;
    device.Core()->Open();
    CShapeScene scene;
    BuildAndStartScene(&scene, o.pScene->nCommand, &device);

    const QImage sceneImage = PaintScene(&scene);
    const auto force = [&device](double x, double y) {
        return device.Core()->ComputeTotalForce(KesProbe{x, y, kProbeVx, kProbeVy});
    };
    std::vector<double> magnitudes(static_cast<std::size_t>(kWidth) * kSceneHeight);
    for (int y = 0; y < kSceneHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const KesForce f = force(x, y);
            magnitudes[PixelIndex(x, y)] = std::hypot(f.x, f.y);
        }
    }

    QImage figure(kWidth, kSceneHeight + kLegendHeight, QImage::Format_RGB32);
    figure.fill(Qt::white);
    PaintField(&figure, sceneImage, magnitudes);
    {
        QPainter painter(&figure);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        for (int y = kArrowStep / 2; y < kSceneHeight; y += kArrowStep) {
            for (int x = kArrowStep / 2; x < kWidth; x += kArrowStep) {
                const KesForce f = force(x, y);
                if (std::hypot(f.x, f.y) >= 0.01 * kKesFullForce) {
                    PaintArrow(&painter, x, y, f);
                }
            }
        }
        PaintLegend(&painter, o);
    }
    scene.Clear();

    if (!figure.save(strOut)) {
        std::fprintf(stderr, "shapery-forcemap: cannot write %s\n", o.out.c_str());
        return 1;
    }
    return 0;
}
