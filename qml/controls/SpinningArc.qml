import QtQuick
import QtQuick.Shapes

// Three quarters of a ring turning once a second: the busy sign of the round buttons and of a banner
// button. It turns only while visible.
Shape {
    id: arc

    property real diameter: 148
    property real lineWidth: 2.5
    property color color: "white"

    width: diameter
    height: diameter
    // Shapes are drawn without antialiasing on the GPU backends unless multisampled.
    layer.enabled: true
    layer.samples: 4
    layer.smooth: true

    ShapePath {
        strokeColor: arc.color
        strokeWidth: arc.lineWidth
        fillColor: "transparent"
        capStyle: ShapePath.RoundCap

        PathAngleArc {
            centerX: arc.diameter / 2
            centerY: arc.diameter / 2
            radiusX: (arc.diameter - arc.lineWidth) / 2
            radiusY: (arc.diameter - arc.lineWidth) / 2
            startAngle: -90
            sweepAngle: 270
        }
    }

    RotationAnimator on rotation {
        from: 0
        to: 360
        duration: 1000
        loops: Animation.Infinite
        running: arc.visible
    }
}
