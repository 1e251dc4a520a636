// Key entry and deep links of HomePageState: the typed key, the clipboard, a QR image, the login with a
// key and keys that arrive by link.
#include "app/home_page_state.h"

QString HomePageState::_displayName() const {
    if (!_profile)
        return {};
    return _labelOf(_profile->code, _profile->label);
}

QString HomePageState::_labelOf(const QString& code, const std::optional<QString>& label) {
    if (label) {
        const QString trimmed = label->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return code;
}
