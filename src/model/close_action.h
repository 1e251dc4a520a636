#pragma once

#include <QObject>

namespace Close {
Q_NAMESPACE

// What closing the main window does, stored under "close_action". The close dialog answers Hide or Exit.
enum class Action { Ask, Hide, Exit };
Q_ENUM_NS(Action)

} // namespace Close

using CloseAction = Close::Action;
