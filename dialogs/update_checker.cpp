/*
 * Gives the update relay a single instance, created on first request and never deleted, and pins
 * SendUpdateInfo's signature at compile time.
 */
#include "update_checker.h"

#include <type_traits>

static_assert(std::is_same_v<decltype(&UpdateChecker::SendUpdateInfo), void (UpdateChecker::*)(QString, QString)>);

UpdateChecker::UpdateChecker(QObject* parent) : QObject(parent) {}

UpdateChecker::~UpdateChecker() = default;

UpdateChecker* UpdateChecker::Instance() {
    static UpdateChecker* ins = nullptr;
    if (!ins)
        ins = new UpdateChecker(nullptr);
    return ins;
}
