/*
 * Answers application-wide questions from the current engine and the platform; with no presenter
 * it counts as headless yet as drawing frames, and with no engine, debug controls are off.
 */
#include "platform/application.h"

#include "engine/engine.h"
#include "platform/device.h"

void Application::Quit() { Engine::Current().RequestQuit(); }

bool Application::IsHeadless() {
    Presenter* p = Engine::Current().GetPresenter();
    return !p || p->IsHeadless();
}

bool Application::DrawsFrames() {
    Presenter* p = Engine::Current().GetPresenter();
    return !p || p->DrawsFrames();
}

bool Application::CanQuit() { return AppInfo::Platform() != RuntimePlatform::Web; }

bool Application::DebugControls() {
    Engine* engine = Engine::CurrentOrNull();
    return engine && engine->DebugControls();
}
