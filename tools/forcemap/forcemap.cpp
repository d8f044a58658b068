// shapery-forcemap: a picture of what the hand feels over a demo scene. It
// paints the scene through the drawing context the program itself uses, asks
// the force library for the force at every pixel and lays the field over the
// picture: the magnitude as a colour scale, arrows for the direction, and a
// legend. It needs no display.
//
// The damper depends on the probe's velocity; the picture shows it for one
// fixed velocity, given in the legend.

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "forcelib/kes_device.h"
#include "forcelib/kes_types.h"
#include "platform/printable_text.h"
#include "platform/qt/force_colour.h"
#include "platform/qt/qpainter_dc.h"
#include "platform/standard_streams.h"
#include "record/rec_reader.h"
#include "scene/force_levels.h"
#include "scene/scene_document.h"
#include "scene/scene_table.h"
#include "scene/shape_scene.h"
#include "tools/forcemap/recording_plot.h"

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
    std::string sceneFile;  // --scene-file, the bytes as given
    int nLevel = -1;        // index into g_aForceLevels
    std::string out;        // the bytes as given: a name need not be UTF-8
    std::string plot;       // --plot, a recording: its pictures in place of a force map
    bool bPath = false;     // --path: the probe's path over the scene, not the forces
    bool bHelp = false;
};

constexpr const char* kProgram = "shapery-forcemap";
// Long enough for any path the system accepts.
constexpr std::size_t kMaxPathShown = 4096;

std::string SceneKeys()
{
    std::string keys;
    for (const SceneRow& row : Scenes()) {
        keys += keys.empty() ? "" : ", ";
        keys += row.pszKey;
    }
    return keys;
}

std::string ForceKeys()
{
    std::string keys;
    for (const ForceName& name : kForceNames) {
        keys += keys.empty() ? "" : ", ";
        keys += name.pszKey;
    }
    return keys;
}

void PrintUsage(std::FILE* pStream)
{
    std::string scenes;
    for (const SceneRow& row : Scenes()) {
        scenes += scenes.empty() ? "" : "|";
        scenes += row.pszKey;
    }
    std::fprintf(pStream,
                 "usage: shapery-forcemap --scene %s --force off|min|weak|medium|max --out FILE\n"
                 "       shapery-forcemap --scene-file DOCUMENT --force LEVEL --out FILE\n"
                 "       shapery-forcemap --plot RECORDING [--path] --out FILE\n"
                 "\n"
                 "Draws the scene with the force field the library renders over it and saves\n"
                 "the picture to FILE, in the format its suffix names (.png, .jpg, .bmp, ...).\n"
                 "With --plot it draws a recording of the forces (shapery-demo --record)\n"
                 "instead: the force against time in three panels (fx, fy, |F|), or with\n"
                 "--path the probe's path over the recording's scene, coloured by |F|.\n"
                 "\n"
                 "  --scene NAME          a built-in scene\n"
                 "  --scene-file DOCUMENT a scene document (in place of --scene)\n"
                 "  --force LEVEL         the force strength, as the Forces commands set it\n"
                 "  --out FILE            where to write the picture\n"
                 "  --plot RECORDING      a recording to draw (takes no --scene or --force)\n"
                 "  --path                with --plot: the probe's path, not the forces\n"
                 "  -h, --help            show this text and exit\n"
                 "\n"
                 "Each option takes its value as the next argument or after '=' (--scene=edges).\n",
                 scenes.c_str());
}

// "shapery-forcemap: WHAT: why", then where to find the usage; status 2.
int Usage(const std::string& what, const std::string& why)
{
    std::fprintf(stderr, "%s: %s: %s\nTry '%s --help'.\n", kProgram, what.c_str(), why.c_str(),
                 kProgram);
    return 2;
}

