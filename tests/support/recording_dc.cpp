/*
 * A drawing context that records instead of painting. Each overridden hook builds a Call through
 * Make, which snapshots the selected pen's style, width and colour and the brush colour. The hook
 * then fills in its own fields, appends the call to m_calls and returns TRUE. Tests read the
 * record with Calls or CallsOf, clear it with Reset, and turn single calls into readable lines
 * with Describe.
 */
#include "tests/support/recording_dc.h"

#include <sstream>

CRecordingDC::Call CRecordingDC::Make(Op op) const
{
    // Value-initialised, so fields an op does not use, such as from on an Ellipse, stay zero.
    Call call{};
    call.op = op;
    call.pen = PenState{CurrentPen().GetStyle(), CurrentPen().GetWidth(), CurrentPen().GetColor()};
    call.brush = CurrentBrush().GetColor();
    return call;
}

BOOL CRecordingDC::DoEllipse(const RECT& rc)
{
    Call call = Make(Op::Ellipse);
    call.rc = rc;
    m_calls.push_back(call);
    return TRUE;
}

BOOL CRecordingDC::DoRectangle(const RECT& rc)
{
    Call call = Make(Op::Rectangle);
    call.rc = rc;
    m_calls.push_back(call);
    return TRUE;
}

// Both ends are stored in the one record, so a LineTo can be read without its preceding MoveTo.
BOOL CRecordingDC::DoLine(POINT from, POINT to)
{
    Call call = Make(Op::LineTo);
    call.from = from;
    call.pt = to;
    m_calls.push_back(call);
    return TRUE;
}

void CRecordingDC::OnMoveTo(POINT pt)
{
    Call call = Make(Op::MoveTo);
    call.pt = pt;
    m_calls.push_back(call);
}

BOOL CRecordingDC::DoText(int x, int y, std::string_view text)
{
    Call call = Make(Op::Text);
    call.pt = POINT{x, y};
    call.text = std::string(text);
    m_calls.push_back(call);
    return TRUE;
}

// Only a summary of the image is kept. An 8 × 6 image at scale 3 clipped to an ellipse is recorded
// as "8x6*3 ellipse"; its pixels are not stored.
BOOL CRecordingDC::DoImage(const RECT& rc, POINT ptOrigin, const CDCGreyImage& image, int nScale,
                           BOOL bEllipse)
{
    Call call = Make(Op::Image);
    call.rc = rc;
    call.pt = ptOrigin;
    call.text = std::to_string(image.nWidth) + "x" + std::to_string(image.nHeight) + "*" +
                std::to_string(nScale) + (bEllipse ? " ellipse" : "");
    m_calls.push_back(call);
    return TRUE;
}

// Returns copies of the matching calls in the order they were recorded.
std::vector<CRecordingDC::Call> CRecordingDC::CallsOf(Op op) const
{
    std::vector<Call> out;
    for (const Call& call : m_calls) {
        if (call.op == op) {
            out.push_back(call);
        }
    }
    return out;
}

// Formats one call on a single line. For example, a rectangle gives "Rectangle(1,2,3,4)
// pen{0,1,0xff} brush 0x0".
std::string CRecordingDC::Describe(const Call& call)
{
    std::ostringstream os;
    switch (call.op) {
    case Op::Ellipse:
    case Op::Rectangle:
        os << (call.op == Op::Ellipse ? "Ellipse(" : "Rectangle(") << call.rc.left << ','
           << call.rc.top << ',' << call.rc.right << ',' << call.rc.bottom << ')';
        break;
    case Op::MoveTo:
        os << "MoveTo(" << call.pt.x << ',' << call.pt.y << ')';
        break;
    case Op::LineTo:
        os << "LineTo(" << call.from.x << ',' << call.from.y << " -> " << call.pt.x << ','
           << call.pt.y << ')';
        break;
    case Op::Text:
        os << "Text(" << call.pt.x << ',' << call.pt.y << ",\"" << call.text << "\")";
        break;
    case Op::Image:
        os << "Image(" << call.rc.left << ',' << call.rc.top << ',' << call.rc.right << ','
           << call.rc.bottom << ' ' << call.text << ')';
        break;
    }
    // std::hex is set just before the pen colour and stays in force for the brush, so both colours
    // print in hex while style and width stay decimal. The stream is local, so the setting goes no
    // further.
    os << " pen{" << call.pen.style << ',' << call.pen.width << ",0x" << std::hex << call.pen.color
       << "} brush 0x" << call.brush;
    return os.str();
}
