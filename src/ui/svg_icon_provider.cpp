#include "ui/svg_icon_provider.h"

#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <climits>

SvgIconProvider::SvgIconProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QString SvgIconProvider::providerId() {
    return QStringLiteral("icons");
}

QImage SvgIconProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    // Names are plain file names: nothing outside the icons folder is reachable.
    static const QRegularExpression plainName(QStringLiteral("^[a-z0-9_]+$"));
    if (!plainName.match(id).hasMatch())
        return {};
    const QString path = QStringLiteral(":/assets/icons/%1.svg").arg(id);
    if (!QFile::exists(path))
        return {};
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    const QSize natural = renderer.defaultSize();
    // A size asked for in one dimension keeps the icon's proportions.
    QSize drawn = natural;
    if (requestedSize.width() > 0 && requestedSize.height() > 0)
        drawn = requestedSize;
    else if (requestedSize.width() > 0)
        drawn = natural.scaled(requestedSize.width(), INT_MAX, Qt::KeepAspectRatio);
    else if (requestedSize.height() > 0)
        drawn = natural.scaled(INT_MAX, requestedSize.height(), Qt::KeepAspectRatio);
    // As for an image file, the size told is the size drawn.
    if (size)
        *size = drawn;
    QImage image(drawn, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(), drawn));
    return image;
}
