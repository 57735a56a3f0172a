/*
 * Gives objects increasing process-wide ids and a shared token cleared on destruction.
 */
#include "platform/object.h"

namespace {
unsigned long long g_nextInstanceId = 1;
}

Object::Object() : life_(std::make_shared<LifeToken>()), instanceId_(g_nextInstanceId++) { life_->object = this; }

Object::~Object() { life_->object = nullptr; }
