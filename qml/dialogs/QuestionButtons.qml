import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// The row of answers at the foot of a question dialog, clear of its edges.
DialogButtonBox {
    Material.background: "transparent"
    spacing: 8
    leftPadding: 16
    rightPadding: 16
    bottomPadding: 12
}
