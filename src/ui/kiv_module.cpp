#include "ui/kiv_module.h"

#include "ui/svg_icon_provider.h"

#include <QQmlEngine>

// The module's type registration, generated with it.
void qml_register_types_Kiv();

void useKivModule(QQmlEngine& engine) {
    // The types come with the object file that registers them; naming it keeps the linker from dropping
    // that file from the static library.
    volatile auto registration = &qml_register_types_Kiv;
    (void)registration;
    // The module's files sit in the resources under the import path later Qt versions search by default.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.addImageProvider(SvgIconProvider::providerId(), new SvgIconProvider);
}
