#pragma once

// Shows the wait pointer while it lives (and the program has a screen); restore() puts the
// normal pointer back early, before a message or a window is shown.
class WaitPointer
{
public:
    WaitPointer();
    ~WaitPointer();
    WaitPointer(const WaitPointer &) = delete;
    WaitPointer &operator=(const WaitPointer &) = delete;

    void restore();
    void show();

private:
    bool m_shown = false;
};
