// What the tests read on top of common.h; check-windows.sh parses it once.
#include "common.h"

#include <QTemporaryDir>
#include <QtTest>
