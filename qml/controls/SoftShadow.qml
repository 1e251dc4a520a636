pragma ComponentBehavior: Bound

import QtQuick

// A blurred shadow or glow around a rounded rectangle (a circle when the radius is half the size). The
// toolkit offers no blur that every scene graph backend renders, so the blur is built from outlines
// growing outwards, each translucent enough that together they follow a Gaussian edge.
Item {
    id: shadow

    property real radius: 0
    property color color: "black"
    // Alpha where the shadow is at full strength; 0 hides it.
    property real strength: 0
    property real blur: 0
    property real spread: 0
    property real offsetY: 0

    readonly property int _layers: 12
    readonly property real _reach: Math.max(0, spread + blur)

    // Standard normal distribution function (logistic approximation, close enough for a shadow edge).
    function _normal(x) {
        return 1 / (1 + Math.exp(-1.702 * x))
    }
    // Shadow alpha at a distance from the shape's edge.
    function _alphaAt(distance) {
        const sigma = Math.max(blur / 2, 0.5)
        return strength * _normal((spread - distance) / sigma)
    }
    // Outline i covers everything up to its own edge, so the alpha between outlines i-1 and i is what
    // outlines i..last add up to; solving outwards-in gives each its own share.
    function _layerAlpha(i) {
        const band = _reach / _layers
        const here = _alphaAt(band * (i + 0.5))
        const outside = i + 1 < _layers ? _alphaAt(band * (i + 1.5)) : 0
        return Math.max(0, 1 - (1 - here) / (1 - outside))
    }

    visible: strength > 0 && _reach > 0
    // Drawn into a texture of its own, which is drawn again as it is until the shadow changes: the many
    // translucent outlines over a large area cost the renderer more than the rest of the screen each frame.
    layer.enabled: visible
    layer.sourceRect: Qt.rect(-_reach, offsetY - _reach, width + 2 * _reach, height + 2 * _reach)

    Repeater {
        model: shadow._layers
        Rectangle {
            required property int index
            readonly property real grow: shadow._reach * (index + 1) / shadow._layers
            x: -grow
            y: -grow + shadow.offsetY
            width: shadow.width + 2 * grow
            height: shadow.height + 2 * grow
            radius: shadow.radius + grow
            color: Qt.alpha(shadow.color, shadow._layerAlpha(index))
        }
    }
}
