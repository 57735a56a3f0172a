// Marks the command classes carried by the message bus.
#pragma once

class ICommand {
public:
    virtual ~ICommand() = default;
};
