#pragma once

class QQmlEngine;

// Makes the screens' module, Kiv, importable in an engine, and its icons drawable: the interface's own
// engine and a test's.
void useKivModule(QQmlEngine& engine);
