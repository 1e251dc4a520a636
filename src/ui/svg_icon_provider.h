#pragma once

#include <QQuickImageProvider>

// The screens' icons, "image://icons/power" for assets/icons/power.svg, drawn at the size asked for.
// Qt Quick opens a file image through the image format plugins and, the first time, loads every one of
// them to learn the formats they read; drawing the icons here keeps those plugins out of the start.
class SvgIconProvider : public QQuickImageProvider {
public:
    SvgIconProvider();

    // An unknown name gives a null image, which the image element reports as an error.
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // The provider's name in image URLs.
    static QString providerId();
};
