// Test support: a fresh session for each test, driven through its handle and inspected through its objects.
#pragma once

#include "vexo_plugin.h"

#include "export_guard.h"
#include "session.h"

#include <gtest/gtest.h>

class SessionFixture : public ::testing::Test {
protected:
    void SetUp() override { h = CreateSession(); }
    void TearDown() override { DestroySession(h); }
    vexo::Session& session() { return *vexo::sessionOf(h); }
    vexo::SceneContext& context() { return *session().context; }
    vexo::Model& model() { return context().model(); }

    VexoHandle h = nullptr;
};