// Returns -1 to go on, or the exit status after a usage error (printed).
int Parse(int argc, char** argv, Options* pOptions)
{
    bool bSceneSeen = false;
    bool bSceneFileSeen = false;
    bool bForceSeen = false;
    bool bOutSeen = false;
    bool bPlotSeen = false;
    bool bPathSeen = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            pOptions->bHelp = true;
            return -1;
        }
        const std::size_t nEquals = arg.find('=');
        const std::string name = arg.substr(0, nEquals);
        const std::string shownName = PrintableText(name);
        bool* pSeen = name == "--scene"        ? &bSceneSeen
                      : name == "--scene-file" ? &bSceneFileSeen
                      : name == "--force"      ? &bForceSeen
                      : name == "--out"        ? &bOutSeen
                      : name == "--plot"       ? &bPlotSeen
                      : name == "--path"       ? &bPathSeen
                                               : nullptr;
        if (pSeen == nullptr) {
            return Usage(PrintableText(arg),
                         name.rfind('-', 0) == 0 ? "unknown option" : "unexpected argument");
        }
        if (*pSeen) {
            return Usage(shownName, "given more than once");
        }
        if ((name == "--scene" && bSceneFileSeen) || (name == "--scene-file" && bSceneSeen)) {
            return Usage(shownName, "--scene and --scene-file name the scene both");
        }
        *pSeen = true;
        if (name == "--path") {
            if (nEquals != std::string::npos) {
                return Usage(shownName, "takes no value");
            }
            pOptions->bPath = true;
            continue;
        }
        std::string value;
        if (nEquals != std::string::npos) {
            value = arg.substr(nEquals + 1);
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            return Usage(shownName, "needs a value");
        }
        const std::string shownValue = PrintableTextInQuotes(value, kMaxPathShown);
        if (name == "--scene") {
            pOptions->pScene = FindSceneByKey(value.c_str());
            if (pOptions->pScene == nullptr) {
                return Usage(shownName + " \"" + shownValue + "\"",
                             "unknown scene (known: " + SceneKeys() + ")");
            }
        } else if (name == "--scene-file") {
            if (value.empty()) {
                return Usage(shownName, "the DOCUMENT is empty");
            }
            pOptions->sceneFile = value;
        } else if (name == "--plot") {
            if (value.empty()) {
                return Usage(shownName, "the RECORDING is empty");
            }
            pOptions->plot = value;
        } else if (name == "--force") {
            for (std::size_t k = 0; k < kForceNames.size(); ++k) {
                if (value == kForceNames[k].pszKey) {
                    pOptions->nLevel = static_cast<int>(k);
                }
            }
            if (pOptions->nLevel < 0) {
                return Usage(shownName + " \"" + shownValue + "\"",
                             "unknown force level (known: " + ForceKeys() + ")");
            }
        } else {
            if (value.empty()) {
                return Usage(shownName, "the FILE is empty");
            }
            pOptions->out = value;
        }
    }
    if (bPlotSeen && (bSceneSeen || bSceneFileSeen || bForceSeen)) {
        return Usage(bSceneSeen       ? "--scene"
                     : bSceneFileSeen ? "--scene-file"
                                      : "--force",
                     "--plot draws the recording's own scene at its own force level");
    }
    if (bPathSeen && !bPlotSeen) {
        return Usage("--path", "needs --plot RECORDING");
    }
    if (bPlotSeen) {
        return bOutSeen ? -1 : Usage("--out", "missing; it is required");
    }
    const char* pszMissing = !bSceneSeen && !bSceneFileSeen ? "--scene"
                             : !bForceSeen                  ? "--force"
                             : !bOutSeen                    ? "--out"
                                                            : nullptr;
    if (pszMissing != nullptr) {
        return Usage(pszMissing, "missing; it is required");
    }
    return -1;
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

// The scene's shapes as the program paints them, on white, but with a
// texture's fill plain: the field shows the texture, and the picture's every
// grain would outline itself.
class CPlainDC : public CQPainterDC {
public:
    using CQPainterDC::CQPainterDC;

protected:
    BOOL DoImage(const RECT&, POINT, const CDCGreyImage&, int, BOOL) override { return TRUE; }
};

