#pragma once

#include "app/app_context.h"

#include <QTemporaryDir>
#include <memory>

// A client context with a fresh session store in a temporary folder, opened.
struct TestApp
{
    explicit TestApp(const QString &dataDir = {});
    // With given settings (e.g. those of a stand-in service).
    explicit TestApp(const AppConfig &settings);
    ~TestApp();

    QTemporaryDir dir;
    AppConfig config;
    std::unique_ptr<AppContext> context;

private:
    void open();
};

// Demo settings with the given data folder.
AppConfig testConfig(const QString &dataDir);

// Fails the running test on any warning of the client's QML (a binding that
// reads a member of null, an unknown name or property, a required property
// left unset, a component that cannot be made, a binding loop), which Qt only
// prints.
void failOnQmlErrors();
