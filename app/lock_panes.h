#pragma once
// The three lock-key panes at the right of the status bar (caps, num and
// scroll lock): each shows its name while its key is on and is blank
// otherwise. They are read when asked, at every key and whenever the window
// gets the keyboard back, not on a timer.

#include <QString>

class QLabel;
class QStatusBar;

class CLockPanes {
public:
    static constexpr int kCount = 3;

    // Adds the panes to the bar, each as wide as its name; false when a
    // name cannot be loaded.
    bool Create(QStatusBar* pBar);
    // Reads the lock keys and refreshes the panes.
    void Update();
    // What pane nPane shows now.
    QString Text(int nPane) const;

private:
    QLabel* m_apPanes[kCount] = {nullptr, nullptr, nullptr};
};
