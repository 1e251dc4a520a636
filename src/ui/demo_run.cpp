/*
 * Sets up a demo run inside one folder named by an environment variable. fromEnvironment() decides
 * whether there is a demo at all, paths() places every directory under that root, and makeParts()
 * builds the normal parts on those paths and then swaps out those that would reach the user's own
 * data.
 */
#include "ui/demo_run.h"

#include "ui/home_texts.h"
#include "ui/memory_secret_store.h"

#include <QDir>

std::optional<DemoRun> DemoRun::fromEnvironment(const QProcessEnvironment& environment) {
    const QString root = environment.value(QLatin1String(variable));
    // An empty path would make QDir mean the current directory, so it has to count as no demo.
    if (root.isEmpty())
        return std::nullopt;
    // Made absolute at once, so a later change of working directory does not move the demo.
    return DemoRun(QDir(root).absolutePath(), environment);
}

DemoRun::DemoRun(QString root, const QProcessEnvironment& environment)
    : m_root(std::move(root)), m_environment(environment) {}

AppPaths DemoRun::paths() const {
    AppPaths paths;
    paths.executableDir = m_root + QStringLiteral("/program");
    paths.supportDir = m_root + QStringLiteral("/support");
    paths.configDir = m_root + QStringLiteral("/config");
    paths.tempDir = m_root + QStringLiteral("/temp");
    paths.environment = m_environment;
    // The program folder is left out: it must already hold the engine.
    for (const QString& dir : {paths.supportDir, paths.configDir, paths.tempDir})
        QDir().mkpath(dir);
    return paths;
}

HomePageParts DemoRun::makeParts() const {
    HomePageParts parts = makeHomePageParts(paths());
    parts.secrets = std::make_unique<MemorySecretStore>();
    // The user's own sign-in entry is not the demo's to touch.
    parts.autostart.reset();
    return parts;
}

QString DemoRun::windowTitle() {
    return texts::demoWindowTitle;
}
