// A panel that slides in from its resting place off screen when opened and back when closed.
#pragma once

class IMenu {
public:
    virtual ~IMenu() = default;
    virtual bool IsOpened() const = 0;
    virtual void Open() = 0;
    virtual void Close() = 0;
};
