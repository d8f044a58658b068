#pragma once
// A drawing context that paints nothing and remembers every drawing call,
// with the pen and brush that were selected when it was made. Tests read the
// record to check what a shape drew and with which tools.

#include <string>
#include <vector>

#include "platform/cdc.h"

class CRecordingDC : public CDC {
public:
    enum class Op { Ellipse, Rectangle, MoveTo, LineTo, Text, Image };

    struct PenState {
        int style;
        int width;
        COLORREF color;
        bool operator==(const PenState&) const = default;
    };

    struct Call {
        Op op;
        RECT rc;     // Ellipse, Rectangle
        POINT pt;    // MoveTo target, LineTo end point
        POINT from;  // LineTo start point
        PenState pen;
        COLORREF brush;
        std::string text;  // Text: the words; Image: "WxH*scale", "ellipse" when clipped to one
    };

    const std::vector<Call>& Calls() const { return m_calls; }
    std::vector<Call> CallsOf(Op op) const;
    void Reset() { m_calls.clear(); }

    static std::string Describe(const Call& call);

protected:
    BOOL DoEllipse(const RECT& rc) override;
    BOOL DoRectangle(const RECT& rc) override;
    BOOL DoLine(POINT from, POINT to) override;
    void OnMoveTo(POINT pt) override;
    BOOL DoText(int x, int y, std::string_view text) override;
    BOOL DoImage(const RECT& rc, POINT ptOrigin, const CDCGreyImage& image, int nScale,
                 BOOL bEllipse) override;

private:
    Call Make(Op op) const;
    std::vector<Call> m_calls;
};