QImage PaintScene(CShapeScene* pScene)
{
    QImage image(kWidth, kSceneHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    CPlainDC dc(&image);
    pScene->DrawShapes(&dc);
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

// What a still picture cannot show: a vibration's frequency, peak and
// direction, and the forces a patch of friction holds and lets go at,
// written on a plate over the shape.
void PaintMaterialNotes(QPainter* pPainter, const SceneDocument& document)
{
    QFont font = QGuiApplication::font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    const QFontMetrics metrics(font);
    pPainter->setFont(font);
    for (const SceneShapeData& shape : document.shapes) {
        QString text;
        if (shape.vibration.has_value()) {
            const SceneVibration& v = *shape.vibration;
            const char* pszWave = v.waveform == SceneWaveform::Square     ? "square"
                                  : v.waveform == SceneWaveform::Sawtooth ? "sawtooth"
                                                                          : "sine";
            text = QStringLiteral("%1 %2 Hz, peak %3\n%4")
                       .arg(QString::fromLatin1(pszWave))
                       .arg(v.dwFrequencyHz)
                       .arg(v.dwMagnitude)
                       .arg(v.lDirection == kSceneAcrossMotion
                                ? QStringLiteral("across the motion")
                                : QStringLiteral("along %1\u00b0").arg(v.lDirection));
        } else if (shape.friction.has_value()) {
            text = QStringLiteral("holds up to %1\nslides against %2")
                       .arg(shape.friction->dwStatic)
                       .arg(shape.friction->dwDynamic);
        } else if (shape.walls.has_value() && shape.walls->dwStaticFriction != 0) {
            text = QStringLiteral("rim friction\n\u03bc %1 / %2")
                       .arg(shape.walls->dwStaticFriction / 1000.0, 0, 'f', 2)
                       .arg(shape.walls->dwDynamicFriction / 1000.0, 0, 'f', 2);
        }
        if (text.isEmpty()) {
            continue;
        }
        const RECT& rc = shape.rcBounds;
        const QRect bounds(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
        QRect plate = metrics.boundingRect(QRect(), Qt::AlignCenter, text).adjusted(-4, -2, 4, 2);
        plate.moveCenter(QPoint(bounds.center().x(), bounds.top() + plate.height() / 2 + 6));
        pPainter->setPen(QPen(QColor(120, 120, 120), 1.0));
        pPainter->setBrush(QColor(255, 255, 255, 220));
        pPainter->drawRect(plate);
        pPainter->setPen(QColor(30, 30, 30));
        pPainter->drawText(plate, Qt::AlignCenter, text);
    }
}

// "Edges" for the row keyed "edges"; a document's own title for one read
// from a file.
QString SceneName(const SceneRow& row)
{
    if (row.pszKey == nullptr || row.pszKey[0] == '\0') {
        return QStringLiteral("\"%1\"").arg(QString::fromUtf8(row.pszTitle));
    }
    QString name = QString::fromUtf8(row.pszKey);
    if (!name.isEmpty()) {
        name[0] = name[0].toUpper();
    }
    return name;
}

// title: the bold first line, or the force map's own when empty; lines:
// the notes beside the colour scale, or the force map's when empty.
void PaintLegend(QPainter* pPainter, const Options& o, const QString& strTitle = QString(),
                 const std::vector<QString>& notes = {})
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

    pPainter->setPen(ink);
    pPainter->setFont(title);
    const QFontMetrics titleMetrics(title);
    const int left = 16;
    int y = kSceneHeight + 10 + titleMetrics.ascent();
    if (strTitle.isEmpty()) {
        const ForceLevel& level = g_aForceLevels[static_cast<std::size_t>(o.nLevel)];
        pPainter->drawText(
            left, y,
            QStringLiteral("Force field of the %1 scene, forces at %2 (%3 %)")
                .arg(SceneName(*o.pScene),
                     QString::fromUtf8(kForceNames[static_cast<std::size_t>(o.nLevel)].pszLabel))
                .arg(level.nPercent));
    } else {
        pPainter->drawText(left, y, strTitle);
    }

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
    std::vector<QString> lines = notes;
    if (lines.empty()) {
        lines = {
            QStringLiteral("Arrows: direction of the push on the hand, longer for a stronger push"),
            QStringLiteral("Pale: no force there; grey lines: the shapes' outlines as drawn"),
            QStringLiteral("Damping shown for a probe moving right at %1 px/s; friction and")
                .arg(kProbeVx),
            QStringLiteral("vibration act over time, and are written on their shapes"),
        };
    }
    for (const QString& line : lines) {
        pPainter->drawText(textX, lineY, line);
        lineY += metrics.lineSpacing() + 2;
    }
}

// While the platform plugin starts, its complaints are held back: when it
// fails, one line says so instead of Qt's abort; when it starts after all,
// they are shown.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};
bool g_bStarting = false;
QtMessageHandler g_pfnPrevious = nullptr;
std::vector<HeldMessage>* g_pHeld = nullptr;

void PassOn(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (g_pfnPrevious != nullptr) {
        g_pfnPrevious(type, context, text);
    } else {
        std::fprintf(stderr, "%s\n", qUtf8Printable(text));
    }
}

void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (g_bStarting) {
        if (type == QtFatalMsg) {
            const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
            // Qt's own text ends with the plugins it has; they say what could
            // work. Otherwise the plugin's last complaint says why.
            QString why;
            const qsizetype nAt = text.indexOf(QLatin1String("Available platform plugins are:"));
            if (nAt >= 0) {
                why = text.mid(nAt).section(QLatin1Char('.'), 0, 0).simplified();
            } else if (g_pHeld != nullptr && !g_pHeld->empty()) {
                why = g_pHeld->back().text.simplified();
            } else {
                why = text.simplified();
            }
            std::fprintf(stderr, "%s: Qt platform plugin \"%s\": could not be started (%s)\n",
                         kProgram, PrintableTextInQuotes(platform.toStdString()).c_str(),
                         PrintableText(why.toStdString(), 200).c_str());
            std::fflush(stderr);
            _exit(1);
        }
        if (g_pHeld != nullptr && context.category != nullptr &&
            QLatin1String(context.category).startsWith(QLatin1String("qt.qpa"))) {
            g_pHeld->push_back(HeldMessage{type, QByteArray(context.category), text});
            return;
        }
    }
    PassOn(type, context, text);
}

void GuardStart()
{
    g_pHeld = new std::vector<HeldMessage>;
    g_bStarting = true;
    g_pfnPrevious = qInstallMessageHandler(OnQtMessage);
}

void EndStartGuard()
{
    g_bStarting = false;
    for (const HeldMessage& held : *g_pHeld) {
        const QMessageLogContext context(nullptr, 0, nullptr, held.category.constData());
        PassOn(held.type, context, held.text);
    }
    delete g_pHeld;
    g_pHeld = nullptr;
}

// The picture format the output's name asks for: its suffix, or PNG when
// it has none; empty when Qt cannot write that format.
QByteArray OutputFormat(const std::string& out, std::string* pSuffix)
{
    const std::size_t nSlash = out.rfind('/');
    const std::string base = nSlash == std::string::npos ? out : out.substr(nSlash + 1);
    const std::size_t nDot = base.rfind('.');
    if (nDot == std::string::npos || nDot == 0) {
        return "png";
    }
    *pSuffix = base.substr(nDot + 1);
    const QByteArray suffix = QByteArray::fromStdString(*pSuffix).toLower();
    return QImageWriter::supportedImageFormats().contains(suffix) ? suffix : QByteArray();
}

std::string WritableFormats()
{
    std::string list;
    for (const QByteArray& format : QImageWriter::supportedImageFormats()) {
        list += list.empty() ? "" : ", ";
        list += format.toStdString();
    }
    return list;
}

// Reads the scene document the bytes of path name: a regular file only (a
// FIFO or a device would hold the tool up), at most kSceneMaxBytes. Empty
// on success, else why not.
std::string ReadDocument(const std::string& path, SceneDocument* pDocument)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT ? std::string("no such file") : std::strerror(errno);
    }
    struct stat st {};
    std::string why;
    if (::fstat(fd, &st) != 0) {
        why = std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
        why = "is a folder, not a document";
    } else if (!S_ISREG(st.st_mode)) {
        why = "is not a regular file";
    }
    std::string text;
    char buffer[65536];
    while (why.empty()) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            why = std::strerror(errno);
        } else if (n == 0) {
            break;
        } else {
            text.append(buffer, static_cast<std::size_t>(n));
            if (text.size() > kSceneMaxBytes) {
                why = "is larger than a scene document may be (" + std::to_string(kSceneMaxBytes) +
                      " bytes)";
            }
        }
    }
    ::close(fd);
    const std::size_t nSlash = path.rfind('/');
    const std::string folder = nSlash == std::string::npos ? "." : path.substr(0, nSlash);
    if (why.empty() && (!ReadSceneDocument(text, pDocument, &why) ||
                        !LoadSceneTextures(pDocument, folder, &why))) {
        return PrintableText(why, kMaxPathShown);
    }
    return why;
}

