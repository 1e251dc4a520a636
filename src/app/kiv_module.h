#pragma once

class QQmlEngine;

// Makes the screens' module, Kiv, importable in an engine: the interface's own and a test's.
void useKivModule(QQmlEngine& engine);
