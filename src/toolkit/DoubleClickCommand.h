// A double tap, for scripts that want to tell one apart; nothing publishes it yet.
#pragma once

#include "toolkit/ICommand.h"

class DoubleClickCommand : public ICommand {};
