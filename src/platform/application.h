// The running application: quitting, and whether it runs with a window.
#pragma once

class Application {
public:
    static void Quit();
    static bool IsHeadless();
};
