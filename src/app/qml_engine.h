#pragma once

class QQmlEngine;

// Makes the client's QML module, compiled into the program, importable.
void prepareQmlEngine(QQmlEngine &engine);
