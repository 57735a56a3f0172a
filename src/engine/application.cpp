/*
 * Forwards application-wide requests to the current engine; no presenter means headless.
 */
#include "platform/application.h"

#include "engine/engine.h"

void Application::Quit() { Engine::Current().RequestQuit(); }

bool Application::IsHeadless() {
    Presenter* p = Engine::Current().GetPresenter();
    return !p || p->IsHeadless();
}