// Empty when out can be written (its folder is there and takes files, and
// what is there already may be replaced); else why not. Asked before the
// picture is drawn, so that a typo costs no time.
std::string OutputProblem(const std::string& out)
{
    const std::size_t nSlash = out.rfind('/');
    const std::string dir = nSlash == std::string::npos ? "." : out.substr(0, nSlash + 1);
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) {
        return std::strerror(errno);
    }
    if (!S_ISDIR(st.st_mode)) {
        return std::strerror(ENOTDIR);
    }
    if (::stat(out.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            return "it is a folder";
        }
        return ::access(out.c_str(), W_OK) == 0 ? std::string() : std::strerror(errno);
    }
    return ::access(dir.c_str(), W_OK) == 0 ? std::string() : std::strerror(errno);
}

// Writes the bytes to the file named by out's bytes, which need not be
// UTF-8; empty on success, else why not.
std::string WriteFile(const std::string& out, const QByteArray& bytes)
{
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        return std::strerror(errno);
    }
    qsizetype nDone = 0;
    while (nDone < bytes.size()) {
        const ssize_t n =
            ::write(fd, bytes.constData() + nDone, static_cast<std::size_t>(bytes.size() - nDone));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            const int nError = n < 0 ? errno : EIO;
            ::close(fd);
            return std::strerror(nError);
        }
        nDone += n;
    }
    if (::close(fd) != 0) {
        return std::strerror(errno);
    }
    return {};
}

