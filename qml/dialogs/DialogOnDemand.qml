import QtQuick

// A dialog of this folder built the first time it is needed: start-up neither reads nor builds dialogs
// the user may never open.
Loader {
    required property string file

    // The dialog, built now if this is its first use.
    function get() {
        if (!item)
            setSource(Qt.resolvedUrl(file))
        return item
    }
}
