#pragma once

// What closing the main window does, stored under "close_action".
enum class CloseAction { ask, hide, exit };