// The scene with the force field over it, and the legend.
QImage ForceMapFigure(const Options& o)
{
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
        if (o.pScene->pDocument != nullptr) {
            PaintMaterialNotes(&painter, *o.pScene->pDocument);
        }
        {
            // The captions last, clear of the outlines the field draws.
            CQPainterDC dc(painter);
            scene.DrawCaptions(&dc);
        }
        PaintLegend(&painter, o);
    }
    scene.Clear();
    return figure;
}

// The last part of a path, so that a picture does not show where it was made.
std::string BaseName(const std::string& path)
{
    const std::size_t nSlash = path.find_last_of('/');
    return nSlash == std::string::npos ? path : path.substr(nSlash + 1);
}

QString RecordingTitle(const Options& o, const Recording& recording)
{
    const double dSeconds =
        recording.ticks.size() >= 2
            ? static_cast<double>(recording.ticks.back().tNs - recording.ticks.front().tNs) * 1e-9
            : 0.0;
    return QStringLiteral("%1: %2 ticks over %3 s, scene %4, forces at %5 %")
        .arg(QString::fromStdString(PrintableText(BaseName(o.plot), 200)))
        .arg(recording.ticks.size())
        .arg(dSeconds, 0, 'f', 3)
        .arg(QString::fromStdString(PrintableText(recording.header.scene, 200)))
        .arg(recording.header.nForcePercent);
}

