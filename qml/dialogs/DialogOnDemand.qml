import QtQuick

// A dialog of this folder built the first time it is needed: start-up neither reads nor builds dialogs
// the user may never open. The dialog follows the colours given here.
Loader {
    id: holder
    required property string file
    required property var colors

    // The dialog, built now if this is its first use.
    function get() {
        if (!item)
            setSource(Qt.resolvedUrl(file), { colors: colors })
        return item
    }

    onLoaded: item.colors = Qt.binding(() => holder.colors)
}
