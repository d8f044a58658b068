#include "forcelib/kes_mouse.h"

#include "forcelib/kes_servo.h"
#include "forcelib/kes_trace.h"
#include "platform/pointer_source.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The setting comes from outside the program: print it with anything that
// is not plain printable ASCII escaped, and cut it short, so that a hostile
// value cannot mess up the terminal or flood it.
std::string Printable(const char* value)
{
    constexpr std::size_t kMaxShown = 64;
    std::string out;
    std::size_t shown = 0;
    for (const char* p = value; *p != '\0'; ++p, ++shown) {
        if (shown == kMaxShown) {
            out += "...";
            break;
        }
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

}  // namespace

CKesMouse::CKesMouse() = default;

CKesMouse::~CKesMouse() { StopServo(); }

void CKesMouse::StopServo()
{
    if (m_pServo) {
        m_pServo->Stop();  // zero force from here on
    }
    m_pTrace.reset();  // prints its last line, the zero, while the servo is still there
    m_pServo.reset();
}

KesForce CKesMouse::LastForce() const
{
    return m_pServo ? m_pServo->Servo().LastForce() : KesForce{};
}

KesServoRecord CKesMouse::LastRecord() const
{
    return m_pServo ? m_pServo->Servo().LastRecord() : KesServoRecord{};
}

int CKesMouse::Initialize(void* /*hInstance*/, void* hWnd, DWORD /*dwVersion*/, int /*bExclusive*/)
{
    const char* env = std::getenv("KES_DEVICE");
    const std::string name = (env == nullptr || *env == '\0') ? std::string("sim") : Printable(env);
    SetDeviceName(name);
    if (name == "sim") {
        StopServo();
        m_hWnd = hWnd;
        Core()->Open();
        m_pServo = std::make_unique<CKesServoThread>(Core(), static_cast<IPointerSource*>(hWnd));
        if (KesTraceRequested()) {
            m_pTrace = std::make_unique<CKesTraceThread>(m_pServo->Servo(), stderr);
        }
        return 1;
    }
    if (name != "none") {
        std::fprintf(stderr,
                     "kesforce: unknown force-feedback device \"%s\" in KES_DEVICE "
                     "(known: sim, none)\n",
                     name.c_str());
    }
    return 0;
}