// The recording's first scene, paled as the force map draws where no force
// acts, with the probe's path over it coloured by |F|, and the legend.
QImage PathFigure(const Options& o, const Recording& recording)
{
    g_nForcePercent = recording.header.nForcePercent;
    CKesDevice device;
    device.Core()->Open();
    CShapeScene scene;
    BuildAndStartScene(&scene, o.pScene->nCommand, &device);
    const QImage sceneImage = PaintScene(&scene);
    QImage figure(kWidth, kSceneHeight + kLegendHeight, QImage::Format_RGB32);
    figure.fill(Qt::white);
    PaintField(&figure, sceneImage,
               std::vector<double>(static_cast<std::size_t>(kWidth) * kSceneHeight, 0.0));
    QImage field = figure.copy(0, 0, kWidth, kSceneHeight);
    PaintRecordingPath(&field, recording);
    {
        QPainter painter(&figure);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.drawImage(0, 0, field);
        {
            CQPainterDC dc(painter);
            scene.DrawCaptions(&dc);
        }
        PaintLegend(&painter, o, RecordingTitle(o, recording),
                    {QStringLiteral("The probe's path, each stretch in the colour of the force"),
                     QStringLiteral("the hand felt there; pale: the scene, with its outlines")});
    }
    scene.Clear();
    return figure;
}

}  // namespace

int main(int argc, char** argv)
{
    OpenMissingStandardStreams();
    Options o;
    if (const int nStatus = Parse(argc, argv, &o); nStatus >= 0) {
        return nStatus;
    }
    if (o.bHelp) {
        PrintUsage(stdout);
        return 0;
    }
    Recording recording;
    if (!o.plot.empty()) {
        // The one-line fault of the record reader: "FILE:LINE: why".
        std::string message;
        if (!RecReadFile(o.plot, &recording, &message)) {
            std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
            return 2;
        }
        if (o.bPath) {
            const std::string& key = recording.header.scene;
            if (key.rfind("file:", 0) == 0) {
                o.sceneFile = key.substr(5);
            } else if ((o.pScene = FindSceneByKey(key.c_str())) == nullptr) {
                std::fprintf(stderr, "%s: %s: scene \"%s\": unknown scene (known: %s)\n", kProgram,
                             PrintableText(o.plot, kMaxPathShown).c_str(),
                             PrintableTextInQuotes(key).c_str(), SceneKeys().c_str());
                return 2;
            }
        }
    }
    if (!o.sceneFile.empty()) {
        SceneDocument document;
        if (const std::string why = ReadDocument(o.sceneFile, &document); !why.empty()) {
            std::fprintf(stderr, "%s: %s: %s\n", kProgram,
                         PrintableText(o.sceneFile, kMaxPathShown).c_str(), why.c_str());
            return 2;
        }
        SetOpenedScene(std::make_shared<const SceneDocument>(std::move(document)));
        o.pScene = OpenedScene();
    }
    // The picture is drawn off screen; a display is neither needed nor used.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    GuardStart();
    QGuiApplication app(argc, argv);
    EndStartGuard();

    std::string suffix;
    const QByteArray format = OutputFormat(o.out, &suffix);
    const std::string shownOut = PrintableText(o.out, kMaxPathShown);
    if (format.isEmpty()) {
        // Qt reads some formats it cannot write (GIF, say).
        const bool bReadOnly = QImageReader::supportedImageFormats().contains(
            QByteArray::fromStdString(suffix).toLower());
        return Usage("--out " + shownOut, std::string(bReadOnly ? "pictures cannot be written as \""
                                                                : "unknown picture format \"") +
                                              PrintableTextInQuotes(suffix) +
                                              "\" (known: " + WritableFormats() + ")");
    }
    if (const std::string why = OutputProblem(o.out); !why.empty()) {
        std::fprintf(stderr, "%s: %s: cannot write (%s)\n", kProgram, shownOut.c_str(),
                     why.c_str());
        return 1;
    }

    QImage figure;
    if (o.plot.empty()) {
        figure = ForceMapFigure(o);
    } else if (o.bPath) {
        figure = PathFigure(o, recording);
    } else {
        figure = PlotRecordingForces(recording, RecordingTitle(o, recording));
    }

    // Encoded first: a picture that cannot be made leaves the file as it was.
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(figure)) {
        std::fprintf(stderr, "%s: %s: cannot write (%s)\n", kProgram, shownOut.c_str(),
                     qUtf8Printable(writer.errorString()));
        return 1;
    }
    if (const std::string why = WriteFile(o.out, encoded); !why.empty()) {
        std::fprintf(stderr, "%s: %s: cannot write (%s)\n", kProgram, shownOut.c_str(),
                     why.c_str());
        return 1;
    }
    return 0;
}
