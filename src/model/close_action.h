#pragma once

// What closing the main window does, stored under "close_action".
enum class CloseAction { Ask, Hide, Exit };
