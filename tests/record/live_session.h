#pragma once
// The program's side of a recording, without the program: a device, a
// servo ticked on a fake clock with a fake pointer, a writer, and a scene
// changed the way the application changes it, each change announced as the
// application announces it.

#include <chrono>
#include <memory>
#include <string>

#include "fake_pointer.h"
#include "forcelib/kes_device.h"
#include "forcelib/servo/kes_servo.h"
#include "record/rec_format.h"
#include "record/rec_writer.h"
#include "scene/scene_table.h"
#include "scene/shape_scene.h"
#include "shapes/force_strength.h"

class LiveSession {
public:
    // The servo's clock reads kClockOrigin at the program's start.
    static constexpr std::int64_t kClockOrigin = 5'000'000'000;

    // Opens the recording before the device opens, as --record does.
    explicit LiveSession(const std::string& path, std::size_t nRing = CRecWriter::kDefaultRing)
    {
        g_nForcePercent = 100;
        RecHeader h;
        h.version = "test";
        h.device = "sim";
        h.scene = "edges";
        h.snapshot = m_device.Core()->PublishCount();
        h.start = RecWallClockNow();
        h.clockOriginNs = kClockOrigin;
        m_pWriter = CRecWriter::Open(path, h, &m_error, {}, nRing);
        m_device.Core()->Open();
        KesServoSettings settings;
        settings.pTickObserver = m_pWriter.get();
        m_pServo = std::make_unique<CKesServo>(m_device.Core(), &m_pointer, settings);
    }
    ~LiveSession() { Finish(); }

    bool Opened() const { return m_pWriter != nullptr; }
    const std::string& Error() const { return m_error; }

    // Detaches and stops the writer: the file is complete.
    void Finish()
    {
        if (m_pServo) {
            m_pServo->SetTickObserver(nullptr);
        }
        if (m_pWriter) {
            m_pWriter->Stop();
        }
        m_scene.Clear();
    }

    void Tick()
    {
        m_tMs += 1;
        m_pServo->Tick(Now());
    }
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            Tick();
        }
    }
    std::chrono::nanoseconds Now() const
    {
        return std::chrono::nanoseconds(kClockOrigin) + std::chrono::milliseconds(m_tMs);
    }

    // As CShaperyDemoApp::SelectScene does it, with a tick while the
    // window paints between the new shapes and their effects starting.
    void SelectScene(const char* pszKey)
    {
        Post(rec_event::kScene, pszKey);
        m_scene.Build(FindSceneByKey(pszKey)->nCommand, &m_device);
        m_scene.CreateEffects(&m_device);
        Tick();
        PlaceEffects();
        Post(rec_event::kStartEffects, "");
        m_scene.StartEffects();
    }
    void SetForcePercent(int nPercent, const char* pszScene)
    {
        Post(rec_event::kForceLevel, std::to_string(nPercent));
        g_nForcePercent = nPercent;
        SelectScene(pszScene);
    }
    void MoveWindow(LONG x, LONG y)
    {
        m_origin = POINT{x, y};
        PlaceEffects();
    }
    void ShowForces(bool bShown) { m_device.Core()->SetForcesShown(bShown); }
    FakePointer& Pointer() { return m_pointer; }
    const CKesServo& Servo() const { return *m_pServo; }

private:
    void Post(const char* name, const std::string& value)
    {
        m_pWriter->PostEvent(name, value, Now());
    }
    void PlaceEffects()
    {
        Post(rec_event::kOrigin, std::to_string(m_origin.x) + " " + std::to_string(m_origin.y));
        POINT origin = m_origin;
        m_scene.MoveEffects(&origin);
    }

    std::string m_error;
    CKesDevice m_device;
    FakePointer m_pointer;
    CShapeScene m_scene;
    std::unique_ptr<CRecWriter> m_pWriter;
    std::unique_ptr<CKesServo> m_pServo;
    std::int64_t m_tMs = 0;
    POINT m_origin{100, 40};
};
