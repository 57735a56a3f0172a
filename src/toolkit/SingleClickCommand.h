// Published on the message bus once per recognised tap.
#pragma once

#include "toolkit/ICommand.h"

class SingleClickCommand : public ICommand {};
