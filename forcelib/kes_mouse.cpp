#include "forcelib/kes_mouse.h"

#include "forcelib/kes_servo.h"
#include "forcelib/kes_trace.h"
#include "platform/pointer_source.h"
#include "platform/printable_text.h"

#include <cstdio>
#include <cstdlib>
#include <string>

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

int CKesMouse::Initialize(void* /*hInstance*/, void* hWnd, DWORD /*dwVersion*/, int /*bExclusive*/)
{
    const char* env = std::getenv("KES_DEVICE");
    // The setting comes from outside the program: shown escaped and cut short.
    const std::string name =
        (env == nullptr || *env == '\0') ? std::string("sim") : PrintableText(env);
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
