#pragma once

class QQmlEngine;

// Makes the client's QML module, compiled into the program, importable, and
// sizes the scene graph's texture atlas for the screens. Before the first window.
void prepareQmlEngine(QQmlEngine &engine);
