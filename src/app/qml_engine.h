#pragma once

class QQmlEngine;

// Makes the client's QML module, compiled into the program, importable, sizes
// the scene graph's texture atlas for the screens and keeps the engine from
// loading anything but the program's own files and the web (QmlNetworkGuard,
// QmlSourceGuard). Before the first window.
void prepareQmlEngine(QQmlEngine &engine);
